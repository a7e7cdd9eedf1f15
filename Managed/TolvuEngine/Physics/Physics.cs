using System;

namespace TolvuEngine
{
    // The physics settings and the queries of the main scene.
    public partial class Physics
    {
        private const float kInfinity = Single.PositiveInfinity;
        // Every layer but 2 (the layer that ignores raycasts).
        private const int kDefaultRaycastLayers = -5;
        private const int kAllLayers = -1;

        public Physics() { }

        public static Vector3 gravity
        {
            get { Vector3 value; INTERNAL_get_gravity(out value); return value; }
            set { INTERNAL_set_gravity(ref value); }
        }

        public static float legacyBounceThreshold
        {
            get { return bounceThreshold; }
            set { bounceThreshold = value; }
        }

        private static bool Internal_Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance, int layermask)
        {
            return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, distance, layermask);
        }

        private static bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo, float distance, int layermask)
        {
            return INTERNAL_CALL_Internal_CapsuleCast(ref point1, ref point2, radius, ref direction, out hitInfo, distance, layermask);
        }

        private static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float distance, int layermask)
        {
            return INTERNAL_CALL_Internal_RaycastTest(ref origin, ref direction, distance, layermask);
        }

        // Raycast
        public static bool Raycast(Vector3 origin, Vector3 direction, float distance, int layerMask) { return Internal_RaycastTest(origin, direction, distance, layerMask); }
        public static bool Raycast(Vector3 origin, Vector3 direction, float distance) { return Raycast(origin, direction, distance, kDefaultRaycastLayers); }
        public static bool Raycast(Vector3 origin, Vector3 direction) { return Raycast(origin, direction, kInfinity, kDefaultRaycastLayers); }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask) { return Internal_Raycast(origin, direction, out hitInfo, distance, layerMask); }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance) { return Raycast(origin, direction, out hitInfo, distance, kDefaultRaycastLayers); }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo) { return Raycast(origin, direction, out hitInfo, kInfinity, kDefaultRaycastLayers); }
        public static bool Raycast(Ray ray, float distance, int layerMask) { return Raycast(ray.origin, ray.direction, distance, layerMask); }
        public static bool Raycast(Ray ray, float distance) { return Raycast(ray, distance, kDefaultRaycastLayers); }
        public static bool Raycast(Ray ray) { return Raycast(ray, kInfinity, kDefaultRaycastLayers); }
        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance, int layerMask) { return Raycast(ray.origin, ray.direction, out hitInfo, distance, layerMask); }
        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance) { return Raycast(ray, out hitInfo, distance, kDefaultRaycastLayers); }
        public static bool Raycast(Ray ray, out RaycastHit hitInfo) { return Raycast(ray, out hitInfo, kInfinity, kDefaultRaycastLayers); }

        // RaycastAll
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance, int layermask) { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layermask); }
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance) { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, kDefaultRaycastLayers); }
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction) { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, kInfinity, kDefaultRaycastLayers); }
        public static RaycastHit[] RaycastAll(Ray ray, float distance, int layerMask) { return RaycastAll(ray.origin, ray.direction, distance, layerMask); }
        public static RaycastHit[] RaycastAll(Ray ray, float distance) { return RaycastAll(ray, distance, kDefaultRaycastLayers); }
        public static RaycastHit[] RaycastAll(Ray ray) { return RaycastAll(ray, kInfinity, kDefaultRaycastLayers); }

        // Linecast
        public static bool Linecast(Vector3 start, Vector3 end, int layerMask)
        {
            Vector3 direction = end - start;
            return Raycast(start, direction, direction.magnitude, layerMask);
        }
        public static bool Linecast(Vector3 start, Vector3 end) { return Linecast(start, end, kDefaultRaycastLayers); }
        public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo, int layerMask)
        {
            Vector3 direction = end - start;
            return Raycast(start, direction, out hitInfo, direction.magnitude, layerMask);
        }
        public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo) { return Linecast(start, end, out hitInfo, kDefaultRaycastLayers); }

        // OverlapSphere
        public static Collider[] OverlapSphere(Vector3 position, float radius, int layerMask) { return INTERNAL_CALL_OverlapSphere(ref position, radius, layerMask); }
        public static Collider[] OverlapSphere(Vector3 position, float radius) { return OverlapSphere(position, radius, kAllLayers); }

        // CapsuleCast
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance, int layerMask)
        {
            RaycastHit scratch;
            return Internal_CapsuleCast(point1, point2, radius, direction, out scratch, distance, layerMask);
        }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance) { return CapsuleCast(point1, point2, radius, direction, distance, kDefaultRaycastLayers); }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction) { return CapsuleCast(point1, point2, radius, direction, kInfinity, kDefaultRaycastLayers); }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask) { return Internal_CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, layerMask); }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo, float distance) { return CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, kDefaultRaycastLayers); }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo) { return CapsuleCast(point1, point2, radius, direction, out hitInfo, kInfinity, kDefaultRaycastLayers); }

        // SphereCast
        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask) { return Internal_CapsuleCast(origin, origin, radius, direction, out hitInfo, distance, layerMask); }
        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo, float distance) { return SphereCast(origin, radius, direction, out hitInfo, distance, kDefaultRaycastLayers); }
        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo) { return SphereCast(origin, radius, direction, out hitInfo, kInfinity, kDefaultRaycastLayers); }
        public static bool SphereCast(Ray ray, float radius, float distance, int layerMask)
        {
            RaycastHit scratch;
            return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out scratch, distance, layerMask);
        }
        public static bool SphereCast(Ray ray, float radius, float distance) { return SphereCast(ray, radius, distance, kDefaultRaycastLayers); }
        public static bool SphereCast(Ray ray, float radius) { return SphereCast(ray, radius, kInfinity, kDefaultRaycastLayers); }
        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance, int layerMask) { return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hitInfo, distance, layerMask); }
        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance) { return SphereCast(ray, radius, out hitInfo, distance, kDefaultRaycastLayers); }
        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo) { return SphereCast(ray, radius, out hitInfo, kInfinity, kDefaultRaycastLayers); }

        // CapsuleCastAll and SphereCastAll
        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance, int layermask) { return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, distance, layermask); }
        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance) { return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, distance, kDefaultRaycastLayers); }
        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction) { return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, kInfinity, kDefaultRaycastLayers); }
        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance, int layerMask) { return CapsuleCastAll(origin, origin, radius, direction, distance, layerMask); }
        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance) { return SphereCastAll(origin, radius, direction, distance, kDefaultRaycastLayers); }
        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction) { return SphereCastAll(origin, radius, direction, kInfinity, kDefaultRaycastLayers); }
        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance, int layerMask) { return CapsuleCastAll(ray.origin, ray.origin, radius, ray.direction, distance, layerMask); }
        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance) { return SphereCastAll(ray, radius, distance, kDefaultRaycastLayers); }
        public static RaycastHit[] SphereCastAll(Ray ray, float radius) { return SphereCastAll(ray, radius, kInfinity, kDefaultRaycastLayers); }

        // CheckSphere and CheckCapsule
        public static bool CheckSphere(Vector3 position, float radius, int layerMask) { return INTERNAL_CALL_CheckSphere(ref position, radius, layerMask); }
        public static bool CheckSphere(Vector3 position, float radius) { return CheckSphere(position, radius, kDefaultRaycastLayers); }
        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layermask) { return INTERNAL_CALL_CheckCapsule(ref start, ref end, radius, layermask); }
        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius) { return CheckCapsule(start, end, radius, kDefaultRaycastLayers); }

        public static void IgnoreCollision(Collider collider1, Collider collider2) { IgnoreCollision(collider1, collider2, true); }
        public static void IgnoreLayerCollision(int layer1, int layer2) { IgnoreLayerCollision(layer1, layer2, true); }
    }

    // One hit of a physics query; laid out as the engine's record.
    public partial struct RaycastHit
    {
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private int m_FaceID;
        private float m_Distance;
        private Vector2 m_UV;
        private Collider m_Collider;

        public Vector3 point { get { return m_Point; } set { m_Point = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        // (1 - u - v, u, v); setting it keeps x and y as (u, v).
        public Vector3 barycentricCoordinate
        {
            get { return new Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); }
            set { m_UV = new Vector2(value.x, value.y); }
        }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int triangleIndex { get { return m_FaceID; } }

        private static Vector2 CalculateRaycastTexCoord(Collider col, Vector2 uv, Vector3 point, int face, int index)
        {
            Vector2 output;
            INTERNAL_CALL_CalculateRaycastTexCoord(out output, col, ref uv, ref point, face, index);
            return output;
        }

        public Vector2 textureCoord { get { return CalculateRaycastTexCoord(collider, m_UV, m_Point, m_FaceID, 0); } }
        public Vector2 textureCoord2 { get { return CalculateRaycastTexCoord(collider, m_UV, m_Point, m_FaceID, 1); } }
        public Vector2 secondaryTextureCoord { get { return textureCoord2; } }
        // Renderers have no lightmap tiling yet: the second set as it is.
        public Vector2 lightmapCoord { get { return textureCoord2; } }
        public Collider collider { get { return m_Collider; } }
        public Rigidbody rigidbody { get { return collider != null ? collider.attachedRigidbody : null; } }
        public Transform transform
        {
            get
            {
                Rigidbody body = rigidbody;
                if (body != null)
                    return body.transform;
                if (collider != null)
                    return collider.transform;
                return null;
            }
        }
    }
}
