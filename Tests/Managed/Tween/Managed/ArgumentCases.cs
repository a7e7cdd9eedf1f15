using System;
using System.Collections;
using TolvuEngine;

namespace TolvuTweenTests
{
    // Argument tables: building, normalising, and loading a component's settings with the
    // defaults filling the gaps.
    public static class ArgumentCases
    {
        public static string Building()
        {
            Checks t = new Checks();
            using (LogRecorder log = new LogRecorder())
            {
                Hashtable empty = TweenComponent.BuildArgumentTable();
                t.True("no arguments give an empty table", empty != null && empty.Count == 0);
                t.True("and log nothing", log.Total == 0);

                Hashtable odd = TweenComponent.BuildArgumentTable("time");
                t.True("one argument gives no table", odd == null);
                t.Same("and logs the odd count as an error", log.Count(LogType.Error, TweenComponent.OddArgumentCountMessage), 1);
                log.Clear();
                t.True("three arguments give no table either", TweenComponent.BuildArgumentTable("time", 1F, "delay") == null);
                t.Same("with the same error", log.Count(LogType.Error, TweenComponent.OddArgumentCountMessage), 1);

                Hashtable pairs = TweenComponent.BuildArgumentTable("time", 2F, "Delay", 1, "path", null);
                t.Same("pairs: count", pairs.Count, 3);
                t.Same("pairs: a float as given", pairs["time"], 2F);
                t.Same("pairs: keys as given, numbers as given", pairs["Delay"], 1);
                t.True("pairs: a null value is kept", pairs.Contains("path") && pairs["path"] == null);

                t.Throws<ArgumentException>("a key given twice fails as the table fails",
                                            () => TweenComponent.BuildArgumentTable("time", 1F, "time", 2F));
            }
            return t.Report();
        }

        public static string Normalising()
        {
            Checks t = new Checks();
            Hashtable caller = new Hashtable();
            caller["Delay"] = 2;
            caller["TIME"] = 1.5;
            caller["EaseType"] = "linear";
            caller["local"] = true;
            Vector3 amount = new Vector3(1F, 2F, 3F);
            caller["amount"] = amount;
            Hashtable normal = TweenComponent.NormalizeArguments(caller);

            t.True("a new table", !ReferenceEquals(normal, caller));
            t.Same("every entry", normal.Count, 5);
            t.Same("an integer delay becomes the float 2", normal[TweenComponent.DelayKey], 2F);
            t.Same("in the caller's table too, under its own key", caller["Delay"], 2F);
            t.Same("a double becomes a float", normal[TweenComponent.TimeKey], 1.5F);
            t.Same("in the caller's table too", caller["TIME"], 1.5F);
            t.True("a key given in upper case alone is found", normal.Contains(TweenComponent.TimeKey));
            t.True("the caller's keys stay as given", caller.Contains("TIME") && !caller.Contains("time"));
            t.Same("strings are kept as given", normal[TweenComponent.EaseTypeKey], "linear");
            t.Same("a bool", normal[TweenComponent.LocalSpaceKey], true);
            t.Same("a vector", normal[TweenComponent.AmountKey], amount);

            Hashtable twice = new Hashtable();
            twice["time"] = 1F;
            twice["Time"] = 2F;
            t.Throws<ArgumentException>("two keys that differ only in case fail as the table fails",
                                        () => TweenComponent.NormalizeArguments(twice));

            t.Same("an empty table", TweenComponent.NormalizeArguments(new Hashtable()).Count, 0);
            return t.Report();
        }

        // The library's tables hash string keys by a few of their characters: each one finds,
        // misses, replaces and removes exactly what a plain table does, for keys that share
        // those characters, equal texts of other instances, letter case and keys that are no
        // strings.
        public static string KeyLookups()
        {
            Checks t = new Checks();
            string position = TweenComponent.PositionKey;
            // "position" has 8 characters, 'p' first, 't' in the middle and 'n' last.
            string[] sharing = { "pabctxyn", "pzzztzzn", "pqqqtqqn" };
            object[] keys = {
                position, TweenComponent.TimeKey, TweenComponent.KindKey, TweenComponent.ModeKey, TweenComponent.IdKey,
                TweenComponent.TargetObjectKey, sharing[0], sharing[1], "", "a", "ab", 7, 7F, 2.5, true,
                new Vector3(1F, 2F, 3F), EaseType.Linear,
            };
            object[] probes = {
                new string(position.ToCharArray()), sharing[2], "Position", "POSITION", "positio", "positionn", "", " ",
                "a", new string('a', 1), "b", "ab", "ba", 7, 8, 7F, 7.0, 2.5, 2.5F, false, true,
                new Vector3(1F, 2F, 3F), new Vector3(1F, 2F, 4F), EaseType.Linear, EaseType.QuadIn, 21,
                TweenComponent.DelayKey, TweenComponent.NameKey,
            };
            object[] pairs = new object[keys.Length * 2];
            Hashtable plain = new Hashtable();
            for (int i = 0; i < keys.Length; ++i)
            {
                pairs[2 * i] = keys[i];
                pairs[2 * i + 1] = i;
                plain.Add(keys[i], i);
            }
            Hashtable built = TweenComponent.BuildArgumentTable(pairs);
            Hashtable copied = (Hashtable)built.Clone();
            Hashtable[] tables = { built, copied };
            string[] names = { "built", "copied" };
            for (int k = 0; k < tables.Length; ++k)
            {
                Hashtable table = tables[k];
                t.Same(names[k] + ": count", table.Count, plain.Count);
                foreach (object key in keys)
                {
                    string name = names[k] + " " + Checks.Describe(key);
                    t.True(name + ": found", table.Contains(key));
                    t.Same(name + ": value", table[key], plain[key]);
                }
                foreach (object probe in probes)
                {
                    string name = names[k] + " probe " + Checks.Describe(probe);
                    t.Same(name + ": contains", table.Contains(probe), plain.Contains(probe));
                    t.Same(name + ": value", table[probe], plain[probe]);
                }
            }
            // A normalised table finds its lower-case texts as a plain table of them does.
            Hashtable caller = new Hashtable();
            Hashtable lower = new Hashtable();
            foreach (object key in keys)
            {
                string text = key as string;
                if (text == null)
                    continue;
                caller[text.ToUpperInvariant()] = text;
                lower[text] = text;
            }
            Hashtable normalised = TweenComponent.NormalizeArguments(caller);
            t.Same("normalised: count", normalised.Count, lower.Count);
            foreach (object probe in probes)
                t.Same("normalised probe " + Checks.Describe(probe), normalised[probe], lower[probe]);

            // Replacing and removing, against a plain table doing the same.
            Hashtable mine = TweenComponent.BuildArgumentTable(pairs);
            Hashtable theirs = (Hashtable)plain.Clone();
            object[] replaced = { new string(sharing[1].ToCharArray()), "", 7, "new" };
            foreach (object key in replaced)
            {
                mine[key] = "replaced";
                theirs[key] = "replaced";
            }
            object[] removed = { new string(position.ToCharArray()), sharing[0], 7F, "absent", "a" };
            foreach (object key in removed)
            {
                mine.Remove(key);
                theirs.Remove(key);
            }
            t.Same("after replacing and removing: count", mine.Count, theirs.Count);
            foreach (object probe in probes)
                t.Same("after replacing and removing: " + Checks.Describe(probe), mine[probe], theirs[probe]);
            foreach (object key in keys)
                t.Same("after replacing and removing: " + Checks.Describe(key), mine[key], theirs[key]);
            t.Throws<ArgumentException>("an equal text added again fails as in a plain table",
                                        () => mine.Add(new string(sharing[1].ToCharArray()), 1));

            // Many keys alike in every hashed character are all kept apart.
            Hashtable alike = TweenComponent.BuildArgumentTable();
            for (int i = 0; i < 200; ++i)
                alike.Add("k" + (char)('A' + i % 26) + (char)('A' + i / 26) + "xk", i);
            bool all = alike.Count == 200;
            for (int i = 0; i < 200; ++i)
                all &= (int)alike["k" + (char)('A' + i % 26) + (char)('A' + i / 26) + "xk"] == i;
            t.True("200 keys sharing length, first, middle and last character", all);
            t.True("none found under a text not added", !alike.Contains("kZZxk"));
            return t.Report();
        }

        // An id is 15 characters drawn from the alphabet, each at the index of one draw with the
        // bounds 0 and 60, in order; every id is a string of its own.
        public static string Ids()
        {
            Checks t = new Checks();
            int seed = TolvuEngine.Random.seed;
            try
            {
                foreach (int start in new int[] { 1, 12345, -7 })
                {
                    TolvuEngine.Random.seed = start;
                    char[] expected = new char[15];
                    for (int i = 0; i < 15; ++i)
                        expected[i] = TweenComponent.kIdAlphabet[TolvuEngine.Random.Range(0, 60)];
                    string after = TweenComponent.MakeRandomId();
                    TolvuEngine.Random.seed = start;
                    string first = TweenComponent.MakeRandomId();
                    string second = TweenComponent.MakeRandomId();
                    t.Same("seed " + start + ": the draws in order", first, new string(expected));
                    t.Same("seed " + start + ": the next id is the next 15 draws", second, after);
                    t.True("seed " + start + ": a string of its own", !ReferenceEquals(first, second) && first != second);
                    t.Same("seed " + start + ": 15 characters", second.Length, 15);
                    t.True("seed " + start + ": never the alphabet's last",
                           first.IndexOf(TweenComponent.kIdAlphabet[60]) < 0 && second.IndexOf(TweenComponent.kIdAlphabet[60]) < 0);
                }
            }
            finally
            {
                TolvuEngine.Random.seed = seed;
            }
            return t.Report();
        }

        public static string Defaults()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                TweenComponent tween = objects.Launch(new Hashtable());
                t.True("the table is the registered one", tween.argumentTable != null &&
                                                           tween.argumentTable.Contains(TweenComponent.TargetObjectKey));
                t.True("no id", tween.tweenId == null);
                t.True("no kind", tween.tweenKind == null);
                t.True("no mode", tween.tweenMode == null);
                t.True("no name", tween.tweenName == null);
                t.Same("duration 1", tween.duration, 1F);
                t.Same("delay 0", tween.delay, 0F);
                t.Same("ExpoOut", tween.easeType, EaseType.ExpoOut);
                t.True("eased by ExpoOut", tween.easing != null && tween.easing(0F, 1024F, 1F) == 1023F);
                t.Same("own axes", tween.moveSpace, Space.Self);
                t.Same("no loop", tween.loopMode, LoopMode.None);
                t.Same("the main colour", tween.materialColorName, MaterialColorName._Color);
                t.Same("world space", tween.useLocalSpace, false);
                t.Same("game time", tween.realTimeMode, false);
                t.Same("no rigid body, no physics", tween.physicsDriven, false);

                t.Same("the damp time factor", TweenDefaults.DampTimeFactor, 0.05F);
                t.Same("the damp time", TweenDefaults.DefaultDampTime, 0.05F);
                t.Same("the line colour", TweenDefaults.DefaultLineColor, Color.white);
                t.Same("the fade depth", TweenDefaults.DefaultScreenFadeDepth, 999999);
                t.Same("the look ahead", TweenDefaults.DefaultLookAhead, 0.05F);
                t.Same("the up vector", TweenDefaults.DefaultUp, new Vector3(0F, 1F, 0F));

                // Defaults are read when a tween loads.
                float duration = TweenDefaults.DefaultDuration;
                EaseType easeType = TweenDefaults.DefaultEaseType;
                Space moveSpace = TweenDefaults.DefaultMoveSpace;
                try
                {
                    TweenDefaults.DefaultDuration = 3F;
                    TweenDefaults.DefaultEaseType = EaseType.Linear;
                    TweenDefaults.DefaultMoveSpace = Space.World;
                    TweenComponent changed = objects.Launch(new Hashtable());
                    t.Same("a changed default duration", changed.duration, 3F);
                    t.Same("a changed default ease type", changed.easeType, EaseType.Linear);
                    t.Same("a changed default space", changed.moveSpace, Space.World);
                }
                finally
                {
                    TweenDefaults.DefaultDuration = duration;
                    TweenDefaults.DefaultEaseType = easeType;
                    TweenDefaults.DefaultMoveSpace = moveSpace;
                }

                float factor = TweenDefaults.DampTimeFactor;
                TweenDefaults.DampTimeFactor = 0.2F;
                t.Same("changing the damp time factor leaves the damp time", TweenDefaults.DefaultDampTime, 0.05F);
                TweenDefaults.DampTimeFactor = factor;
            }
            return t.Report();
        }

        public static string Loading()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                Hashtable given = TweenComponent.BuildArgumentTable(
                    TweenComponent.IdKey, "abc", TweenComponent.KindKey, TweenComponent.MoveKind,
                    TweenComponent.ModeKey, TweenComponent.ToSubKind, TweenComponent.NameKey, "door",
                    TweenComponent.TimeKey, 2.5F, TweenComponent.DelayKey, 0.5F,
                    TweenComponent.MaterialColorNameKey, MaterialColorName._SpecColor,
                    TweenComponent.LoopModeKey, LoopMode.PingPong, TweenComponent.EaseTypeKey, EaseType.BounceOut,
                    TweenComponent.MoveSpaceKey, Space.World, TweenComponent.LocalSpaceKey, true,
                    TweenComponent.RealTimeKey, true);
                TweenComponent tween = objects.Launch(given);
                t.Same("id", tween.tweenId, "abc");
                t.Same("kind", tween.tweenKind, TweenComponent.MoveKind);
                t.Same("mode", tween.tweenMode, TweenComponent.ToSubKind);
                t.Same("name", tween.tweenName, "door");
                t.Same("duration", tween.duration, 2.5F);
                t.Same("delay", tween.delay, 0.5F);
                t.Same("material colour", tween.materialColorName, MaterialColorName._SpecColor);
                t.Same("loop mode", tween.loopMode, LoopMode.PingPong);
                t.Same("ease type", tween.easeType, EaseType.BounceOut);
                t.Same("move space", tween.moveSpace, Space.World);
                t.Same("local space", tween.useLocalSpace, true);
                t.Same("real time", tween.realTimeMode, true);
                t.True("the table is shared, not copied", ReferenceEquals(tween.argumentTable, given));

                // Settings by member name, in any letter case.
                Hashtable named = TweenComponent.BuildArgumentTable(
                    TweenComponent.EaseTypeKey, "eLASTICinout", TweenComponent.LoopModeKey, "pingpong",
                    TweenComponent.MoveSpaceKey, "WORLD", TweenComponent.MaterialColorNameKey, "_emission");
                TweenComponent byName = objects.Launch(named);
                t.Same("an ease type by name", byName.easeType, EaseType.ElasticInOut);
                t.Same("a loop mode by name", byName.loopMode, LoopMode.PingPong);
                t.Same("a space by name", byName.moveSpace, Space.World);
                t.Same("a material colour by name", byName.materialColorName, MaterialColorName._Emission);
                t.Same("names log nothing", log.Text(), "");

                // The newest table of the object is its component's; other objects' are passed by.
                GameObject shared = objects.Make("Shared");
                objects.Register(shared, TweenComponent.BuildArgumentTable(TweenComponent.TimeKey, 4F));
                objects.Register(shared, TweenComponent.BuildArgumentTable(TweenComponent.TimeKey, 5F));
                objects.Register(objects.Make("Other"), TweenComponent.BuildArgumentTable(TweenComponent.TimeKey, 6F));
                t.Same("the newest table of the object", objects.Attach(shared).duration, 5F);

                GameObject body = objects.Make("Body");
                body.AddComponent(typeof(Rigidbody));
                t.Same("a rigid body's tween is physics driven", objects.Launch(body, new Hashtable()).physicsDriven, true);

                GameObject unregistered = objects.Make("Unregistered");
                TweenComponent alone = objects.Attach(unregistered);
                t.True("without a table nothing is loaded", alone.argumentTable == null && alone.easing == null &&
                                                             alone.duration == 0F);
            }
            return t.Report();
        }

        struct BadName
        {
            public string key;
            public object value;
            public string message;
        }

        // A name that matches no member warns and takes the fallback; loading goes on.
        public static string UnknownNames()
        {
            Checks t = new Checks();
            BadName[] cases = {
                new BadName { key = TweenComponent.EaseTypeKey, value = "ExpoOutt", message = TweenComponent.BadEaseTypeMessage },
                new BadName { key = TweenComponent.EaseTypeKey, value = "5", message = TweenComponent.BadEaseTypeMessage },
                new BadName { key = TweenComponent.EaseTypeKey, value = 5F, message = TweenComponent.BadEaseTypeMessage },
                new BadName { key = TweenComponent.EaseTypeKey, value = LoopMode.Restart, message = TweenComponent.BadEaseTypeMessage },
                new BadName { key = TweenComponent.LoopModeKey, value = "ping pong", message = TweenComponent.BadLoopModeMessage },
                new BadName { key = TweenComponent.MoveSpaceKey, value = "local", message = TweenComponent.BadMoveSpaceMessage },
                new BadName { key = TweenComponent.MaterialColorNameKey, value = "Color", message = TweenComponent.BadMaterialColorNameMessage },
            };
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                foreach (BadName bad in cases)
                {
                    log.Clear();
                    Hashtable table = TweenComponent.BuildArgumentTable(
                        TweenComponent.LoopModeKey, LoopMode.Restart, TweenComponent.MaterialColorNameKey, MaterialColorName._TintColor,
                        TweenComponent.MoveSpaceKey, Space.World, TweenComponent.RealTimeKey, true);
                    table[bad.key] = bad.value;
                    TweenComponent tween = objects.Launch(table);
                    string name = bad.key + " " + Checks.Describe(bad.value);
                    t.Same(name + " warns once", log.Count(LogType.Warning, bad.message), 1);
                    t.Same(name + " and logs nothing else", log.Total, 1);
                    t.Same(name + ": ease type", tween.easeType, EaseType.ExpoOut);
                    t.Same(name + ": loop mode", tween.loopMode,
                           bad.key == TweenComponent.LoopModeKey ? LoopMode.None : LoopMode.Restart);
                    t.Same(name + ": space", tween.moveSpace,
                           bad.key == TweenComponent.MoveSpaceKey ? Space.Self : Space.World);
                    t.Same(name + ": material colour", tween.materialColorName,
                           bad.key == TweenComponent.MaterialColorNameKey ? MaterialColorName._Color : MaterialColorName._TintColor);
                    t.Same(name + ": loading goes on", tween.realTimeMode, true);
                    t.True(name + ": and ends with its easing", tween.easing != null);
                }
            }
            return t.Report();
        }

        struct WrongType
        {
            public string key;
            public object value;
        }

        // A value of the wrong type under a string, float or bool key ends loading with the
        // runtime's cast error: the fields after it keep their zeros.
        public static string WrongTypes()
        {
            Checks t = new Checks();
            WrongType[] cases = {
                new WrongType { key = TweenComponent.IdKey, value = 5F },
                new WrongType { key = TweenComponent.KindKey, value = 1 },
                new WrongType { key = TweenComponent.NameKey, value = new Vector3(1F, 2F, 3F) },
                new WrongType { key = TweenComponent.ModeKey, value = true },
                new WrongType { key = TweenComponent.TimeKey, value = "2" },
                new WrongType { key = TweenComponent.DelayKey, value = 2 },
                new WrongType { key = TweenComponent.LocalSpaceKey, value = 1F },
                new WrongType { key = TweenComponent.RealTimeKey, value = "true" },
            };
            string[] order = { TweenComponent.IdKey, TweenComponent.KindKey, TweenComponent.NameKey, TweenComponent.ModeKey,
                               TweenComponent.TimeKey, "physics", TweenComponent.DelayKey, "settings",
                               TweenComponent.LocalSpaceKey, TweenComponent.RealTimeKey, "easing" };
            using (TweenObjects objects = new TweenObjects())
            {
                foreach (WrongType wrong in cases)
                {
                    Hashtable table = TweenComponent.BuildArgumentTable(
                        TweenComponent.IdKey, "id", TweenComponent.KindKey, "kind", TweenComponent.NameKey, "name",
                        TweenComponent.ModeKey, "mode", TweenComponent.TimeKey, 2F, TweenComponent.DelayKey, 3F,
                        TweenComponent.LoopModeKey, LoopMode.Restart, TweenComponent.EaseTypeKey, EaseType.Linear,
                        TweenComponent.LocalSpaceKey, true, TweenComponent.RealTimeKey, true);
                    table[wrong.key] = wrong.value;
                    GameObject target = objects.Make("Body");
                    target.AddComponent(typeof(Rigidbody));
                    objects.Register(target, table);
                    TweenComponent tween = (TweenComponent)target.AddComponent(typeof(TweenComponent));
                    string name = wrong.key + " " + Checks.Describe(wrong.value);
                    t.Throws<InvalidCastException>(name + " throws the cast error", () => tween.LoadFromArguments());
                    int stop = Array.IndexOf(order, wrong.key);
                    Func<string, bool> loaded = field => Array.IndexOf(order, field) < stop;
                    t.Same(name + ": id", tween.tweenId, loaded(TweenComponent.IdKey) ? "id" : null);
                    t.Same(name + ": kind", tween.tweenKind, loaded(TweenComponent.KindKey) ? "kind" : null);
                    t.Same(name + ": name", tween.tweenName, loaded(TweenComponent.NameKey) ? "name" : null);
                    t.Same(name + ": mode", tween.tweenMode, loaded(TweenComponent.ModeKey) ? "mode" : null);
                    t.Same(name + ": duration", tween.duration, loaded(TweenComponent.TimeKey) ? 2F : 0F);
                    t.Same(name + ": physics", tween.physicsDriven, loaded("physics"));
                    t.Same(name + ": delay", tween.delay, loaded(TweenComponent.DelayKey) ? 3F : 0F);
                    t.Same(name + ": loop mode", tween.loopMode, loaded("settings") ? LoopMode.Restart : LoopMode.None);
                    t.Same(name + ": ease type", tween.easeType, loaded("settings") ? EaseType.Linear : EaseType.QuadIn);
                    t.Same(name + ": space", tween.moveSpace, loaded("settings") ? Space.Self : Space.World);
                    t.Same(name + ": local space", tween.useLocalSpace, loaded(TweenComponent.LocalSpaceKey));
                    t.Same(name + ": real time", tween.realTimeMode, loaded(TweenComponent.RealTimeKey));
                    t.True(name + ": easing", (tween.easing != null) == loaded("easing"));
                }
            }
            return t.Report();
        }
    }
}
