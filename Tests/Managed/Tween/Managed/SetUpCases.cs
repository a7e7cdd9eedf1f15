using System.Collections;
using TolvuEngine;

namespace TolvuTweenTests
{
    // The set-up by kind and mode, the start and end values it prepares, and the steps that
    // apply them, on components loaded from their tables (the run's frames aside).
    public static class SetUpCases
    {
        const float kAngleTolerance = 1e-3F;

        static Hashtable Table(string kind, string mode, params object[] pairs)
        {
            Hashtable table = TweenComponent.BuildArgumentTable(pairs);
            table[TweenComponent.KindKey] = kind;
            if (mode != null)
                table[TweenComponent.ModeKey] = mode;
            return table;
        }

        static TweenComponent SetUp(TweenObjects objects, GameObject target, Hashtable table)
        {
            TweenComponent tween = objects.Launch(target, table);
            tween.SetUpTween();
            return tween;
        }

        static TweenComponent SetUp(TweenObjects objects, Vector3 position, Hashtable table)
        {
            GameObject target = objects.Make("Tweened");
            target.transform.position = position;
            return SetUp(objects, target, table);
        }

        static string StepName(TweenComponent tween)
        {
            return tween.applyStep != null ? tween.applyStep.Method.Name : "none";
        }

        public static string Kinds()
        {
            Checks t = new Checks();
            Vector3 to = new Vector3(1F, 2F, 3F);
            using (TweenObjects objects = new TweenObjects())
            {
                t.Same("a kind in another letter case matches nothing",
                       StepName(SetUp(objects, Vector3.zero, Table("Move", TweenComponent.ToSubKind, TweenComponent.PositionKey, to))), "none");
                t.Same("a mode in another letter case matches nothing",
                       StepName(SetUp(objects, Vector3.zero, Table(TweenComponent.MoveKind, "To", TweenComponent.PositionKey, to))), "none");
                t.Same("no kind", StepName(SetUp(objects, Vector3.zero, new Hashtable())), "none");
                t.Same("move to", StepName(SetUp(objects, Vector3.zero, Table(TweenComponent.MoveKind, TweenComponent.ToSubKind,
                                                                             TweenComponent.PositionKey, to))), "ApplyPositionTo");
                Vector3[] path = { Vector3.zero, to };
                t.Same("move to with a path takes the path form",
                       StepName(SetUp(objects, Vector3.zero, Table(TweenComponent.MoveKind, TweenComponent.ToSubKind,
                                                                   TweenComponent.PathKey, path))), "ApplyMoveAlongPath");
                t.Same("shake accepts the scale mode (the scale kind's text)",
                       StepName(SetUp(objects, Vector3.zero, Table(TweenComponent.ShakeKind, TweenComponent.ScaleSubKind,
                                                                   TweenComponent.AmountKey, to))), "ApplyScaleShake");
                t.Same("punch rotation",
                       StepName(SetUp(objects, Vector3.zero, Table(TweenComponent.PunchKind, TweenComponent.RotationSubKind,
                                                                   TweenComponent.AmountKey, to))), "ApplyRotationPunch");
                t.Same("a value of the colour mode (the colour kind's text)",
                       StepName(SetUp(objects, Vector3.zero, Table(TweenComponent.ValueKind, TweenComponent.ColorSubKind,
                                                                   TweenComponent.FromKey, Color.black, TweenComponent.ToKey, Color.white))),
                       "ApplyColorValue");

                // Move by and add are one operation; scale by multiplies where add adds;
                // rotate by counts turns where add counts degrees.
                Vector3 start = new Vector3(2F, 3F, 4F);
                TweenComponent by = SetUp(objects, start, Table(TweenComponent.MoveKind, TweenComponent.BySubKind, TweenComponent.AmountKey, to));
                TweenComponent add = SetUp(objects, start, Table(TweenComponent.MoveKind, TweenComponent.AddSubKind, TweenComponent.AmountKey, to));
                t.Same("move by: the end", by.vec3Values[1], start + to);
                t.Same("move add: the same end", add.vec3Values[1], start + to);
                t.Same("move by and add: one step", StepName(by), StepName(add));

                GameObject scaled = objects.Make("Scaled");
                scaled.transform.localScale = new Vector3(2F, 3F, 4F);
                t.Same("scale by multiplies", SetUp(objects, scaled, Table(TweenComponent.ScaleKind, TweenComponent.BySubKind,
                                                                           TweenComponent.AmountKey, to)).vec3Values[1], new Vector3(2F, 6F, 12F));
                t.Same("scale add adds", SetUp(objects, scaled, Table(TweenComponent.ScaleKind, TweenComponent.AddSubKind,
                                                                      TweenComponent.AmountKey, to)).vec3Values[1], new Vector3(3F, 5F, 7F));
                t.Same("scale by with a component key", SetUp(objects, scaled, Table(TweenComponent.ScaleKind, TweenComponent.BySubKind,
                                                                                     TweenComponent.YKey, 2F)).vec3Values[1], new Vector3(2F, 6F, 4F));

                TweenComponent turns = SetUp(objects, Vector3.zero, Table(TweenComponent.RotateKind, TweenComponent.BySubKind,
                                                                          TweenComponent.AmountKey, new Vector3(0F, 0.5F, 0F)));
                t.Near("rotate by half a turn is 180 degrees", turns.vec3Values[1] - turns.vec3Values[0], new Vector3(0F, 180F, 0F), kAngleTolerance);
                TweenComponent degrees = SetUp(objects, Vector3.zero, Table(TweenComponent.RotateKind, TweenComponent.AddSubKind,
                                                                            TweenComponent.AmountKey, new Vector3(0F, 0.5F, 0F)));
                t.Near("rotate add counts degrees", degrees.vec3Values[1] - degrees.vec3Values[0], new Vector3(0F, 0.5F, 0F), kAngleTolerance);
            }
            return t.Report();
        }

        public static string Values()
        {
            Checks t = new Checks();
            Vector3 a = new Vector3(0F, 0F, 0F), b = new Vector3(1F, 2F, 0F), c = new Vector3(3F, 2F, 1F);
            Vector3 p = new Vector3(-2F, 1F, 5F);
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                TweenComponent speed = SetUp(objects, Vector3.zero, Table(TweenComponent.ValueKind, TweenComponent.FloatSubKind,
                                                                          TweenComponent.FromKey, 2F, TweenComponent.ToKey, 10F,
                                                                          TweenComponent.SpeedKey, 4F, TweenComponent.TimeKey, 7F));
                t.Same("a float 2 to 10 at speed 4 lasts 2 s", speed.duration, 2F);

                Vector3[] path = { a, b, c };
                string move = TweenComponent.MoveKind, to = TweenComponent.ToSubKind;
                t.True("a path from its first point", SameSlots(SetUp(objects, a, Table(move, to, TweenComponent.PathKey, path)).vec3Values,
                                                                 new Vector3[] { 2F * a - b, a, b, c, 2F * c - b }));
                t.True("a path from elsewhere goes there first", SameSlots(SetUp(objects, p, Table(move, to, TweenComponent.PathKey, path)).vec3Values,
                                                                          new Vector3[] { 2F * p - a, p, a, b, c, 2F * c - b }));
                t.True("a path from elsewhere without the way there",
                       SameSlots(SetUp(objects, p, Table(move, to, TweenComponent.PathKey, path, TweenComponent.MoveToPathKey, false)).vec3Values,
                                 new Vector3[] { 2F * a - b, a, b, c, 2F * c - b }));
                t.True("a closed path", SameSlots(SetUp(objects, a, Table(move, to, TweenComponent.PathKey, new Vector3[] { a, b, c, a })).vec3Values,
                                                  new Vector3[] { c, a, b, c, a, b }));

                GameObject turned = objects.Make("Turned");
                turned.transform.eulerAngles = new Vector3(0F, 350F, 0F);
                TweenComponent shortWay = SetUp(objects, turned, Table(TweenComponent.RotateKind, to, TweenComponent.RotationKey, new Vector3(0F, 10F, 0F)));
                t.Near("350 to 10 ends at 370", shortWay.vec3Values[1].y, 370F, kAngleTolerance);
                turned.transform.eulerAngles = new Vector3(0F, 10F, 0F);
                TweenComponent back = SetUp(objects, turned, Table(TweenComponent.RotateKind, to, TweenComponent.RotationKey, new Vector3(0F, 350F, 0F)));
                t.Near("10 to 350 ends at -10", back.vec3Values[1].y, -10F, kAngleTolerance);

                GameObject looking = objects.Make("Looking");
                looking.transform.eulerAngles = new Vector3(10F, 20F, 0F);
                Vector3 before = looking.transform.eulerAngles;
                TweenComponent look = SetUp(objects, looking, Table(TweenComponent.LookKind, to, TweenComponent.LookTargetKey,
                                                                    new Vector3(5F, 5F, 5F), TweenComponent.AxisKey, TweenComponent.YKey));
                t.Near("a look about y keeps x", look.vec3Values[1].x, before.x, kAngleTolerance);
                t.Near("and z", look.vec3Values[1].z, before.z, kAngleTolerance);
                t.True("and turns y", Mathf.Abs(look.vec3Values[1].y - before.y) > 1F);
                t.Near("the object is turned back", looking.transform.eulerAngles, before, kAngleTolerance);

                t.Same("a shake with only y 2", SetUp(objects, Vector3.zero, Table(TweenComponent.ShakeKind, TweenComponent.PositionSubKind,
                                                                                  TweenComponent.YKey, 2F)).vec3Values[1], new Vector3(0F, 2F, 0F));
                t.Same("a punch with only y 2", SetUp(objects, Vector3.zero, Table(TweenComponent.PunchKind, TweenComponent.PositionSubKind,
                                                                                  TweenComponent.YKey, 2F)).vec3Values[1], new Vector3(0F, 2F, 0F));

                // An object that shows no colour has one row starting from zeros; the end comes
                // from the keys, AmountKey winning over AlphaKey and both over ColorKey's alpha.
                TweenComponent channels = SetUp(objects, Vector3.zero, Table(TweenComponent.ColorKind, to, TweenComponent.RKey, 0.5F,
                                                                             TweenComponent.AKey, 0.25F));
                t.Same("a colour tween without a colour target has one row", channels.colorValues.GetLength(0), 1);
                t.Same("starting from zeros", channels.colorValues[0, 0], new Color(0F, 0F, 0F, 0F));
                t.Same("ending on the channel keys", channels.colorValues[0, 1], new Color(0.5F, 0F, 0F, 0.25F));
                t.Same("and steps", StepName(channels), "ApplyColor");
                TweenComponent amount = SetUp(objects, Vector3.zero, Table(TweenComponent.ColorKind, to, TweenComponent.ColorKey, Color.red,
                                                                           TweenComponent.AmountKey, 0.5F, TweenComponent.AlphaKey, 0.2F));
                t.Same("the amount beats the alpha and the colour's alpha", amount.colorValues[0, 1], new Color(1F, 0F, 0F, 0.5F));
                TweenComponent alpha = SetUp(objects, Vector3.zero, Table(TweenComponent.ColorKind, to, TweenComponent.ColorKey, Color.red,
                                                                          TweenComponent.AlphaKey, 0.2F));
                t.Same("the alpha beats the colour's alpha", alpha.colorValues[0, 1], new Color(1F, 0F, 0F, 0.2F));
                alpha.progress = 0.5F;
                alpha.applyStep();
                t.Same("the current colour is eased (ExpoOut by default)", alpha.colorValues[0, 2],
                       new Color(1F - 1F / 32F, 0F, 0F, 0.2F * (1F - 1F / 32F)));

                // Refusals: logged, and the tween removed (disabled at once).
                log.Clear();
                TweenComponent single = SetUp(objects, a, Table(move, to, TweenComponent.PathKey, new Vector3[] { b }));
                t.Same("a one-point path is reported", log.Count(LogType.Error, TweenComponent.PathTooShortMessage), 1);
                t.True("and its tween removed", !single.enabled);
                log.Clear();
                TweenComponent blind = SetUp(objects, a, Table(TweenComponent.LookKind, to));
                t.Same("a look without target is reported", log.Count(LogType.Error, TweenComponent.LookTargetMissingMessage), 1);
                t.True("and its tween removed", !blind.enabled);
                t.Same("its end is its start", blind.vec3Values[1], blind.vec3Values[0]);
                log.Clear();
                Hashtable nothing = Table(move, to);
                nothing[TweenComponent.PositionKey] = null;
                TweenComponent empty = SetUp(objects, a, nothing);
                t.Same("a null argument is reported with its key",
                       log.Count(LogType.Error, TweenComponent.NullArgumentMessage + ": \"" + TweenComponent.PositionKey + "\""), 1);
                t.True("and its tween removed", !empty.enabled);
                log.Clear();
                GameObject lit = objects.Make("Lit");
                Light lamp = (Light)lit.AddComponent(typeof(Light));
                lamp.color = new Color(1F, 0.5F, 0.25F, 1F);
                TweenComponent colour = SetUp(objects, lit, Table(TweenComponent.ColorKind, to, TweenComponent.ColorKey, Color.black));
                t.Same("a light's colour tween has one row", colour.colorValues.GetLength(0), 1);
                t.Same("from the light's colour", colour.colorValues[0, 0], new Color(1F, 0.5F, 0.25F, 1F));
                t.Same("to the table's", colour.colorValues[0, 1], Color.black);
                colour.progress = 0.5F;
                colour.applyStep();
                // ExpoOut at one half: 1 - 2^-5 of the way.
                t.Near("its step eases the light's colour", lamp.color,
                       new Color(1F / 32F, 0.5F / 32F, 0.25F / 32F, 1F), 1e-6);
                colour.progress = 1F;
                colour.applyStep();
                t.Same("and lands on the end", lamp.color, Color.black);
                log.Clear();
                TweenComponent unheard = SetUp(objects, a, Table(TweenComponent.AudioKind, to, TweenComponent.VolumeKey, 0.5F));
                t.Same("an audio tween without a source is reported", log.Count(LogType.Error, TweenComponent.AudioSourceMissingMessage), 1);
                t.True("and removed", !unheard.enabled);
                log.Clear();
                GameObject heard = objects.Make("Heard");
                AudioSource source = (AudioSource)heard.AddComponent(typeof(AudioSource));
                source.volume = 0.8F;
                TweenComponent audio = SetUp(objects, heard, Table(TweenComponent.AudioKind, to, TweenComponent.VolumeKey, 0.5F,
                                                                  TweenComponent.PitchKey, 2F));
                t.Same("an audio tween eases volume and pitch", StepName(audio), "ApplyAudio");
                t.Same("from the source's own", audio.vec2Values[0], new Vector2(0.8F, 1F));
                t.Same("to the table's", audio.vec2Values[1], new Vector2(0.5F, 2F));
                audio.progress = 1F;
                audio.applyStep();
                t.Same("and lands on the end volume", source.volume, 0.5F);
                t.Same("and pitch", source.pitch, 2F);
                TweenComponent pitchOnly = SetUp(objects, heard, Table(TweenComponent.AudioKind, to, TweenComponent.PitchKey, 1F));
                t.Same("a missing volume stays the source's", pitchOnly.vec2Values[1], new Vector2(0.5F, 1F));
                t.Same("no error on the way", log.Count(LogType.Error, TweenComponent.AudioSourceMissingMessage), 0);
            }
            return t.Report();
        }

        // A message name that is no string is reported, and the tween removed with its table.
        public static string Messages()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                Hashtable table = Table(TweenComponent.MoveKind, TweenComponent.ToSubKind, TweenComponent.StartMessageKey, 3F);
                TweenComponent tween = objects.Launch(objects.Make("Messaged"), table);
                t.True("the table is registered", TweenComponent.registry.Contains(table));
                tween.DispatchCallback(TweenComponent.StartMessageKey);
                t.Same("a message name that is no string is reported",
                       log.Count(LogType.Error, TweenComponent.MessageNameNotStringMessage), 1);
                t.True("the tween is removed", !tween.enabled);
                t.True("with its table", !TweenComponent.registry.Contains(table));

                log.Clear();
                GameObject alone = objects.Make("Alone");
                TweenComponent unlaunched = (TweenComponent)alone.AddComponent(typeof(TweenComponent));
                t.True("a component attached without a launch removes itself", !unlaunched.enabled);
                t.Same("quietly", log.Total, 0);
            }
            return t.Report();
        }

        static bool SameSlots(Vector3[] actual, Vector3[] expected)
        {
            if (actual == null || actual.Length != expected.Length)
                return false;
            for (int i = 0; i < expected.Length; ++i)
                if (actual[i] != expected[i])
                    return false;
            return true;
        }

        // With ExpoOut the steps that write their end at progress 1 land on it exactly; a look
        // stops 1/1024 short; a value tween hands the exact end to its update message; a shake
        // is back at its start.
        public static string Application()
        {
            Checks t = new Checks();
            Vector3 start = new Vector3(1F, 2F, 3F), end = new Vector3(11F, -8F, 7F);
            string to = TweenComponent.ToSubKind;
            using (TweenObjects objects = new TweenObjects())
            {
                TweenComponent move = SetUp(objects, start, Table(TweenComponent.MoveKind, to, TweenComponent.PositionKey, end));
                move.progress = 0.5F;
                move.applyStep();
                Vector3 half = new Vector3(1F + 10F * (1F - 1F / 32F), 2F - 10F * (1F - 1F / 32F), 3F + 4F * (1F - 1F / 32F));
                t.Near("a move at half way", move.transform.position, half, 1e-5);
                move.progress = 1F;
                move.applyStep();
                t.Same("a move lands on its end", move.transform.position, end);

                GameObject scaled = objects.Make("Scaled");
                TweenComponent scale = SetUp(objects, scaled, Table(TweenComponent.ScaleKind, to, TweenComponent.ScaleKey, end));
                scale.progress = 1F;
                scale.applyStep();
                t.Same("a scale lands on its end", scaled.transform.localScale, end);

                TweenComponent rotate = SetUp(objects, Vector3.zero, Table(TweenComponent.RotateKind, to, TweenComponent.RotationKey,
                                                                           new Vector3(0F, 90F, 0F)));
                rotate.progress = 1F;
                rotate.applyStep();
                t.Near("a rotation lands on its end", rotate.transform.eulerAngles, new Vector3(0F, 90F, 0F), kAngleTolerance);

                GameObject looking = objects.Make("Looking");
                TweenComponent look = SetUp(objects, looking, Table(TweenComponent.LookKind, to, TweenComponent.LookTargetKey,
                                                                    new Vector3(1F, 0F, 0F)));
                look.progress = 1F;
                look.applyStep();
                t.Near("a look stops 1/1024 short", looking.transform.eulerAngles.y, 90F * (1F - 1F / 1024F), kAngleTolerance);

                TweenComponent value = SetUp(objects, Vector3.zero, Table(TweenComponent.ValueKind, TweenComponent.FloatSubKind,
                                                                          TweenComponent.FromKey, 2F, TweenComponent.ToKey, 10F));
                value.progress = 1F;
                value.applyStep();
                t.Same("a value tween's update message gets the exact end", value.argumentTable[TweenComponent.UpdateParameterKey], 10F);

                GameObject shaken = objects.Make("Shaken");
                shaken.transform.position = start;
                TweenComponent shake = SetUp(objects, shaken, Table(TweenComponent.ShakeKind, TweenComponent.PositionSubKind,
                                                                    TweenComponent.AmountKey, new Vector3(3F, 3F, 3F)));
                shake.moveSpace = Space.World;
                shake.progress = 0.5F;
                shake.applyStep();
                Vector3 offset = shaken.transform.position - start;
                t.True("a shake half way is off by at most half the amount",
                       Mathf.Abs(offset.x) <= 1.5F && Mathf.Abs(offset.y) <= 1.5F && Mathf.Abs(offset.z) <= 1.5F && offset != Vector3.zero);
                shake.progress = 1F;
                shake.applyStep();
                t.Same("a shake at the end is back at its start", shaken.transform.position, start);

                // On a rigid body the step puts the transform back and moves the body instead.
                GameObject body = objects.Make("Body");
                body.transform.position = start;
                Rigidbody rigidbody = (Rigidbody)body.AddComponent(typeof(Rigidbody));
                rigidbody.useGravity = false;
                TweenComponent pushed = SetUp(objects, body, Table(TweenComponent.MoveKind, to, TweenComponent.PositionKey, end));
                t.True("a rigid body's tween is physics driven", pushed.physicsDriven);
                pushed.progress = 0.5F;
                pushed.applyStep();
                t.Same("its step leaves the transform", body.transform.position, start);
                t.Near("and moves the body toward the eased point", pushed.stepEnd, half, 1e-5);
            }
            return t.Report();
        }
    }
}
