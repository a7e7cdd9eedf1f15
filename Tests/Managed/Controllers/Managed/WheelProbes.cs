using System;
using TolvuEngine;

namespace TolvuControllerTests
{
    public static partial class Probes
    {
        // Sets the named float property and answers what it reads back.
        public static float SetWheelFloat(WheelCollider w, string name, float value)
        {
            switch (name)
            {
                case "radius": w.radius = value; return w.radius;
                case "suspensionDistance": w.suspensionDistance = value; return w.suspensionDistance;
                case "mass": w.mass = value; return w.mass;
                case "motorTorque": w.motorTorque = value; return w.motorTorque;
                case "brakeTorque": w.brakeTorque = value; return w.brakeTorque;
                case "steerAngle": w.steerAngle = value; return w.steerAngle;
            }
            throw new ArgumentException(name);
        }

        public static Vector3 SetWheelCenter(WheelCollider w, Vector3 value) { w.center = value; return w.center; }
        public static JointSpring SetSuspensionSpring(WheelCollider w, JointSpring value) { w.suspensionSpring = value; return w.suspensionSpring; }
        public static WheelFrictionCurve SetForwardFriction(WheelCollider w, WheelFrictionCurve value) { w.forwardFriction = value; return w.forwardFriction; }
        public static WheelFrictionCurve SetSidewaysFriction(WheelCollider w, WheelFrictionCurve value) { w.sidewaysFriction = value; return w.sidewaysFriction; }

        // A curve made member by member through its properties.
        public static WheelFrictionCurve Curve(float a, float b, float c, float d, float e)
        {
            WheelFrictionCurve curve = new WheelFrictionCurve();
            curve.extremumSlip = a;
            curve.extremumValue = b;
            curve.asymptoteSlip = c;
            curve.asymptoteValue = d;
            curve.stiffnessFactor = e;
            return curve;
        }

        public static bool WheelGrounded(WheelCollider w) { return w.isGrounded; }
        public static float Rpm(WheelCollider w) { return w.rpm; }

        // The record after GetGroundHit on one whose force was set to marker.
        public static WheelHit GroundHitOver(WheelCollider w, float marker)
        {
            WheelHit hit = new WheelHit();
            hit.force = marker;
            w.GetGroundHit(out hit);
            return hit;
        }

        public static bool GroundHitAnswer(WheelCollider w) { WheelHit hit; return w.GetGroundHit(out hit); }
        public static Collider GroundCollider(WheelCollider w) { return GroundHitOver(w, 0).collider; }

        // Two queries of the same ground name the same managed collider.
        public static bool SameGroundColliderTwice(WheelCollider w)
        {
            WheelHit first, second;
            return w.GetGroundHit(out first) && w.GetGroundHit(out second) && first.collider != null &&
                   object.ReferenceEquals(first.collider, second.collider);
        }

        // How many of the wheel's 23 calls raise NullReferenceException on w.
        public static int WheelNullReferences(WheelCollider w)
        {
            WheelHit hit;
            Action[] calls =
            {
                () => { Vector3 v = w.center; },
                () => w.center = new Vector3(0, 1, 0),
                () => { float f = w.radius; },
                () => w.radius = 1,
                () => { float f = w.suspensionDistance; },
                () => w.suspensionDistance = 1,
                () => { JointSpring s = w.suspensionSpring; },
                () => w.suspensionSpring = new JointSpring(),
                () => { float f = w.mass; },
                () => w.mass = 1,
                () => { WheelFrictionCurve c = w.forwardFriction; },
                () => w.forwardFriction = new WheelFrictionCurve(),
                () => { WheelFrictionCurve c = w.sidewaysFriction; },
                () => w.sidewaysFriction = new WheelFrictionCurve(),
                () => { float f = w.motorTorque; },
                () => w.motorTorque = 1,
                () => { float f = w.brakeTorque; },
                () => w.brakeTorque = 1,
                () => { float f = w.steerAngle; },
                () => w.steerAngle = 1,
                () => { bool b = w.isGrounded; },
                () => w.GetGroundHit(out hit),
                () => { float f = w.rpm; },
            };
            int raised = 0;
            foreach (Action call in calls)
            {
                try { call(); }
                catch (NullReferenceException) { raised++; }
            }
            return raised;
        }
    }
}
