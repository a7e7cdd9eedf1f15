using System.Collections;

namespace TolvuEngine
{
    // One contact of a collision, seen from the object that receives the message.
    public struct ContactPoint
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Collider m_ThisCollider;
        internal Collider m_OtherCollider;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Collider thisCollider { get { return m_ThisCollider; } }
        public Collider otherCollider { get { return m_OtherCollider; } }
    }

    // What a collision handler receives: the other side's body and collider, the other's
    // velocity less the receiver's, and the contacts. The engine fills the fields.
    public class Collision : IEnumerable
    {
        internal Vector3 m_RelativeVelocity;
        internal Rigidbody m_Rigidbody;
        internal Collider m_Collider;
        internal ContactPoint[] m_Contacts;

        public Collision() { }

        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }
        public ContactPoint[] contacts { get { return m_Contacts; } }

        public Transform transform { get { return rigidbody != null ? rigidbody.transform : collider.transform; } }
        public GameObject gameObject { get { return rigidbody != null ? rigidbody.gameObject : collider.gameObject; } }
        public Component other { get { return rigidbody != null ? (Component)rigidbody : collider; } }

        public IEnumerator GetEnumerator() { return contacts.GetEnumerator(); }

        // Older scripts read these.
        public Vector3 impulseSum { get { return relativeVelocity; } }
        public Vector3 frictionSum { get { return new Vector3(0, 0, 0); } }
    }
}
