using System;
using System.Collections.Generic;
using TolvuEngine;

namespace TolvuTweenTests
{
    // The path spline: padding, the curve's values, and the debug drawing through the gizmo
    // line seam.
    public static class SplineCases
    {
        static readonly Vector3 A = new Vector3(0F, 0F, 0F);
        static readonly Vector3 B = new Vector3(1F, 2F, 0F);
        static readonly Vector3 C = new Vector3(3F, 2F, 1F);

        static void SameArray(Checks t, string name, Vector3[] actual, Vector3[] expected)
        {
            t.Same(name + ": length", actual.Length, expected.Length);
            for (int i = 0; i < Math.Min(actual.Length, expected.Length); ++i)
                t.Same(name + "[" + i + "]", actual[i], expected[i]);
        }

        public static string Padding()
        {
            Checks t = new Checks();
            Vector3[] path = { A, B, C };
            Vector3[] padded = TweenComponent.MakeControlPoints(path);
            SameArray(t, "(a, b, c)", padded, new Vector3[] { 2F * A - B, A, B, C, 2F * C - B });
            SameArray(t, "the path itself is left", path, new Vector3[] { A, B, C });

            // Closed: the first point equals the last; the padding reaches across the joint.
            Vector3[] closed = TweenComponent.MakeControlPoints(new Vector3[] { A, B, C, A });
            SameArray(t, "(a, b, c, a)", closed, new Vector3[] { C, A, B, C, A, B });
            // Equal by the engine's vector equality: a difference well below its threshold.
            Vector3 nearlyA = A + new Vector3(0F, 1e-6F, 0F);
            Vector3[] nearlyClosed = TweenComponent.MakeControlPoints(new Vector3[] { A, B, C, nearlyA });
            SameArray(t, "nearly closed", nearlyClosed, new Vector3[] { C, A, B, C, nearlyA, B });
            Vector3 openA = A + new Vector3(0F, 1e-3F, 0F);
            Vector3[] open = TweenComponent.MakeControlPoints(new Vector3[] { A, B, C, openA });
            t.Same("an end 1e-3 away is open", open[0], 2F * A - B);
            return t.Report();
        }

        public static string Curve()
        {
            Checks t = new Checks();
            Vector3 p = new Vector3(0.3F, -1.7F, 2.9F), q = new Vector3(4.1F, 0.6F, -3.3F), r = new Vector3(-2.2F, 5.5F, 0.4F);
            Vector3[] control = TweenComponent.MakeControlPoints(new Vector3[] { A, B, C, p, q, r });
            t.Same("t = 0 is the first point", TweenComponent.InterpolateSpline(control, 0F), A);
            t.Near("t = 1 is the last point", TweenComponent.InterpolateSpline(control, 1F), r, 1e-5);
            // Each of the five spans takes a fifth of t: the path points at i / 5.
            Vector3[] points = { A, B, C, p, q, r };
            for (int i = 1; i < 5; ++i)
                t.Near("t = " + i + "/5 is point " + i, TweenComponent.InterpolateSpline(control, i / 5F), points[i], 1e-5);
            // A Catmull-Rom span's middle: (9 (b + d) - (a + e)) / 16 of its four control points.
            Vector3 middle = (9F * (B + C) - (control[1] + control[4])) / 16F;
            t.Near("the middle of the second span", TweenComponent.InterpolateSpline(control, 0.3F), middle, 1e-5);

            // Two points: the straight segment, run at uniform speed.
            Vector3 from = new Vector3(1F, 2F, 3F), to = new Vector3(5F, -2F, 7F);
            Vector3[] segment = TweenComponent.MakeControlPoints(new Vector3[] { from, to });
            for (int i = 0; i <= 10; ++i)
            {
                float u = i / 10F;
                t.Near("the segment at " + i + "/10", TweenComponent.InterpolateSpline(segment, u), from + (to - from) * u, 1e-5);
            }

            // Closed: the way out of the joint and the way into it are one tangent, 1.5 (b - c)
            // with three spans (the curve's derivative in t, from either side by second-order
            // one-sided differences).
            Vector3[] loop = TweenComponent.MakeControlPoints(new Vector3[] { A, B, C, A });
            const float h = 4e-3F;
            Vector3 leaving = (-3F * TweenComponent.InterpolateSpline(loop, 0F) + 4F * TweenComponent.InterpolateSpline(loop, h) -
                               TweenComponent.InterpolateSpline(loop, 2F * h)) / (2F * h);
            Vector3 arriving = (3F * TweenComponent.InterpolateSpline(loop, 1F) - 4F * TweenComponent.InterpolateSpline(loop, 1F - h) +
                                TweenComponent.InterpolateSpline(loop, 1F - 2F * h)) / (2F * h);
            Vector3 tangent = 1.5F * (B - C);
            t.Near("a closed path leaves the joint along the tangent", leaving, tangent, 0.01);
            t.Near("and arrives along the same tangent", arriving, tangent, 0.01);
            t.Near("both ends of a closed path meet", TweenComponent.InterpolateSpline(loop, 1F), A, 1e-5);

            // TweenPath evaluates its own copy of the control points.
            Vector3[] given = TweenComponent.MakeControlPoints(new Vector3[] { from, to });
            TweenPath copy = new TweenPath(given);
            t.True("the path keeps a copy", !ReferenceEquals(copy.controlPoints, given));
            given[1] = new Vector3(100F, 100F, 100F);
            given[2] = new Vector3(-100F, 0F, 0F);
            t.Same("later changes to the array do not reach it", copy.Interpolate(0F), from);
            t.Near("at its end either", copy.Interpolate(1F), to, 1e-5);
            t.Near("nor between", copy.Interpolate(0.25F), from + (to - from) * 0.25F, 1e-5);
            return t.Report();
        }

        // The seam's recorder: every line, in drawing order.
        sealed class LineRecorder : IDisposable
        {
            public readonly List<Vector3[]> lines = new List<Vector3[]>();
            public readonly List<Color> colors = new List<Color>();
            readonly GizmoLineFunction m_Previous;

            public LineRecorder()
            {
                m_Previous = TweenComponent.gizmoLine;
                TweenComponent.gizmoLine = (from, to, color) => {
                    lines.Add(new Vector3[] { from, to });
                    colors.Add(color);
                };
            }

            public void Dispose() { TweenComponent.gizmoLine = m_Previous; }
        }

        public static string Drawing()
        {
            Checks t = new Checks();
            Color red = new Color(1F, 0F, 0F, 1F);
            using (LogRecorder log = new LogRecorder())
            {
                foreach (int n in new int[] { 2, 3, 5 })
                {
                    Vector3[] path = new Vector3[n];
                    for (int i = 0; i < n; ++i)
                        path[i] = new Vector3(i, i * i, -i);
                    using (LineRecorder recorder = new LineRecorder())
                    {
                        TweenComponent.DrawSplinePath(path, red, TweenComponent.GizmoDrawMethod);
                        List<Vector3[]> lines = recorder.lines;
                        t.Same(n + " points draw " + n + " x 20 lines", lines.Count, n * 20);
                        if (lines.Count == n * 20)
                        {
                            t.Same(n + " points: the first line ends at the first point", lines[0][1], path[0]);
                            t.Near(n + " points: the last line starts at the last point", lines[n * 20 - 1][0], path[n - 1], 1e-5);
                            bool joined = true;
                            for (int i = 1; i < lines.Count; ++i)
                                joined = joined && lines[i][1] == lines[i - 1][0];
                            t.True(n + " points: each line goes back to where the previous one began", joined);
                        }
                        t.True(n + " points: in the colour given", recorder.colors.TrueForAll(c => c == red));
                    }
                    log.Clear();
                    using (LineRecorder recorder = new LineRecorder())
                    {
                        TweenComponent.DrawSplinePath(path, red, TweenComponent.HandleDrawMethod);
                        t.Same(n + " points with handles draw nothing", recorder.lines.Count, 0);
                        t.Same(n + " points with handles report each line",
                               log.Count(LogType.Error, TweenComponent.HandlePathUnsupportedMessage), n * 20);
                        t.Same(n + " points with handles log nothing else", log.Total, n * 20);
                    }
                    log.Clear();
                    using (LineRecorder recorder = new LineRecorder())
                    {
                        TweenComponent.DrawSplinePath(path, red, "Gizmos");
                        TweenComponent.DrawPolyline(path, red, "lines");
                        t.Same(n + " points with another method draw nothing", recorder.lines.Count, 0);
                        t.Same(n + " points with another method log nothing", log.Total, 0);
                    }
                }

                Vector3[] three = { A, B, C };
                using (LineRecorder recorder = new LineRecorder())
                {
                    TweenComponent.DrawPolyline(three, red, TweenComponent.GizmoDrawMethod);
                    t.Same("a polyline of three points is two lines", recorder.lines.Count, 2);
                    if (recorder.lines.Count == 2)
                    {
                        SameArray(t, "the first line", recorder.lines[0], new Vector3[] { A, B });
                        SameArray(t, "the second line", recorder.lines[1], new Vector3[] { B, C });
                    }
                    recorder.lines.Clear();
                    TweenComponent.DrawPolyline(new Vector3[] { B }, red, TweenComponent.GizmoDrawMethod);
                    TweenComponent.DrawPolyline(new Vector3[0], red, TweenComponent.GizmoDrawMethod);
                    t.Same("a polyline of one point or none draws nothing", recorder.lines.Count, 0);
                }
                log.Clear();
                TweenComponent.DrawPolyline(three, red, TweenComponent.HandleDrawMethod);
                t.Same("a polyline with handles reports each line",
                       log.Count(LogType.Error, TweenComponent.HandleLineUnsupportedMessage), 2);

                // Without gizmo lines in the scripting API, the default reports once that
                // nothing is drawn.
                log.Clear();
                TweenComponent.gizmosMissingReported = false;
                TweenComponent.DrawSplinePath(three, red, TweenComponent.GizmoDrawMethod);
                TweenComponent.DrawPolyline(three, red, TweenComponent.GizmoDrawMethod);
                t.Same("the missing gizmo lines are reported once", log.Count(LogType.Error, TweenComponent.GizmosMissingMessage), 1);
                t.Same("and nothing else is logged", log.Total, 1);
            }
            return t.Report();
        }

        // Paths of fewer than two points are refused with an error, and evaluate to their one
        // point or the origin; no parameter reads outside the control points.
        public static string ShortPaths()
        {
            Checks t = new Checks();
            Vector3 only = new Vector3(4F, 5F, 6F);
            using (LogRecorder log = new LogRecorder())
            {
                Vector3[] one = TweenComponent.MakeControlPoints(new Vector3[] { only });
                t.Same("one point: refused", log.Count(LogType.Error, TweenComponent.PathTooShortMessage), 1);
                SameArray(t, "one point: padded with itself", one, new Vector3[] { only, only, only });
                log.Clear();
                t.Same("one point: the curve is the point", TweenComponent.InterpolateSpline(one, 0.5F), only);
                t.Same("one point: evaluating is refused too", log.Count(LogType.Error, TweenComponent.PathTooShortMessage), 1);
                t.Same("one point: a path of it", new TweenPath(one).Interpolate(0.7F), only);

                log.Clear();
                Vector3[] none = TweenComponent.MakeControlPoints(new Vector3[0]);
                t.Same("no point: refused", log.Count(LogType.Error, TweenComponent.PathTooShortMessage), 1);
                SameArray(t, "no point: the origin", none, new Vector3[] { Vector3.zero, Vector3.zero, Vector3.zero });
                t.Same("no point: the curve is the origin", TweenComponent.InterpolateSpline(none, 0.5F), Vector3.zero);
                t.Same("null: the origin", TweenComponent.InterpolateSpline(null, 0.5F), Vector3.zero);
                t.Same("a null path is none", TweenComponent.MakeControlPoints(null).Length, 3);
                t.Same("an empty path evaluates to the origin", new TweenPath(new Vector3[0]).Interpolate(0.5F), Vector3.zero);
                t.Same("a lone control point is itself", TweenComponent.InterpolateSpline(new Vector3[] { only }, 0F), only);

                log.Clear();
                using (LineRecorder recorder = new LineRecorder())
                {
                    TweenComponent.DrawSplinePath(new Vector3[] { only }, Color.white, TweenComponent.GizmoDrawMethod);
                    t.Same("drawing one point draws nothing", recorder.lines.Count, 0);
                    t.Same("and is refused once", log.Count(LogType.Error, TweenComponent.PathTooShortMessage), 1);
                    t.Same("with nothing else logged", log.Total, 1);
                }

                // Beyond [0, 1] the end spans carry on; no parameter leaves the array.
                Vector3[] control = TweenComponent.MakeControlPoints(new Vector3[] { A, B, C });
                foreach (float bad in new float[] { -0.5F, -1e30F, 1.5F, 1e30F, float.NaN, float.PositiveInfinity, float.NegativeInfinity })
                    t.DoesNotThrow("t = " + Checks.Show(bad), () => TweenComponent.InterpolateSpline(control, bad));
                log.Clear();
                Vector3 before = TweenComponent.InterpolateSpline(control, -0.25F);
                t.True("before the start the first span extends", log.Total == 0 && before != A);
            }
            return t.Report();
        }
    }
}
