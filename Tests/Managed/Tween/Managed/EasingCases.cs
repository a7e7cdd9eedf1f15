using System;
using TolvuEngine;

namespace TolvuTweenTests
{
    // The easing functions against their closed forms, through the delegates that SelectEasing
    // makes, and the two curve helpers.
    public static class EasingCases
    {
        const int kFunctionCount = 32;

        // The library computes in float: allow a few units in the last place of the largest
        // magnitude in play (the ends, the change, the result).
        static double Tolerance(double start, double end, double expected)
        {
            double scale = Math.Max(Math.Max(Math.Abs(start), Math.Abs(end)), Math.Max(Math.Abs(end - start), Math.Abs(expected)));
            return 8.0 * scale / (1 << 23);
        }

        static EasingFunction[] Functions(TweenObjects objects)
        {
            EasingFunction[] functions = new EasingFunction[kFunctionCount];
            for (int i = 0; i < kFunctionCount; ++i)
                functions[i] = objects.Eased((EaseType)i).easing;
            return functions;
        }

        public static string ClosedForms()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                EasingFunction[] functions = Functions(objects);
                for (int i = 0; i < kFunctionCount; ++i)
                    t.True("ease type " + i + " has a function", functions[i] != null);
                bool[] seen = new bool[kFunctionCount];
                foreach (double[] row in EasingExpectations.Rows)
                {
                    int index = (int)row[0];
                    float start = (float)row[1], end = (float)row[2], value = (float)row[3];
                    double expected = row[4];
                    seen[index] = true;
                    if (functions[index] == null)
                        continue;
                    float actual = functions[index](start, end, value);
                    t.Near((EaseType)index + "(" + (int)start + ", " + (int)end + ", " + Checks.Show(value) + ")", actual, expected,
                           Tolerance(start, end, expected));
                }
                for (int i = 0; i < kFunctionCount; ++i)
                    t.True("the table covers ease type " + i, seen[i]);
            }
            return t.Report();
        }

        // At t = 0 every function gives the start and at t = 1 the end, except the three
        // exponential forms, which stop short by 1/1024 (or 1/2048) of the change.
        public static string EndPoints()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                EasingFunction[] functions = Functions(objects);
                float[][] ends = { new float[] { 2F, 7F }, new float[] { 10F, -6F }, new float[] { -3F, -3F } };
                foreach (float[] pair in ends)
                {
                    float s = pair[0], e = pair[1], c = e - s;
                    for (int i = 0; i < kFunctionCount; ++i)
                    {
                        if (functions[i] == null)
                            continue;
                        EaseType type = (EaseType)i;
                        double atStart = type == EaseType.ExpoIn ? s + c / 1024.0 : type == EaseType.ExpoInOut ? s + c / 2048.0 : s;
                        double atEnd = type == EaseType.ExpoOut ? e - c / 1024.0 : type == EaseType.ExpoInOut ? e - c / 2048.0 : e;
                        t.Near(type + " at 0 from " + (int)s + " to " + (int)e, functions[i](s, e, 0F), atStart, Tolerance(s, e, atStart));
                        t.Near(type + " at 1 from " + (int)s + " to " + (int)e, functions[i](s, e, 1F), atEnd, Tolerance(s, e, atEnd));
                    }
                }
            }
            return t.Report();
        }

        // Linear holds the ends beyond [0, 1]; the others (Spring, whose formula clamps, aside)
        // carry on past them.
        public static string OnlyLinearClamps()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                EasingFunction[] functions = Functions(objects);
                EasingFunction linear = functions[(int)EaseType.Linear];
                t.Same("Linear at -0.5", linear(2F, 7F, -0.5F), 2F);
                t.Same("Linear at 1.5", linear(2F, 7F, 1.5F), 7F);
                t.Same("Linear at 0.25", linear(2F, 7F, 0.25F), 3.25F);
                EasingFunction spring = functions[(int)EaseType.Spring];
                t.Same("Spring at -0.5 is its start", spring(2F, 7F, -0.5F), spring(2F, 7F, 0F));
                t.Same("Spring at 1.5 is its end", spring(2F, 7F, 1.5F), spring(2F, 7F, 1F));
                for (int i = 0; i < kFunctionCount; ++i)
                {
                    if (i == (int)EaseType.Linear || i == (int)EaseType.Spring || functions[i] == null)
                        continue;
                    float below = functions[i](2F, 7F, -0.5F), atStart = functions[i](2F, 7F, 0F);
                    float above = functions[i](2F, 7F, 1.5F), atEnd = functions[i](2F, 7F, 1F);
                    t.True((EaseType)i + " is not clamped", below != atStart || above != atEnd);
                }
            }
            return t.Report();
        }

        // Punch and numbers outside the 32 functions leave the delegate as it was.
        public static string Selection()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                TweenComponent tween = objects.Eased(EaseType.Punch);
                t.True("Punch gives a fresh component no easing", tween.easing == null);
                tween.easeType = EaseType.QuadIn;
                tween.SelectEasing();
                EasingFunction chosen = tween.easing;
                t.True("QuadIn selects a function", chosen != null && chosen(0F, 4F, 0.5F) == 1F);
                foreach (int outside in new int[] { 32, -1, 33 })
                {
                    tween.easeType = (EaseType)outside;
                    tween.SelectEasing();
                    t.True("ease type " + outside + " leaves the delegate", ReferenceEquals(tween.easing, chosen));
                }
                tween.easeType = EaseType.Linear;
                tween.SelectEasing();
                t.True("selecting again makes a new delegate", !ReferenceEquals(tween.easing, chosen) &&
                                                               tween.easing(0F, 4F, 0.5F) == 2F);
                t.True("the delegate is bound to its component", ReferenceEquals(tween.easing.Target, tween));
            }
            return t.Report();
        }

        public static string Helpers()
        {
            Checks t = new Checks();
            t.Same("InterpolateAngle(350, 10, 1)", TweenComponent.InterpolateAngle(350F, 10F, 1F), 370F);
            t.Same("InterpolateAngle(10, 350, 1)", TweenComponent.InterpolateAngle(10F, 350F, 1F), -10F);
            foreach (double[] row in EasingExpectations.AngleRows)
            {
                float start = (float)row[0], end = (float)row[1], value = (float)row[2];
                t.Near("InterpolateAngle(" + (int)start + ", " + (int)end + ", " + Checks.Show(value) + ")",
                       TweenComponent.InterpolateAngle(start, end, value), row[3], Tolerance(start, end, row[3]));
            }
            foreach (float amplitude in new float[] { 1F, -2.5F, 1000F, 0F })
            {
                t.Same("PunchCurve(" + Checks.Show(amplitude) + ", 0)", TweenComponent.PunchCurve(amplitude, 0F), 0F);
                t.Same("PunchCurve(" + Checks.Show(amplitude) + ", 1)", TweenComponent.PunchCurve(amplitude, 1F), 0F);
            }
            foreach (double[] row in EasingExpectations.PunchRows)
            {
                float amplitude = (float)row[0], value = (float)row[1];
                t.Near("PunchCurve(" + (int)amplitude + ", " + Checks.Show(value) + ")", TweenComponent.PunchCurve(amplitude, value),
                       row[2], Tolerance(0, amplitude, row[2]));
            }
            return t.Report();
        }
    }
}
