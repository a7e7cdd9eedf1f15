using System;
using System.Runtime.InteropServices;

namespace TolvuEngine
{
    // What a controller's move touched: the bits of Move's answer and of collisionFlags.
    [Flags]
    public enum CollisionFlags
    {
        None = 0,
        Sides = 1,
        Above = 2,
        Below = 4
    }

    public partial class CharacterController : Collider
    {
        public CharacterController() { }

        // Grounded after the move.
        public bool SimpleMove(Vector3 speed) { return INTERNAL_CALL_SimpleMove(this, ref speed); }

        // "OnControllerColliderHit" reaches the object's scripts before this returns.
        public CollisionFlags Move(Vector3 motion) { return INTERNAL_CALL_Move(this, ref motion); }

        public Vector3 velocity
        {
            get { Vector3 value = new Vector3(); INTERNAL_get_velocity(out value); return value; }
        }

        // Setting it makes the kit controller again.
        public Vector3 center
        {
            get { Vector3 value = new Vector3(); INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
    }

    // One obstacle a move touched. The engine writes the fields of objects it makes without
    // the constructor, so their order and types are fixed.
    [StructLayout(LayoutKind.Sequential)]
    public class ControllerColliderHit
    {
        private CharacterController m_Controller;
        private Collider m_Collider;
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private Vector3 m_MoveDirection;
        private float m_MoveLength;
        private bool m_Push;

        public ControllerColliderHit() { }

        public CharacterController controller { get { return m_Controller; } }
        public Collider collider { get { return m_Collider; } }
        public Rigidbody rigidbody { get { return m_Collider.attachedRigidbody; } }
        public GameObject gameObject { get { return m_Collider.gameObject; } }
        public Transform transform { get { return m_Collider.transform; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }
        // The engine never reads it.
        public bool push { get { return m_Push; } set { m_Push = value; } }
    }
}
