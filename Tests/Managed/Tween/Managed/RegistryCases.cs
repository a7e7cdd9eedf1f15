using System;
using System.Collections;
using System.Collections.Generic;
using TolvuEngine;

namespace TolvuTweenTests
{
    // Stopping, pausing, resuming and counting tweens; the damped per-frame forms; the path
    // utilities. The damped cases run in a frame of 0.05 s.
    public static class RegistryCases
    {
        const float kFrame = 0.05F;

        static Hashtable Table(params object[] pairs) { return TweenComponent.BuildArgumentTable(pairs); }

        // Stopped: disabled at once (destroyed later in the frame) and its table gone.
        static bool Stopped(TweenComponent tween)
        {
            return !tween.enabled && !TweenComponent.registry.Contains(tween.argumentTable);
        }

        static bool Running(TweenComponent tween)
        {
            return tween.enabled && TweenComponent.registry.Contains(tween.argumentTable);
        }

        // Three tweens on one object: a move to, a move by and a scale to, in that order.
        static TweenComponent[] ThreeTweens(TweenObjects objects, string name)
        {
            GameObject target = objects.Make(name);
            TweenComponent.PositionTweenTo(target, Vector3.one, 1F);
            TweenComponent.PositionTweenBy(target, Vector3.one, 1F);
            TweenComponent.ScaleTweenTo(target, Vector3.one, 1F);
            return TweenObjects.TweensOf(target);
        }

        // The registry's list against a plain list doing the same in newest-first order: each
        // step of the table leaves both with the same tables at the same indices, in the same
        // walking order, and answers the same.
        public static string NewestFirst()
        {
            Checks t = new Checks();
            Hashtable[] tables = new Hashtable[8];
            for (int i = 0; i < tables.Length; ++i)
                tables[i] = Table("n", i);
            NewestFirstList mine = new NewestFirstList();
            List<Hashtable> plain = new List<Hashtable>();
            Action<string> same = step => {
                t.Same(step + ": count", mine.Count, plain.Count);
                bool indices = mine.Count == plain.Count;
                for (int i = 0; indices && i < plain.Count; ++i)
                    indices = ReferenceEquals(mine[i], plain[i]);
                t.True(step + ": each index", indices);
                List<Hashtable> walked = new List<Hashtable>();
                foreach (Hashtable table in mine)
                    walked.Add(table);
                IEnumerator general = ((IEnumerable)mine).GetEnumerator();
                int at = 0;
                bool order = walked.Count == plain.Count;
                while (general.MoveNext())
                    order &= at < plain.Count && ReferenceEquals(general.Current, plain[at++]);
                for (int i = 0; order && i < plain.Count; ++i)
                    order = ReferenceEquals(walked[i], plain[i]);
                t.True(step + ": the walk, front first", order && at == plain.Count);
                foreach (Hashtable table in tables)
                    t.Same(step + ": contains " + table["n"], mine.Contains(table), plain.Contains(table));
            };
            same("empty");
            // Inserts at the front, the back and between, a table twice among them.
            int[][] inserts = { new[] { 0, 0 }, new[] { 0, 1 }, new[] { 2, 2 }, new[] { 1, 3 }, new[] { 0, 4 },
                                new[] { 3, 0 }, new[] { 6, 5 }, new[] { 0, 6 } };
            foreach (int[] insert in inserts)
            {
                mine.Insert(insert[0], tables[insert[1]]);
                plain.Insert(insert[0], tables[insert[1]]);
                same("insert table " + insert[1] + " at " + insert[0]);
            }
            mine[2] = tables[7];
            plain[2] = tables[7];
            same("index 2 replaced");
            t.Same("remove the twice-held table: once", mine.Remove(tables[0]), plain.Remove(tables[0]));
            same("removed once, from the front");
            t.Same("remove it again", mine.Remove(tables[0]), plain.Remove(tables[0]));
            t.Same("remove a table not held", mine.Remove(tables[0]), plain.Remove(tables[0]));
            same("removed twice");
            foreach (int index in new[] { 0, 3, 4 })
            {
                if (index >= plain.Count)
                    continue;
                mine.RemoveAt(index);
                plain.RemoveAt(index);
                same("removed at " + index);
            }
            mine.Insert(0, tables[1]);
            plain.Insert(0, tables[1]);
            Predicate<Hashtable> odd = table => (int)table["n"] % 2 == 1;
            t.Same("remove the odd ones: how many", mine.RemoveAll(odd), plain.RemoveAll(odd));
            same("odd ones removed");
            foreach (int index in new[] { -1, plain.Count, plain.Count + 1 })
            {
                t.Throws<ArgumentOutOfRangeException>("read at " + index, () => { Hashtable x = mine[index]; });
                t.Throws<ArgumentOutOfRangeException>("remove at " + index, () => mine.RemoveAt(index));
            }
            t.Throws<ArgumentOutOfRangeException>("insert past the back", () => mine.Insert(plain.Count + 1, tables[2]));
            t.Throws<ArgumentOutOfRangeException>("insert before the front", () => mine.Insert(-1, tables[2]));
            same("after the refusals");
            t.Throws<InvalidOperationException>("changed while walked", () => {
                foreach (Hashtable table in mine)
                    mine.Insert(0, table);
            });
            plain.Insert(0, plain[0]);
            same("one insert made before the walk failed");
            mine.Clear();
            plain.Clear();
            same("cleared");
            return t.Report();
        }

        public static string Filters()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                TweenComponent[] tweens = ThreeTweens(objects, "Moved");
                TweenComponent.StopTweens(tweens[0].gameObject, TweenComponent.MoveKind);
                t.True("the move kind stops a move to", Stopped(tweens[0]));
                t.True("and a move by", Stopped(tweens[1]));
                t.True("but not a scale", Running(tweens[2]));

                tweens = ThreeTweens(objects, "Moved");
                TweenComponent.StopTweens(tweens[0].gameObject, TweenComponent.MoveKind + TweenComponent.ToSubKind);
                t.True("the move kind and the to mode stop the move to", Stopped(tweens[0]));
                t.True("only", Running(tweens[1]) && Running(tweens[2]));

                tweens = ThreeTweens(objects, "Moved");
                TweenComponent.StopTweens(tweens[0].gameObject, "MoVeB");
                t.True("filters ignore letter case", Stopped(tweens[1]) && Running(tweens[0]) && Running(tweens[2]));

                tweens = ThreeTweens(objects, "Moved");
                t.DoesNotThrow("a filter longer than kind and mode", delegate {
                    TweenComponent.StopTweens(tweens[0].gameObject, TweenComponent.MoveKind + TweenComponent.ToSubKind + "andmore");
                });
                t.True("matches nothing", Running(tweens[0]) && Running(tweens[1]) && Running(tweens[2]));
                // The move by of the second and of this fourth object still run.
                t.Same("counting by a filter reads the tables", TweenComponent.CountTweens(TweenComponent.MoveKind + TweenComponent.BySubKind), 2);
                t.Same("counting an object's moves", TweenComponent.CountTweens(tweens[0].gameObject, TweenComponent.MoveKind), 2);

                GameObject named = objects.Make("Named");
                TweenComponent.PositionTweenTo(named, Table(TweenComponent.PositionKey, Vector3.one, TweenComponent.NameKey, "Walk"));
                TweenComponent walk = TweenObjects.TweensOf(named)[0];
                TweenComponent.StopTweensNamed(named, "walk");
                t.True("names are matched exactly: another letter case stops nothing", Running(walk));
                TweenComponent.StopTweensNamed("Walk");
                t.True("the registry-wide name stop finds it", Stopped(walk));
            }
            return t.Report();
        }

        public static string Hierarchies()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                GameObject parent = objects.Make("Parent");
                GameObject child = objects.MakeChild("Child", parent);
                GameObject grandchild = objects.MakeChild("Grandchild", child);
                GameObject[] all = { parent, child, grandchild };
                foreach (GameObject each in all)
                    TweenComponent.PositionTweenTo(each, Vector3.one, 1F);
                TweenComponent[] first = { TweenObjects.TweensOf(parent)[0], TweenObjects.TweensOf(child)[0],
                                           TweenObjects.TweensOf(grandchild)[0] };
                TweenComponent.StopTweens(parent);
                t.True("without descendants the object's tween stops", Stopped(first[0]));
                t.True("and its children's run on", Running(first[1]) && Running(first[2]));
                TweenComponent.StopTweens(parent, true);
                t.True("with descendants children and grandchildren stop", Stopped(first[1]) && Stopped(first[2]));

                foreach (GameObject each in all)
                    TweenComponent.PositionTweenTo(each, Vector3.one, 1F);
                TweenComponent.PauseTweens(parent, TweenComponent.MoveKind, true);
                foreach (GameObject each in all)
                {
                    TweenComponent[] tweens = TweenObjects.TweensOf(each);
                    TweenComponent latest = tweens[tweens.Length - 1];
                    t.True(each.name + " paused with its ancestor", latest.paused && !latest.enabled);
                }
                TweenComponent.ResumeTweens(parent, true);
                foreach (GameObject each in all)
                {
                    TweenComponent[] tweens = TweenObjects.TweensOf(each);
                    TweenComponent latest = tweens[tweens.Length - 1];
                    t.True(each.name + " resumed", !latest.paused && latest.enabled);
                }
            }
            return t.Report();
        }

        public static string Pausing()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                GameObject waiting = objects.Make("Waiting");
                TweenComponent.PositionTweenTo(waiting, Table(TweenComponent.PositionKey, Vector3.one, TweenComponent.DelayKey, 1F));
                TweenComponent tween = TweenObjects.TweensOf(waiting)[0];
                // 0.3 s into its delay.
                tween.delayStartTime = Time.time - 0.3F;
                TweenComponent.PauseTweens(waiting);
                t.Near("pausing 0.3 s into a 1 s delay leaves 0.7 s", tween.delay, 0.7, 1e-5);
                t.True("and disables the tween", !tween.enabled && tween.paused);
                float left = tween.delay;
                tween.delayStartTime = Time.time - 0.3F;
                TweenComponent.PauseTweens();
                t.Same("pausing it again changes nothing", tween.delay, left);
                t.Same("paused tweens are counted in the registry", TweenComponent.CountTweens(), TweenComponent.registry.Count);
                t.Same("and on their object", TweenComponent.CountTweens(waiting), 1);
                TweenComponent.ResumeTweens();
                t.True("resuming enables it", tween.enabled && !tween.paused);
                t.True("to wait the rest of its delay and begin", tween.resumePending);
                t.Same("with the rest", tween.delay, left);

                // A table whose object is gone is skipped and dropped by the registry-wide forms.
                GameObject gone = objects.Make("Gone");
                TweenComponent.PositionTweenTo(gone, Vector3.one, 1F);
                Hashtable goneTable = TweenObjects.Newest;
                TolvuEngine.Object.DestroyImmediate(gone);
                t.DoesNotThrow("pausing everything past a destroyed object", delegate { TweenComponent.PauseTweens(); });
                t.True("drops its table", !TweenComponent.registry.Contains(goneTable));
                TweenComponent.ResumeTweens();

                TweenComponent[] more = ThreeTweens(objects, "More");
                int tables = TweenComponent.registry.Count;
                t.True("the registry holds several objects' tweens", tables >= 4);
                TweenComponent.StopTweens();
                t.Same("stopping everything empties the registry", TweenComponent.registry.Count, 0);
                t.True("and stops every tween", Stopped(tween) && Stopped(more[0]) && Stopped(more[1]) && Stopped(more[2]));
                t.Same("counting then finds none", TweenComponent.CountTweens(), 0);
            }
            return t.Report();
        }

        // The engine's damped step from zero velocity, written out: omega = 2 / T, x = omega dt,
        // the result target + (current - target) (1 + x) / (1 + x + 0.48 x^2 + 0.235 x^3).
        static double Damped(double current, double target, double smoothing, double dt)
        {
            double x = 2.0 / smoothing * dt;
            return target + (current - target) * (1.0 + x) / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
        }

        public static string Damping()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                t.Same("the frame is 0.05 s", Time.deltaTime, kFrame);
                t.Near("approaching 10 from 0 at speed 2 goes 1", TweenComponent.ApproachFloat(0F, 10F, 2F), 1.0, 1e-6);
                t.Near("a vector per component", TweenComponent.ApproachVector3(Vector3.zero, new Vector3(10F, -10F, 0F), 2F),
                       new Vector3(1F, -1F, 0F), 1e-6);
                Rect r = TweenComponent.ApproachRect(new Rect(0F, 0F, 0F, 0F), new Rect(10F, 20F, 30F, 40F), 1F);
                t.True("a rectangle per field", Math.Abs(r.x - 0.5) < 1e-6 && Math.Abs(r.y - 1) < 1e-6 &&
                                                Math.Abs(r.width - 1.5) < 1e-6 && Math.Abs(r.height - 2) < 1e-6);

                // Smoothing times: a move's time times the factor, a look's 0.15 of that.
                GameObject moved = objects.Make("Moved");
                TweenComponent.DampMove(moved, new Vector3(10F, 0F, 0F), 2F);
                t.Near("a damped move with time 2 smooths over 2 x DampTimeFactor", moved.transform.position.x,
                       Damped(0, 10, 2 * 0.05, kFrame), 1e-4);
                GameObject quick = objects.Make("Quick");
                TweenComponent.DampMove(quick, Table(TweenComponent.PositionKey, new Vector3(10F, 0F, 0F)));
                t.Near("without a time over DefaultDampTime", quick.transform.position.x, Damped(0, 10, 0.05, kFrame), 1e-4);

                GameObject looker = objects.Make("Looker");
                TweenComponent.DampLook(looker, new Vector3(10F, 0F, 0F), 2F);
                t.Near("a damped look with time 2 smooths over 2 x 0.15 x DampTimeFactor", looker.transform.eulerAngles.y,
                       Damped(0, 90, 2 * 0.15 * 0.05, kFrame), 1e-3);

                GameObject turned = objects.Make("Turned");
                turned.transform.eulerAngles = new Vector3(0F, 90F, 0F);
                TweenComponent.DampRotate(turned, Table(TweenComponent.TimeKey, 2F));
                t.Near("a damped rotation without a rotation turns toward (0, 0, 0)", turned.transform.eulerAngles.y,
                       Damped(90, 0, 0.1, kFrame), 1e-3);

                GameObject scaled = objects.Make("Scaled");
                TweenComponent.DampScale(scaled, Table(TweenComponent.YKey, 3F));
                t.Near("a damped scale by a component key", scaled.transform.localScale,
                       new Vector3(1F, (float)Damped(1, 3, 0.05, kFrame), 1F), 1e-4);

                // Every frame toward one target: it arrives and stays.
                GameObject steady = objects.Make("Steady");
                Vector3 goal = new Vector3(3F, -2F, 5F);
                Hashtable toGoal = Table(TweenComponent.PositionKey, goal, TweenComponent.TimeKey, 2);
                for (int i = 0; i < 200; ++i)
                    TweenComponent.DampMove(steady, toGoal);
                t.Same("the caller's integer time became a float", toGoal[TweenComponent.TimeKey], 2F);
                t.Near("a damped move every frame reaches its target", steady.transform.position, goal, 1e-4);
                for (int i = 0; i < 20; ++i)
                    TweenComponent.DampMove(steady, toGoal);
                t.Near("and stays", steady.transform.position, goal, 1e-4);

                // Keys in another letter case are not found: the damped forms read the caller's
                // own table.
                GameObject cased = objects.Make("Cased");
                Hashtable upper = new Hashtable();
                upper["Position"] = new Vector3(10F, 0F, 0F);
                TweenComponent.DampMove(cased, upper);
                t.Same("a key in another letter case is not found", cased.transform.position, Vector3.zero);

                // Oriented to the path: the step's point is the look target, left in the table.
                GameObject oriented = objects.Make("Oriented");
                Hashtable orient = Table(TweenComponent.PositionKey, new Vector3(10F, 0F, 0F), TweenComponent.OrientToPathKey, true);
                TweenComponent.DampMove(oriented, orient);
                t.True("an oriented damped move leaves its look target in the table", orient.Contains(TweenComponent.LookTargetKey));
                t.Same("the point it moved to", (Vector3)orient[TweenComponent.LookTargetKey], oriented.transform.position);
                t.True("and turns toward it", oriented.transform.eulerAngles.y > 1F);

                // On a rigid body the transform stays; the body moves through the physics.
                GameObject body = objects.Make("Body");
                Rigidbody rigidbody = (Rigidbody)body.AddComponent(typeof(Rigidbody));
                rigidbody.useGravity = false;
                TweenComponent.DampMove(body, new Vector3(10F, 0F, 0F), 1F);
                t.Same("a damped move leaves a rigid body's transform", body.transform.position, Vector3.zero);
                TweenComponent.DampRotate(body, new Vector3(0F, 90F, 0F), 1F);
                t.Near("a damped rotation too", body.transform.eulerAngles, Vector3.zero, 1e-4);

                // Colours reach the whole hierarchy: every light takes one damped step from white
                // toward red.
                GameObject lit = objects.Make("Lit");
                Light[] lights = new Light[4];
                lights[0] = (Light)lit.AddComponent(typeof(Light));
                for (int i = 1; i < 4; ++i)
                    lights[i] = (Light)objects.MakeChild("Child", lit).AddComponent(typeof(Light));
                foreach (Light each in lights)
                    each.color = Color.white;
                TweenComponent.DampColor(lit, Color.red, 1F);
                float toward = (float)Damped(1, 0, 0.05, kFrame);
                for (int i = 0; i < 4; ++i)
                    t.Near("a damped colour drives the object and its three children: light " + i, lights[i].color,
                           new Color(1F, toward, toward, 1F), 1e-4);
                foreach (Light each in lights)
                    each.color = Color.white;
                TweenComponent.DampColor(lit, Table(TweenComponent.ColorKey, Color.red, TweenComponent.IncludeChildrenKey, false));
                t.Near("without the children only the object", lights[0].color, new Color(1F, toward, toward, 1F), 1e-4);
                t.Same("its children keep their colour", lights[1].color, Color.white);
                Hashtable alpha = Table(TweenComponent.AlphaKey, 0.5F);
                TweenComponent.DampAlpha(objects.Make("Plain"), alpha);
                t.Same("a damped alpha is the alpha channel of a damped colour", alpha[TweenComponent.AKey], 0.5F);
                log.Clear();
                TweenComponent.DampAlpha(objects.Make("Plain"), Table(TweenComponent.TimeKey, 1F));
                t.Same("a damped alpha without an alpha is reported", log.Count(LogType.Error, TweenComponent.DampAlphaMissingMessage), 1);

                // Refusals change nothing.
                log.Clear();
                GameObject silent = objects.Make("Silent");
                TweenComponent.DampAudio(silent, 0.5F, 1F, 1F);
                t.Same("a damped audio change without a source", log.Count(LogType.Error, TweenComponent.DampAudioSourceMissingMessage), 1);
                GameObject blind = objects.Make("Blind");
                blind.transform.eulerAngles = new Vector3(0F, 30F, 0F);
                log.Clear();
                TweenComponent.DampLook(blind, Table(TweenComponent.TimeKey, 1F));
                t.Same("a damped look without a target", log.Count(LogType.Error, TweenComponent.DampLookTargetMissingMessage), 1);
                t.Near("turns nothing", blind.transform.eulerAngles, new Vector3(0F, 30F, 0F), 1e-4);
            }
            return t.Report();
        }

        public static string Paths()
        {
            Checks t = new Checks();
            Vector3[] line = { Vector3.zero, new Vector3(10F, 0F, 0F) };
            Vector3[] bent = { Vector3.zero, new Vector3(1F, 2F, 0F), new Vector3(3F, 2F, 1F) };
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                t.Near("two points 10 apart measure 10", TweenComponent.MeasurePath(line), 10.0, 1e-4);
                t.Near("a path's point at 0 is its first", TweenComponent.PathPoint(bent, 0F), bent[0], 1e-5);
                t.Near("at 1 its last", TweenComponent.PathPoint(bent, 1F), bent[2], 1e-5);
                t.Near("half way along the line its middle", TweenComponent.PathPoint(line, 0.5F), new Vector3(5F, 0F, 0F), 1e-5);

                GameObject[] marks = { objects.Make("A"), objects.Make("B") };
                marks[1].transform.position = new Vector3(10F, 0F, 0F);
                Transform[] path = { marks[0].transform, marks[1].transform };
                t.Near("a path of transforms measures their positions", TweenComponent.MeasurePath(path), 10.0, 1e-4);
                GameObject placed = objects.Make("Placed");
                TweenComponent.PlaceOnPath(placed, path, 0.5F);
                marks[1].transform.position = new Vector3(20F, 0F, 0F);
                t.Near("placing on a path of transforms takes their positions at the call", placed.transform.position,
                       new Vector3(5F, 0F, 0F), 1e-5);
                TweenComponent.PlaceOnPath(placed.transform, line, 1F);
                t.Near("a transform is placed too", placed.transform.position, new Vector3(10F, 0F, 0F), 1e-5);

                List<Color> lines = new List<Color>();
                GizmoLineFunction saved = TweenComponent.gizmoLine;
                TweenComponent.gizmoLine = delegate(Vector3 from, Vector3 to, Color color) { lines.Add(color); };
                try
                {
                    log.Clear();
                    TweenComponent.ShowPolyline(new Vector3[0]);
                    TweenComponent.ShowPath(new Vector3[0], Color.red);
                    TweenComponent.ShowPathHandle(new Transform[0]);
                    t.Same("an empty array draws nothing", lines.Count, 0);
                    t.Same("and says nothing", log.Total, 0);
                    TweenComponent.ShowPolyline(bent);
                    t.Same("a polyline of three points is two lines", lines.Count, 2);
                    t.Same("in the default line colour", lines[0], TweenDefaults.DefaultLineColor);
                    lines.Clear();
                    TweenComponent.ShowPathGizmo(bent, Color.red);
                    t.Same("a path of three points is sixty lines", lines.Count, 60);
                    t.Same("in the colour given", lines[59], Color.red);
                    lines.Clear();
                    TweenComponent.ShowPolylineHandle(line);
                    TweenComponent.ShowPathHandle(line);
                    t.Same("the handle forms draw nothing", lines.Count, 0);
                    t.Same("and say the polyline is not supported", log.Count(LogType.Error, TweenComponent.HandleLineUnsupportedMessage), 1);
                    t.True("nor the path", log.Count(LogType.Error, TweenComponent.HandlePathUnsupportedMessage) > 0);
                }
                finally
                {
                    TweenComponent.gizmoLine = saved;
                }
            }
            return t.Report();
        }
    }
}
