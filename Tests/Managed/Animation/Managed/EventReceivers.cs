using System.Collections.Generic;
using TolvuEngine;

namespace TolvuAnimationEventTests
{
    public enum Gait { Walk = 0, Trot = 1, Gallop = 2 }

    // Writes every clip event it hears to one shared log ("<receiver> <handler> <value>").
    public class EventReceiver : MonoBehaviour
    {
        public static List<string> log = new List<string>();
        // Script fields clip curves animate.
        public float speed;
        public bool flag;

        void Note(string text) { log.Add(name + " " + text); }

        void OnNone() { Note("first none"); }
        void OnInt(int value) { Note("int " + value); }
        void OnFloat(float value) { Note("float " + value.ToString("R")); }
        void OnString(string value) { Note("string " + (value == null ? "null" : "'" + value + "'")); }
        void OnEnum(Gait value) { Note("enum " + value); }
        void OnObject(Object value) { Note("object " + (value != null ? value.name : "null")); }
        void OnTwo(int a, float b) { Note("two"); }
        void OnDouble(double value) { Note("double"); }
        void OnEventObject(AnimationEvent value)
        {
            Note("event " + value.functionName + " " + value.intParameter + " of " + value.animationState.name);
        }
        void OnThrow() { Note("throws"); throw new System.InvalidOperationException("the handler failed"); }
    }

    // A second behaviour with some of the same handlers.
    public class SecondReceiver : MonoBehaviour
    {
        void OnNone() { EventReceiver.log.Add(name + " second none"); }
        void OnTwo(int a, float b) { EventReceiver.log.Add(name + " second two"); }
        void OnThrow() { EventReceiver.log.Add(name + " second after throw"); }
    }

    public static class Probes
    {
        public static string Log() { return string.Join("\n", EventReceiver.log.ToArray()); }
        public static void ClearLog()
        {
            EventReceiver.log.Clear();
            EventProbe.log.Clear();
            EventProbe.kept = null;
        }
    }
}
