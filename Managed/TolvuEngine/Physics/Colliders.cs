namespace TolvuEngine
{
    // The collider components. Scripts get them from the engine, not by constructing them.
    public partial class Collider : Component
    {
        public Collider() { }

        public Vector3 ClosestPointOnBounds(Vector3 position) { return INTERNAL_CALL_ClosestPointOnBounds(this, ref position); }

        public Bounds bounds
        {
            get { Bounds value; INTERNAL_get_bounds(out value); return value; }
        }

        private static bool Internal_Raycast(Collider col, Ray ray, out RaycastHit hitInfo, float distance)
        {
            return INTERNAL_CALL_Internal_Raycast(col, ref ray, out hitInfo, distance);
        }

        // A ray against this collider alone.
        public bool Raycast(Ray ray, out RaycastHit hitInfo, float distance) { return Internal_Raycast(this, ray, out hitInfo, distance); }
    }

    public partial class BoxCollider : Collider
    {
        public BoxCollider() { }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }

        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }

        public Vector3 extents
        {
            get { return size * 0.5f; }
            set { size = value * 2.0f; }
        }
    }

    public partial class SphereCollider : Collider
    {
        public SphereCollider() { }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
    }

    public partial class MeshCollider : Collider
    {
        public MeshCollider() { }

        // A second name of sharedMesh.
        public Mesh mesh
        {
            get { return sharedMesh; }
            set { sharedMesh = value; }
        }
    }

    public partial class CapsuleCollider : Collider
    {
        public CapsuleCollider() { }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
    }

    public partial class RaycastCollider : Collider
    {
        public RaycastCollider() { }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
    }
}
