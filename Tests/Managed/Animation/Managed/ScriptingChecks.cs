using System;
using System.Collections.Generic;
using System.Text;
using TolvuEngine;

namespace TolvuAnimationEventTests
{
    // Collects named checks; the text starts with "N passed, N failed", one line per failure
    // follows.
    public sealed class Report
    {
        readonly StringBuilder m_Failures = new StringBuilder();
        int m_Passed;
        int m_Failed;

        public void True(string name, bool holds)
        {
            if (holds)
                m_Passed++;
            else
            {
                m_Failed++;
                m_Failures.Append(name).Append('\n');
            }
        }

        public void Equal(string name, object actual, object expected)
        {
            True(name + ": got " + Text(actual) + ", expected " + Text(expected), Equals(actual, expected));
        }

        // The exception's class and message, exactly.
        public void Throws(string name, Action action, string exceptionClass, string message)
        {
            string got = "nothing";
            try
            {
                action();
            }
            catch (Exception e)
            {
                got = e.GetType().FullName + " '" + e.Message + "'";
            }
            string expected = exceptionClass + " '" + message + "'";
            True(name + ": threw " + got + ", expected " + expected, got == expected);
        }

        static string Text(object value)
        {
            if (value == null)
                return "null";
            if (value is float)
                return ((float)value).ToString("R");
            return value.ToString();
        }

        public override string ToString()
        {
            return m_Passed + " passed, " + m_Failed + " failed\n" + m_Failures;
        }
    }

    // A behaviour class the script manager has no script for.
    public class Scriptless : MonoBehaviour
    {
        public float speed;
    }

    // A handler taking the event itself: it reports what the event says and that none of its
    // setters may change it, and keeps it for a read after the call.
    public class EventProbe : MonoBehaviour
    {
        public static AnimationEvent kept;
        public static List<string> log = new List<string>();

        void OnProbe(AnimationEvent e)
        {
            kept = e;
            log.Add("probe " + e.animationState.name + " " + e.stringParameter + " " + e.intParameter);
            const string refusal = "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";
            Action[] setters = {
                () => e.time = 1, () => e.functionName = "x", () => e.stringParameter = "x", () => e.data = "x",
                () => e.floatParameter = 1, () => e.intParameter = 1,
                () => e.messageOptions = SendMessageOptions.DontRequireReceiver, () => e.objectReferenceParameter = null
            };
            foreach (Action set in setters)
            {
                try
                {
                    set();
                    log.Add("setter allowed");
                }
                catch (TolvuException refused)
                {
                    log.Add(refused.Message == refusal ? "setter refused" : "setter refused with " + refused.Message);
                }
            }
            log.Add("unchanged " + e.functionName + " " + e.data);
        }
    }

    public static class Scripting
    {
        static AnimationState s_KeptState;

        // An event made by a script: every member reads its defaults and takes what is set.
        public static string ScriptEvent(AnimationClip clip)
        {
            Report r = new Report();
            AnimationEvent e = new AnimationEvent();
            r.Equal("time", e.time, 0f);
            r.Equal("functionName", e.functionName, "");
            r.Equal("stringParameter", e.stringParameter, "");
            r.Equal("floatParameter", e.floatParameter, 0f);
            r.Equal("intParameter", e.intParameter, 0);
            r.Equal("messageOptions", e.messageOptions, SendMessageOptions.RequireReceiver);
            r.True("objectReferenceParameter null", e.objectReferenceParameter == null);
            r.True("animationState null", e.animationState == null);
            e.time = 1.5f;
            e.functionName = "Hop";
            e.floatParameter = 2.5f;
            e.intParameter = -7;
            e.messageOptions = SendMessageOptions.DontRequireReceiver;
            e.objectReferenceParameter = clip;
            e.stringParameter = "first";
            r.Equal("data is stringParameter", e.data, "first");
            e.data = "second";
            r.Equal("stringParameter is data", e.stringParameter, "second");
            r.Equal("time set", e.time, 1.5f);
            r.Equal("functionName set", e.functionName, "Hop");
            r.Equal("floatParameter set", e.floatParameter, 2.5f);
            r.Equal("intParameter set", e.intParameter, -7);
            r.Equal("messageOptions set", e.messageOptions, SendMessageOptions.DontRequireReceiver);
            r.True("objectReferenceParameter set", e.objectReferenceParameter == clip);
            r.True("animationState still null", e.animationState == null);
            e.objectReferenceParameter = null;
            r.True("objectReferenceParameter cleared", e.objectReferenceParameter == null);
            return r.ToString();
        }

        // Adds an event for the probe at the time, with a string and an int.
        public static void AddProbeEvent(AnimationClip clip, float time)
        {
            AnimationEvent e = new AnimationEvent();
            e.time = time;
            e.functionName = "OnProbe";
            e.stringParameter = "hello";
            e.intParameter = 3;
            clip.AddEvent(e);
            // The clip keeps its own copy: changing the script's event afterwards changes nothing.
            e.intParameter = 4;
        }

        public static string ProbeLog()
        {
            return string.Join("\n", EventProbe.log.ToArray());
        }

        // The event a handler kept, read after the call.
        public static string KeptEvent()
        {
            Report r = new Report();
            AnimationEvent e = EventProbe.kept;
            r.True("kept", e != null);
            const string scope = "Animation Event is out of scope";
            r.Throws("time", () => { float t = e.time; }, "System.NullReferenceException", scope);
            r.Throws("stringParameter", () => { string s = e.stringParameter; }, "System.NullReferenceException", scope);
            r.Throws("animationState", () => { AnimationState s = e.animationState; }, "System.NullReferenceException", scope);
            r.Throws("set time", () => e.time = 2, "System.NullReferenceException", scope);
            AnimationClip clip = new AnimationClip();
            r.Throws("AddEvent", () => clip.AddEvent(e), "System.NullReferenceException", scope);
            return r.ToString();
        }

        public static string Curves()
        {
            Report r = new Report();
            AnimationCurve c = new AnimationCurve();
            r.Equal("first AddKey", c.AddKey(0, 0), 0);
            r.Equal("second AddKey", c.AddKey(1, 2), 1);
            r.Equal("AddKey at an existing time", c.AddKey(1, 5), -1);
            r.Equal("length after the refused key", c.length, 2);
            r.Equal("value kept", c[1].value, 2f);
            r.Equal("AddKey (key) between", c.AddKey(new Keyframe(0.5f, 1)), 1);
            r.Equal("AddKey (key) at an existing time", c.AddKey(new Keyframe(0.5f, 9)), -1);
            r.Equal("MoveKey gives the new index", c.MoveKey(0, new Keyframe(3, 4)), 2);
            r.Equal("moved key", c[2].time, 3f);

            AnimationCurve s = new AnimationCurve(new Keyframe(0, 1, 0.25f, -0.5f), new Keyframe(2, 3, 4, -8));
            Keyframe[] keys = s.keys;
            r.Equal("keys count", keys.Length, 2);
            r.Equal("inSlope 0", keys[0].inSlope, 0.25f);
            r.Equal("outSlope 0", keys[0].outSlope, -0.5f);
            r.Equal("inSlope 1", keys[1].inSlope, 4f);
            r.Equal("outSlope 1", keys[1].outSlope, -8f);
            r.Equal("reservedMode", keys[1].reservedMode, 0);
            Keyframe k = keys[0];
            k.reservedMode = 5;
            r.Equal("reservedMode after a set", k.reservedMode, 0);

            s.keys = new Keyframe[] { new Keyframe(2, 20), new Keyframe(0, 0), new Keyframe(1, 10) };
            keys = s.keys;
            r.Equal("sorted count", keys.Length, 3);
            r.True("sorted times", keys[0].time == 0 && keys[1].time == 1 && keys[2].time == 2);
            r.True("sorted values", keys[0].value == 0 && keys[1].value == 10 && keys[2].value == 20);
            r.Equal("sorted curve evaluates its middle key", s.Evaluate(1), 10f);

            AnimationCurve linear = AnimationCurve.LinearRamp(1, 2, 3, 6);
            keys = linear.keys;
            r.True("LinearRamp first key", keys[0].time == 1 && keys[0].value == 2 && keys[0].inSlope == 0 && keys[0].outSlope == 2);
            r.True("LinearRamp last key", keys[1].time == 3 && keys[1].value == 6 && keys[1].inSlope == 2 && keys[1].outSlope == 0);
            r.Equal("LinearRamp midway", linear.Evaluate(2), 4f);
            AnimationCurve flat = AnimationCurve.FlatEndedRamp(1, 2, 3, 6);
            keys = flat.keys;
            r.True("FlatEndedRamp first key", keys[0].time == 1 && keys[0].value == 2 && keys[0].inSlope == 0 && keys[0].outSlope == 0);
            r.True("FlatEndedRamp last key", keys[1].time == 3 && keys[1].value == 6 && keys[1].inSlope == 0 && keys[1].outSlope == 0);
            r.Equal("FlatEndedRamp midway", flat.Evaluate(2), 4f);

            flat.preWrapMode = WrapMode.Loop;
            flat.postWrapMode = WrapMode.Once;
            r.Equal("preWrapMode", flat.preWrapMode, WrapMode.Loop);
            r.Equal("postWrapMode Once reads back", flat.postWrapMode, WrapMode.HoldAtEnd);
            r.Equal("repeating before the keys", flat.Evaluate(0), flat.Evaluate(2));

            AnimationCurve smooth = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1), new Keyframe(2, 0));
            smooth.SmoothTangents(0, 0);
            r.Equal("SmoothTangents at the first key", smooth[0].outSlope, 1f);
            smooth.RemoveKey(1);
            r.Equal("RemoveKey", smooth.length, 2);

            int n = smooth.length;
            const string range = "System.IndexOutOfRangeException";
            r.Throws("indexer -1", () => { Keyframe x = smooth[-1]; }, range, "");
            r.Throws("indexer count", () => { Keyframe x = smooth[n]; }, range, "");
            r.Throws("MoveKey -1", () => smooth.MoveKey(-1, new Keyframe(5, 5)), range, "");
            r.Throws("MoveKey count", () => smooth.MoveKey(n, new Keyframe(5, 5)), range, "");
            r.Throws("RemoveKey -1", () => smooth.RemoveKey(-1), range, "");
            r.Throws("RemoveKey count", () => smooth.RemoveKey(n), range, "");
            r.Throws("SmoothTangents -1", () => smooth.SmoothTangents(-1, 0), range, "");
            r.Throws("SmoothTangents count", () => smooth.SmoothTangents(n, 0), range, "");
            r.Equal("nothing changed by the refusals", smooth.length, 2);
            return r.ToString();
        }

        // One managed call of an Animation by name; what it gives, as text.
        public static string Call(Animation a, AnimationClip other, string what)
        {
            switch (what)
            {
            case "CrossFade": a.CrossFade("dance"); return "";
            case "Blend": a.Blend("dance"); return "";
            case "PlayMode1": return a.Play("dance", (PlayMode)1).ToString();
            case "AddClipWhole": a.AddClip(other, "hop"); return (a.GetClip("hop") == other).ToString();
            case "Names":
            {
                List<string> names = new List<string>();
                foreach (AnimationState state in a)
                    names.Add(state.name);
                return string.Join(",", names.ToArray());
            }
            case "Bounds":
            {
                Report r = new Report();
                System.Collections.IEnumerator states = a.GetEnumerator();
                const string bounds = "Animation State out of bounds!";
                r.Throws("before the first", () => { object s = states.Current; }, "TolvuEngine.TolvuException", bounds);
                while (states.MoveNext())
                {
                }
                r.Throws("past the last", () => { object s = states.Current; }, "TolvuEngine.TolvuException", bounds);
                return r.ToString();
            }
            case "NegativeNormalizedSpeed": a["dance"].normalizedSpeed = -1; return "";
            case "NegativeSpeed": a["dance"].speed = -1; return "";
            case "LayerOfDance": a["dance"].layer = 3; return "";
            case "KeepState": s_KeptState = a["dance"]; return (s_KeptState != null).ToString();
            case "SameState": return ((object)a["dance"] == (object)s_KeptState).ToString();
            default: return "unknown call " + what;
            }
        }

        // The state kept by "KeepState", used after its Animation is gone.
        public static string KeptState()
        {
            Report r = new Report();
            AnimationState s = s_KeptState;
            r.True("kept object", (object)s != null);
            r.True("equals null now", s == null);
            r.Throws("time", () => { float t = s.time; }, "System.NullReferenceException", "");
            r.Throws("set weight", () => s.weight = 1, "System.NullReferenceException", "");
            r.Throws("name", () => { string n = s.name; }, "System.NullReferenceException", "");
            return r.ToString();
        }

        public static string SetCurveRefusals(AnimationClip clip)
        {
            Report r = new Report();
            AnimationCurve curve = AnimationCurve.LinearRamp(0, 0, 1, 1);
            r.Throws("null type", () => clip.SetCurve("", null, "m_LocalPosition.x", curve), "System.NullReferenceException", "");
            clip.SetCurve("", typeof(Scriptless), "speed", curve);
            return r.ToString();
        }

        // The calls no case above needs, each with what it reads back.
        public static string Remaining(Animation a, AnimationClip spin, AnimationClip hop)
        {
            Report r = new Report();
            r.Equal("clip length", spin.length, 1f);
            r.Equal("frameRate", spin.frameRate, 60f);
            spin.wrapMode = WrapMode.PingPong;
            r.Equal("clip wrapMode", spin.wrapMode, WrapMode.PingPong);
            spin.EnsureQuaternionContinuity();
            hop.ClearCurves();

            AnimationClip dance = a.clip;
            r.Equal("default clip", dance.name, "dance");
            a.clip = spin;
            r.True("default clip set", a.clip == spin);
            a.clip = dance;
            a.playAutomatically = false;
            r.Equal("playAutomatically", a.playAutomatically, false);
            a.wrapMode = WrapMode.Loop;
            r.Equal("wrapMode", a.wrapMode, WrapMode.Loop);
            a.animateOnlyIfVisible = true;
            r.Equal("animateOnlyIfVisible", a.animateOnlyIfVisible, true);
            a.animateOnlyIfVisible = false;
            a.animatePhysics = true;
            r.Equal("animatePhysics", a.animatePhysics, true);
            r.Equal("clip count", a.GetClipCount(), 2);

            r.True("Play () of the default clip", a.Play());
            r.True("isPlaying", a.isPlaying);
            r.True("IsPlaying (name)", a.IsPlaying("dance") && !a.IsPlaying("hop"));
            a.Stop("dance");
            r.True("Stop (name)", !a.IsPlaying("dance"));
            a.Play("dance");
            a.Stop();
            r.True("Stop ()", !a.isPlaying);
            AnimationState state = a["dance"];
            state.time = 0.5f;
            a.Rewind("dance");
            r.Equal("Rewind (name)", state.time, 0f);
            state.time = 0.5f;
            a.Rewind();
            r.Equal("Rewind ()", state.time, 0f);

            state.enabled = true;
            r.True("enabled", state.enabled);
            state.weight = 0.25f;
            r.Equal("weight", state.weight, 0.25f);
            state.wrapMode = WrapMode.Once;
            r.Equal("state wrapMode", state.wrapMode, WrapMode.Once);
            state.normalizedTime = 0.5f;
            r.Equal("normalizedTime sets the time", state.time, 0.5f);
            r.Equal("normalizedTime", state.normalizedTime, 0.5f);
            r.Equal("length", state.length, 1f);
            state.speed = 2;
            r.Equal("speed", state.speed, 2f);
            r.Equal("normalizedSpeed", state.normalizedSpeed, 2f);
            r.Equal("layer", state.layer, 0);
            state.name = "twirl";
            r.True("renamed", a["twirl"] == state && state.name == "twirl");
            state.name = "dance";
            state.blendMode = AnimationBlendMode.Additive;
            r.Equal("blendMode", state.blendMode, AnimationBlendMode.Additive);
            state.blendMode = AnimationBlendMode.Blend;

            // The state at half its clip, sampled without advancing: x goes 0 to 1 over 1 s with
            // flat ends, so half way is 0.5.
            state.weight = 1;
            a.Sample();
            r.Equal("Sample", a.transform.localPosition.x, 0.5f);
            state.AddMixingTransform(a.transform);
            state.AddMixingTransform(a.transform, false);

            AnimationState queued = a.PlayQueued("hop");
            r.True("PlayQueued", queued != null && queued.clip == hop && !queued.enabled);
            AnimationState atOnce = a.CrossFadeQueued("hop", 0.2f, QueueMode.StartAtOnce);
            r.True("CrossFadeQueued at once", atOnce != null && atOnce.enabled);
            a.SyncLayer(0);
            a.AddClip(spin, "spin");
            a.RemoveClip(spin);
            r.Equal("RemoveClip (clip)", a.GetClipCount(), 2);
            a.RemoveClip("hop");
            r.Equal("RemoveClip (name)", a.GetClipCount(), 1);
            return r.ToString();
        }

        // Curves on the receiver's float and bool fields: 0 to 2 and 0 to 1 over 1 s, straight.
        public static void SetFieldCurves(AnimationClip clip)
        {
            clip.SetCurve("", typeof(EventReceiver), "speed", AnimationCurve.LinearRamp(0, 0, 1, 2));
            clip.SetCurve("", typeof(EventReceiver), "flag", AnimationCurve.LinearRamp(0, 0, 1, 1));
        }

        public static string Fields(EventReceiver receiver)
        {
            return receiver.speed.ToString("R") + " " + receiver.flag;
        }

        public static string SampleFromScript(GameObject gameObject, AnimationClip clip, float time)
        {
            gameObject.SampleAnimation(clip, time);
            return gameObject.transform.localPosition.x.ToString("R");
        }

        public static void SetScriptCurve(AnimationClip clip)
        {
            clip.SetCurve("", typeof(EventReceiver), "speed", AnimationCurve.LinearRamp(0, 0, 1, 2));
        }
    }
}
