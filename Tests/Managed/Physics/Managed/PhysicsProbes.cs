using TolvuEngine;

namespace TolvuPhysicsTests
{
    // Each probe runs one query family through its managed overloads and answers what a test
    // checks; the scene is placed by the test.
    public static class Probes
    {
        static readonly Vector3 origin = new Vector3(0, 0, 0);
        static readonly Vector3 forward = new Vector3(0, 0, 1);

        // How many overloads of each family hit the box straight ahead; every one must.
        public static int RaycastFamilies()
        {
            int hits = 0;
            RaycastHit hit;
            Ray ray = new Ray(origin, forward);
            if (Physics.Raycast(origin, forward, 10, -1)) hits++;
            if (Physics.Raycast(origin, forward, 10)) hits++;
            if (Physics.Raycast(origin, forward)) hits++;
            if (Physics.Raycast(origin, forward, out hit, 10, -1) && hit.collider != null) hits++;
            if (Physics.Raycast(origin, forward, out hit, 10) && hit.collider != null) hits++;
            if (Physics.Raycast(origin, forward, out hit) && hit.collider != null) hits++;
            if (Physics.Raycast(ray, 10, -1)) hits++;
            if (Physics.Raycast(ray, 10)) hits++;
            if (Physics.Raycast(ray)) hits++;
            if (Physics.Raycast(ray, out hit, 10, -1) && hit.collider != null) hits++;
            if (Physics.Raycast(ray, out hit, 10) && hit.collider != null) hits++;
            if (Physics.Raycast(ray, out hit) && hit.collider != null) hits++;
            if (Physics.RaycastAll(origin, forward, 10, -1).Length == 1) hits++;
            if (Physics.RaycastAll(origin, forward, 10).Length == 1) hits++;
            if (Physics.RaycastAll(origin, forward).Length == 1) hits++;
            if (Physics.RaycastAll(ray, 10, -1).Length == 1) hits++;
            if (Physics.RaycastAll(ray, 10).Length == 1) hits++;
            if (Physics.RaycastAll(ray).Length == 1) hits++;
            Vector3 end = new Vector3(0, 0, 10);
            if (Physics.Linecast(origin, end, -1)) hits++;
            if (Physics.Linecast(origin, end)) hits++;
            if (Physics.Linecast(origin, end, out hit, -1) && hit.collider != null) hits++;
            if (Physics.Linecast(origin, end, out hit) && hit.collider != null) hits++;
            return hits;
        }

        public static int CastFamilies()
        {
            int hits = 0;
            RaycastHit hit;
            Ray ray = new Ray(origin, forward);
            Vector3 up = new Vector3(0, 0.2f, 0), down = new Vector3(0, -0.2f, 0);
            if (Physics.CapsuleCast(down, up, 0.2f, forward, 10, -1)) hits++;
            if (Physics.CapsuleCast(down, up, 0.2f, forward, 10)) hits++;
            if (Physics.CapsuleCast(down, up, 0.2f, forward)) hits++;
            if (Physics.CapsuleCast(down, up, 0.2f, forward, out hit, 10, -1) && hit.collider != null) hits++;
            if (Physics.CapsuleCast(down, up, 0.2f, forward, out hit, 10) && hit.collider != null) hits++;
            if (Physics.CapsuleCast(down, up, 0.2f, forward, out hit) && hit.collider != null) hits++;
            if (Physics.SphereCast(origin, 0.2f, forward, out hit, 10, -1) && hit.collider != null) hits++;
            if (Physics.SphereCast(origin, 0.2f, forward, out hit, 10) && hit.collider != null) hits++;
            if (Physics.SphereCast(origin, 0.2f, forward, out hit) && hit.collider != null) hits++;
            if (Physics.SphereCast(ray, 0.2f, 10, -1)) hits++;
            if (Physics.SphereCast(ray, 0.2f, 10)) hits++;
            if (Physics.SphereCast(ray, 0.2f)) hits++;
            if (Physics.SphereCast(ray, 0.2f, out hit, 10, -1) && hit.collider != null) hits++;
            if (Physics.SphereCast(ray, 0.2f, out hit, 10) && hit.collider != null) hits++;
            if (Physics.SphereCast(ray, 0.2f, out hit) && hit.collider != null) hits++;
            if (Physics.CapsuleCastAll(down, up, 0.2f, forward, 10, -1).Length == 1) hits++;
            if (Physics.CapsuleCastAll(down, up, 0.2f, forward, 10).Length == 1) hits++;
            if (Physics.CapsuleCastAll(down, up, 0.2f, forward).Length == 1) hits++;
            if (Physics.SphereCastAll(origin, 0.2f, forward, 10, -1).Length == 1) hits++;
            if (Physics.SphereCastAll(origin, 0.2f, forward, 10).Length == 1) hits++;
            if (Physics.SphereCastAll(origin, 0.2f, forward).Length == 1) hits++;
            if (Physics.SphereCastAll(ray, 0.2f, 10, -1).Length == 1) hits++;
            if (Physics.SphereCastAll(ray, 0.2f, 10).Length == 1) hits++;
            if (Physics.SphereCastAll(ray, 0.2f).Length == 1) hits++;
            Vector3 centre = new Vector3(0, 0, 5);
            if (Physics.OverlapSphere(centre, 0.1f, -1).Length == 1) hits++;
            if (Physics.OverlapSphere(centre, 0.1f).Length == 1) hits++;
            if (Physics.CheckSphere(centre, 0.1f, -1)) hits++;
            if (Physics.CheckSphere(centre, 0.1f)) hits++;
            if (Physics.CheckCapsule(centre, centre + up, 0.1f, -1)) hits++;
            if (Physics.CheckCapsule(centre, centre + up, 0.1f)) hits++;
            return hits;
        }

        public static RaycastHit ClosestHit(Vector3 from, Vector3 direction)
        {
            RaycastHit hit;
            Physics.Raycast(from, direction, out hit);
            return hit;
        }

        public static float HitDistance(Vector3 from, Vector3 direction)
        {
            RaycastHit hit;
            return Physics.Raycast(from, direction, out hit) ? hit.distance : -1;
        }

        public static Collider HitCollider(Vector3 from, Vector3 direction) { return ClosestHit(from, direction).collider; }
        public static Rigidbody HitBody(Vector3 from, Vector3 direction) { return ClosestHit(from, direction).rigidbody; }
        public static Transform HitTransform(Vector3 from, Vector3 direction) { return ClosestHit(from, direction).transform; }

        // Zero directions and segments: every answer false or empty (0), not null.
        public static int ZeroQueries()
        {
            Vector3 zero = new Vector3(0, 0, 0);
            int answered = 0;
            RaycastHit hit;
            if (Physics.Raycast(origin, zero)) answered++;
            if (Physics.Raycast(origin, zero, out hit)) answered++;
            if (hit.collider != null) answered++;
            RaycastHit[] all = Physics.RaycastAll(origin, zero);
            if (all == null || all.Length != 0) answered++;
            if (Physics.Linecast(origin, origin)) answered++;
            if (Physics.SphereCast(origin, 0.2f, zero, out hit)) answered++;
            RaycastHit[] swept = Physics.CapsuleCastAll(origin, origin, 0.2f, zero);
            if (swept == null || swept.Length != 0) answered++;
            return answered;
        }

        public static int OverlapDefault(Vector3 centre) { return Physics.OverlapSphere(centre, 0.1f).Length; }
        public static bool CheckDefault(Vector3 centre) { return Physics.CheckSphere(centre, 0.1f); }

        public static Vector3 BarycentricRoundTrip(Vector3 value)
        {
            RaycastHit hit = new RaycastHit();
            hit.barycentricCoordinate = value;
            return hit.barycentricCoordinate;
        }

        public static Vector2 TextureCoordOfHit(Vector3 from, Vector3 direction) { return ClosestHit(from, direction).textureCoord; }

        public static Vector3 Gravity() { return Physics.gravity; }
        public static void SetGravity(Vector3 value) { Physics.gravity = value; }
        public static void IgnoreLayers(int a, int b) { Physics.IgnoreLayerCollision(a, b); }
        public static void AllowLayers(int a, int b) { Physics.IgnoreLayerCollision(a, b, false); }
        public static bool LayersIgnored(int a, int b) { return Physics.GetIgnoreLayerCollision(a, b); }
        public static float PenaltyForceAfterSetting(float value) { Physics.penetrationPenaltyForce = value; return Physics.penetrationPenaltyForce; }
        public static void IgnoreColliders(Collider a, Collider b) { Physics.IgnoreCollision(a, b); }
    
        public static Vector3 SetAndReadForces(ConstantForce push, Vector3 value)
        {
            push.force = value;
            push.relativeForce = value * 2;
            push.torque = value * 3;
            push.relativeTorque = value * 4;
            return push.force + push.relativeForce + push.torque + push.relativeTorque;
        }
    }
}
