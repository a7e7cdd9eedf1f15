using System;
using System.Collections;
using TolvuEngine;

namespace TolvuTweenTests
{
    // The public launches: what each form writes into the table it registers, what the "from"
    // forms show at once, the children of colour launches, and the launches refused.
    public static class LaunchCases
    {
        const float kAngleTolerance = 1e-3F;

        static Hashtable Table(params object[] pairs) { return TweenComponent.BuildArgumentTable(pairs); }

        static int TweenCount(GameObject target) { return TweenObjects.TweensOf(target).Length; }

        static string KindAndMode(Hashtable table)
        {
            return table[TweenComponent.KindKey] + "/" + table[TweenComponent.ModeKey];
        }

        public static string Forms()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            {
                Vector3 to = new Vector3(10F, 0F, 0F);
                GameObject moved = objects.Make("Moved");
                TweenComponent.PositionTweenTo(moved, to, 2F);
                Hashtable launched = TweenObjects.Newest;
                t.Same("the short form packs the position", launched[TweenComponent.PositionKey], to);
                t.Same("and the time", launched[TweenComponent.TimeKey], 2F);
                t.Same("a move to", KindAndMode(launched), TweenComponent.MoveKind + "/" + TweenComponent.ToSubKind);
                t.Same("for its object", launched[TweenComponent.TargetObjectKey], moved);
                string id = launched[TweenComponent.IdKey] as string;
                t.True("with an id of 15 characters", id != null && id.Length == 15);
                t.Same("and nothing else", launched.Count, 6);
                t.Same("with a tween component", TweenCount(moved), 1);
                t.True("which loaded that table", ReferenceEquals(TweenObjects.TweensOf(moved)[0].argumentTable, launched) &&
                                                  TweenObjects.TweensOf(moved)[0].tweenId == id);
                t.Same("registered at the front", TweenComponent.registry.Count > 0 ? TweenComponent.registry[0] : null, launched);
                t.True("a move leaves the ease type to the defaults", !launched.Contains(TweenComponent.EaseTypeKey));
                t.Same("which is ExpoOut", TweenObjects.TweensOf(moved)[0].easeType, EaseType.ExpoOut);

                // A transform under the form's key gives its world position, world angles and
                // local scale under all three keys.
                GameObject source = objects.Make("Source");
                source.transform.position = new Vector3(1F, 2F, 3F);
                source.transform.eulerAngles = new Vector3(0F, 90F, 0F);
                source.transform.localScale = new Vector3(2F, 3F, 4F);
                string[] forms = { "PositionTweenTo", "ScaleTweenTo", "RotationTweenTo" };
                string[] keys = { TweenComponent.PositionKey, TweenComponent.ScaleKey, TweenComponent.RotationKey };
                for (int i = 0; i < forms.Length; ++i)
                {
                    Hashtable table = Table(TweenComponent.PositionKey, new Vector3(9F, 9F, 9F), TweenComponent.RotationKey,
                                            new Vector3(9F, 9F, 9F), TweenComponent.ScaleKey, new Vector3(9F, 9F, 9F));
                    table[keys[i]] = source.transform;
                    GameObject target = objects.Make("Target");
                    if (i == 0)
                        TweenComponent.PositionTweenTo(target, table);
                    else if (i == 1)
                        TweenComponent.ScaleTweenTo(target, table);
                    else
                        TweenComponent.RotationTweenTo(target, table);
                    Hashtable result = TweenObjects.Newest;
                    t.Same(forms[i] + " with a transform: its position", result[TweenComponent.PositionKey], new Vector3(1F, 2F, 3F));
                    t.Near(forms[i] + ": its angles", (Vector3)result[TweenComponent.RotationKey], new Vector3(0F, 90F, 0F), kAngleTolerance);
                    t.Same(forms[i] + ": its scale", result[TweenComponent.ScaleKey], new Vector3(2F, 3F, 4F));
                }

                // Default eases: linear for colour, value and audio launches when none is given;
                // a punch always eases by the punch curve, a shake keeps the caller's.
                TweenComponent.ColorTweenTo(objects.Make("Coloured"), Table(TweenComponent.ColorKey, Color.red));
                t.Same("a colour launch eases linearly", TweenObjects.Newest[TweenComponent.EaseTypeKey], EaseType.Linear);
                TweenComponent.ColorTweenTo(objects.Make("Coloured"), Table(TweenComponent.ColorKey, Color.red,
                                                                            TweenComponent.EaseTypeKey, EaseType.BounceOut));
                t.Same("unless the caller chose", TweenObjects.Newest[TweenComponent.EaseTypeKey], EaseType.BounceOut);
                TweenComponent.AudioTweenTo(objects.Make("Heard"), 0.5F, 1F, 1F);
                t.Same("an audio launch eases linearly", TweenObjects.Newest[TweenComponent.EaseTypeKey], EaseType.Linear);
                TweenComponent.PositionPunch(objects.Make("Punched"), Table(TweenComponent.AmountKey, Vector3.one,
                                                                            TweenComponent.EaseTypeKey, EaseType.BackIn));
                t.Same("a punch eases by the punch curve whatever the caller gave",
                       TweenObjects.Newest[TweenComponent.EaseTypeKey], EaseType.Punch);
                TweenComponent.PositionShake(objects.Make("Shaken"), Table(TweenComponent.AmountKey, Vector3.one,
                                                                           TweenComponent.EaseTypeKey, EaseType.BackIn));
                t.Same("a shake keeps the caller's", TweenObjects.Newest[TweenComponent.EaseTypeKey], EaseType.BackIn);

                // Kind and mode are the form's whatever the caller wrote; a play-once launch
                // writes only its kind.
                TweenComponent.PositionTweenBy(objects.Make("By"), Table(TweenComponent.AmountKey, Vector3.one,
                                                                         TweenComponent.KindKey, "other", TweenComponent.ModeKey, "other"));
                t.Same("the caller's kind and mode are replaced", KindAndMode(TweenObjects.Newest),
                       TweenComponent.MoveKind + "/" + TweenComponent.BySubKind);
                TweenComponent.AudioPlay(objects.Make("Played"), Table(TweenComponent.ModeKey, "mine", TweenComponent.KindKey, "other"));
                t.Same("a play-once keeps the caller's mode", KindAndMode(TweenObjects.Newest), TweenComponent.AudioPlayKind + "/mine");
                GameObject played = objects.Make("Played");
                TweenComponent.AudioPlay(played, null, 2.5F);
                t.Same("its short form's float is the delay", TweenObjects.Newest[TweenComponent.DelayKey], 2.5F);
                t.True("not a time", !TweenObjects.Newest.Contains(TweenComponent.TimeKey));
                t.Same("the duration is the default", TweenObjects.TweensOf(played)[0].duration, TweenDefaults.DefaultDuration);

                // The caller's table keeps its keys; only its numbers become floats.
                Hashtable callers = new Hashtable();
                callers["Position"] = to;
                callers["Time"] = 2;
                TweenComponent.PositionTweenTo(objects.Make("Caller"), callers);
                t.Same("the caller's integer became a float in place", callers["Time"], 2F);
                t.True("under the caller's key", !callers.Contains(TweenComponent.TimeKey));
                t.Same("the launch has it in lower case", TweenObjects.Newest[TweenComponent.TimeKey], 2F);

                TweenComponent.ValueTween(objects.Make("Valued"), Table(TweenComponent.UpdateMessageKey, "OnValue",
                                                                       TweenComponent.FromKey, 2, TweenComponent.ToKey, 10));
                t.Same("a value with an integer start runs as a float", KindAndMode(TweenObjects.Newest),
                       TweenComponent.ValueKind + "/" + TweenComponent.FloatSubKind);
                t.Same("eased linearly", TweenObjects.Newest[TweenComponent.EaseTypeKey], EaseType.Linear);
                object[] starts = { new Vector2(1F, 2F), Vector3.one, new Rect(0F, 0F, 1F, 1F), Color.red };
                string[] modes = { TweenComponent.Vector2SubKind, TweenComponent.Vector3SubKind, TweenComponent.RectSubKind,
                                   TweenComponent.ColorSubKind };
                for (int i = 0; i < starts.Length; ++i)
                {
                    TweenComponent.ValueTween(objects.Make("Valued"), Table(TweenComponent.UpdateMessageKey, "OnValue",
                                                                           TweenComponent.FromKey, starts[i], TweenComponent.ToKey, starts[i]));
                    t.Same("a value's mode by its start: " + modes[i], TweenObjects.Newest[TweenComponent.ModeKey], modes[i]);
                }

                GameObject primed = objects.Make("Primed");
                TweenComponent.PrimeTarget(primed);
                t.Same("priming launches a move by", KindAndMode(TweenObjects.Newest), TweenComponent.MoveKind + "/" + TweenComponent.BySubKind);
                t.Same("of nothing", TweenObjects.Newest[TweenComponent.AmountKey], Vector3.zero);
                t.Same("in no time", TweenObjects.Newest[TweenComponent.TimeKey], 0F);

                GameObject looker = objects.Make("Looker");
                GameObject seen = objects.Make("Seen");
                seen.transform.position = new Vector3(0F, 0F, 5F);
                seen.transform.eulerAngles = new Vector3(0F, 30F, 0F);
                TweenComponent.LookTweenTo(looker, Table(TweenComponent.LookTargetKey, seen.transform));
                t.Same("a look at a transform stores its position", TweenObjects.Newest[TweenComponent.PositionKey], new Vector3(0F, 0F, 5F));
                t.Near("and its angles", (Vector3)TweenObjects.Newest[TweenComponent.RotationKey], new Vector3(0F, 30F, 0F), kAngleTolerance);
                t.Same("and keeps the look target", TweenObjects.Newest[TweenComponent.LookTargetKey], seen.transform);
                t.Same("a look", KindAndMode(TweenObjects.Newest), TweenComponent.LookKind + "/" + TweenComponent.ToSubKind);
            }
            return t.Report();
        }

        // Colour launches reach the whole hierarchy, each object with its own table; the copies
        // are marked as coming from a parent. A "from" form shows its colour at once.
        public static string Colours()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                GameObject parent = objects.Make("Parent");
                GameObject first = objects.MakeChild("First", parent);
                GameObject second = objects.MakeChild("Second", parent);
                GameObject grandchild = objects.MakeChild("Grandchild", first);
                int before = TweenComponent.registry.Count;
                TweenComponent.ColorTweenTo(parent, Color.red, 1F);
                t.Same("a colour launch on two children and a grandchild makes four tweens",
                       TweenComponent.registry.Count - before, 4);
                GameObject[] all = { parent, first, second, grandchild };
                foreach (GameObject each in all)
                    t.Same(each.name + " has one tween", TweenCount(each), 1);
                t.Same("the target's table is the newest", TweenObjects.Newest[TweenComponent.TargetObjectKey], parent);
                t.True("and comes from no parent", !TweenObjects.Newest.Contains(TweenComponent.FromParentKey));
                for (int i = 1; i < all.Length; ++i)
                {
                    Hashtable copy = TweenObjects.TweensOf(all[i])[0].argumentTable;
                    t.Same(all[i].name + "'s copy comes from a parent", copy[TweenComponent.FromParentKey], true);
                    t.True(all[i].name + "'s copy is its own", !ReferenceEquals(copy, TweenObjects.Newest));
                }

                GameObject alone = objects.Make("Alone");
                GameObject child = objects.MakeChild("Child", alone);
                TweenComponent.ColorTweenTo(alone, Table(TweenComponent.ColorKey, Color.red, TweenComponent.IncludeChildrenKey, false));
                t.Same("without the children only the target", TweenCount(alone), 1);
                t.Same("its child has none", TweenCount(child), 0);

                GameObject plain = objects.Make("Plain");
                TweenComponent.ColorTweenFrom(plain, Color.blue, 1F);
                t.Same("a colour from on an object without colour stores (0, 0, 0, 0)",
                       TweenObjects.Newest[TweenComponent.ColorKey], new Color(0F, 0F, 0F, 0F));
                t.Same("as a colour to", KindAndMode(TweenObjects.Newest), TweenComponent.ColorKind + "/" + TweenComponent.ToSubKind);

                TweenComponent.AlphaTweenFrom(objects.Make("Faded"), Table(TweenComponent.AmountKey, 0.3F, TweenComponent.AlphaKey, 0.6F));
                t.True("an alpha from shows the amount and removes it", !TweenObjects.Newest.Contains(TweenComponent.AmountKey));
                t.Same("and keeps the alpha", TweenObjects.Newest[TweenComponent.AlphaKey], 0.6F);
                TweenComponent.AlphaTweenTo(objects.Make("Faded"), 0.25F, 2F);
                t.Same("an alpha to is a colour to", KindAndMode(TweenObjects.Newest), TweenComponent.ColorKind + "/" + TweenComponent.ToSubKind);
                t.Same("with the alpha", TweenObjects.Newest[TweenComponent.AlphaKey], 0.25F);

                // A "from" form on a light shows the colour at once and runs back to the light's.
                GameObject lit = objects.Make("Lit");
                Light lamp = (Light)lit.AddComponent(typeof(Light));
                lamp.color = new Color(1F, 0.5F, 0.25F, 1F);
                TweenComponent.ColorTweenFrom(lit, Color.blue, 1F);
                t.Same("a colour from shows its colour on a light at once", lamp.color, Color.blue);
                t.Same("and runs back to the light's own", TweenObjects.Newest[TweenComponent.ColorKey],
                       new Color(1F, 0.5F, 0.25F, 1F));
            }
            return t.Report();
        }

        // The "from" forms put the object where the table says at once and run back.
        public static string FromForms()
        {
            Checks t = new Checks();
            Vector3 a = new Vector3(0F, 0F, 0F), b = new Vector3(1F, 2F, 0F), c = new Vector3(3F, 2F, 1F);
            Vector3 p = new Vector3(-2F, 1F, 5F);
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                GameObject moved = objects.Make("Moved");
                moved.transform.position = new Vector3(1F, 1F, 1F);
                TweenComponent.PositionTweenFrom(moved, new Vector3(5F, 0F, 0F), 1F);
                t.Same("a position from shows its position at once", moved.transform.position, new Vector3(5F, 0F, 0F));
                t.Same("and runs back to where it stood", TweenObjects.Newest[TweenComponent.PositionKey], new Vector3(1F, 1F, 1F));
                t.Same("as a move to", KindAndMode(TweenObjects.Newest), TweenComponent.MoveKind + "/" + TweenComponent.ToSubKind);

                GameObject single = objects.Make("Single");
                single.transform.position = new Vector3(1F, 1F, 1F);
                TweenComponent.PositionTweenFrom(single, Table(TweenComponent.XKey, 4F));
                t.Same("a component key replaces one component", single.transform.position, new Vector3(4F, 1F, 1F));

                GameObject holder = objects.Make("Holder");
                holder.transform.position = new Vector3(10F, 0F, 0F);
                GameObject inner = objects.MakeChild("Inner", holder);
                inner.transform.localPosition = new Vector3(1F, 0F, 0F);
                TweenComponent.PositionTweenFrom(inner, Table(TweenComponent.PositionKey, new Vector3(2F, 0F, 0F), TweenComponent.LocalSpaceKey, true));
                t.Same("in local space the local position", inner.transform.localPosition, new Vector3(2F, 0F, 0F));
                t.Same("and the local position found", TweenObjects.Newest[TweenComponent.PositionKey], new Vector3(1F, 0F, 0F));

                // Paths: one ending where the object stands is kept as a copy; any other gains
                // the object's position as its last point; the object starts on the first.
                GameObject onPath = objects.Make("OnPath");
                onPath.transform.position = c;
                Vector3[] path = { a, b, c };
                TweenComponent.PositionTweenFrom(onPath, Table(TweenComponent.PathKey, path));
                Vector3[] kept = (Vector3[])TweenObjects.Newest[TweenComponent.PathKey];
                t.True("a path ending at the object is kept as it is", SamePoints(kept, path));
                t.True("as a copy", !ReferenceEquals(kept, path));
                t.Same("the object starts on its first point", onPath.transform.position, a);

                GameObject offPath = objects.Make("OffPath");
                offPath.transform.position = p;
                TweenComponent.PositionTweenFrom(offPath, Table(TweenComponent.PathKey, path));
                t.True("another path gains the object's position",
                       SamePoints((Vector3[])TweenObjects.Newest[TweenComponent.PathKey], new Vector3[] { a, b, c, p }));
                t.Same("and the object starts on its first point", offPath.transform.position, a);
                t.True("the caller's path is unchanged", SamePoints(path, new Vector3[] { a, b, c }));

                GameObject marks = objects.Make("Marks");
                GameObject markA = objects.Make("A"), markB = objects.Make("B");
                markA.transform.position = a;
                markB.transform.position = b;
                marks.transform.position = p;
                TweenComponent.PositionTweenFrom(marks, Table(TweenComponent.PathKey, new Transform[] { markA.transform, markB.transform }));
                t.True("a path of transforms takes their positions",
                       SamePoints((Vector3[])TweenObjects.Newest[TweenComponent.PathKey], new Vector3[] { a, b, p }));

                GameObject scaled = objects.Make("Scaled");
                TweenComponent.ScaleTweenFrom(scaled, new Vector3(3F, 3F, 3F), 1F);
                t.Same("a scale from shows its scale at once", scaled.transform.localScale, new Vector3(3F, 3F, 3F));
                t.Same("and runs back", TweenObjects.Newest[TweenComponent.ScaleKey], Vector3.one);
                t.Same("as a scale to", KindAndMode(TweenObjects.Newest), TweenComponent.ScaleKind + "/" + TweenComponent.ToSubKind);

                GameObject turned = objects.Make("Turned");
                TweenComponent.RotationTweenFrom(turned, new Vector3(0F, 45F, 0F), 1F);
                t.Near("a rotation from shows its angles at once", turned.transform.eulerAngles, new Vector3(0F, 45F, 0F), kAngleTolerance);
                t.Near("and runs back", (Vector3)TweenObjects.Newest[TweenComponent.RotationKey], Vector3.zero, kAngleTolerance);

                // Facing (5, 5, 5) from the origin is a yaw of 45 degrees; about y only, the
                // pitch stays the object's own.
                GameObject looker = objects.Make("Looker");
                looker.transform.eulerAngles = new Vector3(10F, 0F, 0F);
                TweenComponent.LookTweenFrom(looker, Table(TweenComponent.LookTargetKey, new Vector3(5F, 5F, 5F),
                                                           TweenComponent.AxisKey, TweenComponent.YKey));
                t.Near("a look from about y turns only y at once", looker.transform.eulerAngles, new Vector3(10F, 45F, 0F), kAngleTolerance);
                t.Near("and turns back to the angles it had", (Vector3)TweenObjects.Newest[TweenComponent.RotationKey],
                       new Vector3(10F, 0F, 0F), kAngleTolerance);
                t.Same("as a rotation to", KindAndMode(TweenObjects.Newest), TweenComponent.RotateKind + "/" + TweenComponent.ToSubKind);

                GameObject blind = objects.Make("Blind");
                log.Clear();
                TweenComponent.LookTweenFrom(blind, Table(TweenComponent.TimeKey, 1F));
                t.Same("a look from without a target is reported", log.Count(LogType.Error, TweenComponent.LookTargetMissingMessage), 1);
                t.Same("and launches nothing", TweenCount(blind), 0);
            }
            return t.Report();
        }

        static bool SamePoints(Vector3[] actual, Vector3[] expected)
        {
            if (actual == null || actual.Length != expected.Length)
                return false;
            for (int i = 0; i < expected.Length; ++i)
                if (actual[i] != expected[i])
                    return false;
            return true;
        }

        // Refused launches log their message and launch nothing; a wrong-typed value ends the
        // call with the runtime's invalid cast, what was done staying done.
        public static string Refusals()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                object[][] incomplete = {
                    new object[] { TweenComponent.FromKey, 1F, TweenComponent.ToKey, 2F },
                    new object[] { TweenComponent.UpdateMessageKey, "OnValue", TweenComponent.ToKey, 2F },
                    new object[] { TweenComponent.UpdateMessageKey, "OnValue", TweenComponent.FromKey, 1F },
                };
                for (int i = 0; i < incomplete.Length; ++i)
                {
                    GameObject target = objects.Make("Valued");
                    log.Clear();
                    TweenComponent.ValueTween(target, Table(incomplete[i]));
                    t.Same("a value tween without one of its three keys (" + i + ")",
                           log.Count(LogType.Error, TweenComponent.ValueArgumentsMissingMessage), 1);
                    t.Same("launches nothing (" + i + ")", TweenCount(target), 0);
                }
                GameObject worded = objects.Make("Worded");
                log.Clear();
                TweenComponent.ValueTween(worded, Table(TweenComponent.UpdateMessageKey, "OnValue", TweenComponent.FromKey, "a",
                                                        TweenComponent.ToKey, "b"));
                t.Same("a value tween of another type", log.Count(LogType.Error, TweenComponent.ValueTypeUnsupportedMessage), 1);
                t.Same("launches nothing", TweenCount(worded), 0);

                GameObject silent = objects.Make("Silent");
                log.Clear();
                TweenComponent.AudioTweenFrom(silent, 0.5F, 2F, 1F);
                t.Same("an audio from without a source", log.Count(LogType.Error, TweenComponent.AudioFromSourceMissingMessage), 1);
                t.Same("launches nothing", TweenCount(silent), 0);

                GameObject parent = objects.Make("Parent");
                objects.MakeChild("Child", parent);
                t.Throws<InvalidCastException>("a children flag that is no bool",
                                               delegate { TweenComponent.ColorTweenTo(parent, Table(TweenComponent.IncludeChildrenKey, "no")); });
                t.Same("launches nothing", TweenCount(parent), 0);

                GameObject placed = objects.Make("Placed");
                placed.transform.position = Vector3.one;
                t.Throws<InvalidCastException>("a local flag that is no bool", delegate {
                    TweenComponent.PositionTweenFrom(placed, Table(TweenComponent.PositionKey, Vector3.zero, TweenComponent.LocalSpaceKey, 1F));
                });
                t.Same("leaves the object", placed.transform.position, Vector3.one);

                GameObject looker = objects.Make("Looker");
                t.Throws<InvalidCastException>("an axis that is no string", delegate {
                    TweenComponent.LookTweenFrom(looker, Table(TweenComponent.LookTargetKey, new Vector3(5F, 0F, 0F), TweenComponent.AxisKey, 1F));
                });
                t.Near("after the turn it has made", looker.transform.eulerAngles, new Vector3(0F, 90F, 0F), kAngleTolerance);
                t.Same("and launches nothing", TweenCount(looker), 0);

                GameObject pathed = objects.Make("Pathed");
                t.Throws<InvalidCastException>("a path of something else", delegate {
                    TweenComponent.PositionTweenFrom(pathed, Table(TweenComponent.PathKey, new float[] { 1F }));
                });
                t.Same("launches nothing", TweenCount(pathed), 0);
            }
            return t.Report();
        }

        // The overlay: made once until destroyed; without it the overlay operations do nothing
        // and the fades are reported.
        public static string ScreenFade()
        {
            Checks t = new Checks();
            using (TweenObjects objects = new TweenObjects())
            using (LogRecorder log = new LogRecorder())
            {
                TweenComponent.screenFadeOverlay = null;
                t.DoesNotThrow("without an overlay its operations do nothing", delegate {
                    TweenComponent.ScreenFadeSetDepth(3);
                    TweenComponent.ScreenFadeSwapTexture(null);
                    TweenComponent.ScreenFadeDestroy();
                });
                t.Same("and say nothing", log.Total, 0);
                TweenComponent.ScreenFadeTo(1F, 1F);
                TweenComponent.ScreenFadeFrom(1F, 1F);
                TweenComponent.ScreenFadeTo(Table(TweenComponent.AmountKey, 1F));
                TweenComponent.ScreenFadeFrom(Table(TweenComponent.AmountKey, 1F));
                t.Same("the fades are reported", log.Count(LogType.Error, TweenComponent.ScreenFadeMissingMessage), 4);

                Texture2D texture = new Texture2D(4, 4);
                GameObject overlay = TweenComponent.ScreenFadeCreate(texture, 7);
                t.True("the overlay is made", overlay != null);
                t.Same("and held", TweenComponent.screenFadeOverlay, overlay);
                t.Same("named", overlay.name, TweenComponent.ScreenFadeObjectName);
                t.Same("centred at its depth", overlay.transform.position, new Vector3(0.5F, 0.5F, 7F));
                t.True("with a screen-space texture", overlay.guiTexture != null);
                t.True("a second is not made", TweenComponent.ScreenFadeCreate(texture, 9) == null);
                t.Same("and the first keeps its depth", overlay.transform.position, new Vector3(0.5F, 0.5F, 7F));
                TweenComponent.ScreenFadeSetDepth(3);
                t.Same("a new depth keeps x and y", overlay.transform.position, new Vector3(0.5F, 0.5F, 3F));

                TweenComponent.ScreenFadeTo(1F, 2F);
                Hashtable fade = TweenObjects.Newest;
                t.Same("a fade to is a colour tween of the overlay", fade[TweenComponent.TargetObjectKey], overlay);
                t.Same("to the amount as alpha", fade[TweenComponent.AmountKey], 1F);
                t.Same("linearly", fade[TweenComponent.EaseTypeKey], EaseType.Linear);
                t.Same("over the time", fade[TweenComponent.TimeKey], 2F);

                // Destruction takes effect at the end of the frame; until then there is an overlay.
                TweenComponent.ScreenFadeDestroy();
                t.True("until the destruction takes effect no new overlay", TweenComponent.ScreenFadeCreate(texture) == null);
                TolvuEngine.Object.DestroyImmediate(overlay);
                GameObject again = TweenComponent.ScreenFadeCreate(texture);
                t.True("afterwards a new overlay is made", again != null && !ReferenceEquals(again, overlay));
                t.Same("at the default depth", again.transform.position.z, (float)TweenDefaults.DefaultScreenFadeDepth);
                TolvuEngine.Object.DestroyImmediate(again);
                TweenComponent.screenFadeOverlay = null;

                // Without a texture the overlay gets a black one the size of the screen, tinted
                // grey at alpha 0; a swap changes only the texture.
                log.Clear();
                GameObject plain = TweenComponent.ScreenFadeCreate();
                t.True("the overlay is made without a texture given", plain != null);
                t.Same("at the default depth", plain.transform.position, new Vector3(0.5F, 0.5F, (float)TweenDefaults.DefaultScreenFadeDepth));
                Texture2D black = (Texture2D)plain.guiTexture.texture;
                t.True("its texture is a screen texture", black != null && black.width == Screen.width);
                t.Same("of black", black.GetPixel(0, 0), Color.black);
                t.Same("tinted grey, invisible", plain.guiTexture.color, new Color(0.5F, 0.5F, 0.5F, 0F));
                t.Same("and logs nothing", log.Total, 0);
                TweenComponent.ScreenFadeSwapTexture(texture);
                t.True("a swap gives it the new texture", plain.guiTexture.texture == texture);
                t.Same("and keeps its tint", plain.guiTexture.color, new Color(0.5F, 0.5F, 0.5F, 0F));
                t.True("and a second is not made", TweenComponent.ScreenFadeCreate() == null);
                t.True("which leaves the texture", plain.guiTexture.texture == texture);
                TolvuEngine.Object.DestroyImmediate(black);
                TolvuEngine.Object.DestroyImmediate(plain);
                TweenComponent.screenFadeOverlay = null;

                Texture2D screen = TweenComponent.MakeScreenTexture(Color.red);
                t.Same("a screen texture is as wide as the screen", screen.width, Screen.width);
                t.Same("and as high", screen.height, Screen.height);
                t.Same("in 32-bit ARGB", screen.format, TextureFormat.ARGB32);
                t.Same("without mip maps", screen.mipmapCount, 1);
                t.Same("every pixel the colour", screen.GetPixel(screen.width - 1, screen.height - 1), Color.red);
                TolvuEngine.Object.DestroyImmediate(screen);
                TolvuEngine.Object.DestroyImmediate(texture);
            }
            return t.Report();
        }
    }
}
