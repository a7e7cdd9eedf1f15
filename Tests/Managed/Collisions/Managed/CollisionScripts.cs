using System.Collections.Generic;
using TolvuEngine;

namespace TolvuCollisionTests
{
    // Writes every physics message it hears to one shared log ("<receiver> <message> <other>")
    // and keeps the last collision of each kind.
    public class CollisionRecorder : MonoBehaviour
    {
        public static List<string> log = new List<string>();
        public Collision lastEnter, lastStay, lastExit;

        static string NameOf(Object o) { return o != null ? o.name : "null"; }
        void Note(string message, Object other) { log.Add(name + " " + message + " " + NameOf(other)); }

        void Note(string message, Collision c)
        {
            if (c == null)
                log.Add(name + " " + message + " without a collision");
            else
                Note(message, c.collider);
        }

        void OnCollisionEnter(Collision c) { lastEnter = c; Note("OnCollisionEnter", c); }
        void OnCollisionStay(Collision c) { lastStay = c; Note("OnCollisionStay", c); }
        void OnCollisionExit(Collision c) { lastExit = c; Note("OnCollisionExit", c); }
        void OnTriggerEnter(Collider other) { Note("OnTriggerEnter", other); }
        void OnTriggerStay(Collider other) { Note("OnTriggerStay", other); }
        void OnTriggerExit(Collider other) { Note("OnTriggerExit", other); }
    }

    // Destroys what it collides with from inside the handler.
    public class CollisionDestroyer : MonoBehaviour
    {
        void OnCollisionEnter(Collision c)
        {
            GameObject other = c.gameObject;
            CollisionRecorder.log.Add(name + " destroys " + other.name);
            Destroy(other);
            // Destruction waits: the object is still there for the rest of the handler.
            CollisionRecorder.log.Add(name + " still sees " + (other != null ? other.name : "nothing"));
        }
    }

    public static class Probes
    {
        public static string Log() { return string.Join("\n", CollisionRecorder.log.ToArray()); }
        public static void ClearLog() { CollisionRecorder.log.Clear(); }

        public static Collision LastEnter(CollisionRecorder r) { return r.lastEnter; }
        public static Collision LastStay(CollisionRecorder r) { return r.lastStay; }
        public static bool Same(Collision a, Collision b) { return ReferenceEquals(a, b); }

        public static Vector3 RelativeVelocity(Collision c) { return c.relativeVelocity; }
        public static Rigidbody Body(Collision c) { return c.rigidbody; }
        public static Collider ColliderOf(Collision c) { return c.collider; }
        public static Transform TransformOf(Collision c) { return c.transform; }
        public static GameObject GameObjectOf(Collision c) { return c.gameObject; }
        public static Component Other(Collision c) { return c.other; }
        public static Vector3 ImpulseSum(Collision c) { return c.impulseSum; }
        public static Vector3 FrictionSum(Collision c) { return c.frictionSum; }

        public static int ContactCount(Collision c) { return c.contacts.Length; }
        public static Vector3 ContactPointAt(Collision c, int i) { return c.contacts[i].point; }
        public static Vector3 ContactNormalAt(Collision c, int i) { return c.contacts[i].normal; }
        public static Collider ThisColliderAt(Collision c, int i) { return c.contacts[i].thisCollider; }
        public static Collider OtherColliderAt(Collision c, int i) { return c.contacts[i].otherCollider; }

        // Iterating the collision gives its contacts array, element by element.
        public static bool EnumeratesContactsInOrder(Collision c)
        {
            int i = 0;
            foreach (ContactPoint p in c)
            {
                if (i >= c.contacts.Length || p.point != c.contacts[i].point || p.thisCollider != c.contacts[i].thisCollider)
                    return false;
                ++i;
            }
            return i == c.contacts.Length;
        }
    }
}
