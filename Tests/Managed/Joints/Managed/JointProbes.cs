using System;
using System.Reflection;
using TolvuEngine;

namespace TolvuJointTests
{
    // What the joint scripting tests call: property access by name, and the few steps a game
    // script takes with the records.
    public static class Probes
    {
        static PropertyInfo Property(object target, string name)
        {
            PropertyInfo property = target.GetType().GetProperty(name);
            if (property == null)
                throw new ArgumentException(target.GetType().Name + " has no property " + name);
            return property;
        }

        // The accessor's own exception is thrown, not reflection's wrapper of it.
        public static void Set(Component target, string name, object value)
        {
            PropertyInfo property = Property(target, name);
            if (property.PropertyType.IsEnum)
                value = Enum.ToObject(property.PropertyType, value);
            try
            {
                property.SetValue(target, value, null);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        public static object Get(Component target, string name)
        {
            try
            {
                object value = Property(target, name).GetValue(target, null);
                return value is Enum ? (object)Convert.ToInt32(value) : value;
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        // Reads the limits, moves min and writes them back.
        public static void MoveMinLimit(HingeJoint hinge, float min)
        {
            JointLimits limits = hinge.limits;
            limits.min = min;
            hinge.limits = limits;
        }

        // A drive as a script builds it: mode and spring only.
        public static void PositionDrive(ConfigurableJoint joint, float spring)
        {
            JointDrive drive = new JointDrive();
            drive.mode = JointDriveFlags.Position;
            drive.positionSpring = spring;
            joint.xDrive = drive;
        }

        public static float BouncinessThroughTheOtherName(float value)
        {
            SoftJointLimit limit = new SoftJointLimit();
            limit.bouncyness = value;
            return limit.bounciness;
        }

        public static JointMotor FreeSpinningMotor(float velocity, float force)
        {
            JointMotor motor = new JointMotor();
            motor.targetVelocity = velocity;
            motor.force = force;
            motor.freeSpin = true;
            return motor;
        }

        public static bool MotorSpinsFreely(HingeJoint hinge) { return hinge.motor.freeSpin; }

        public static HingeJoint HingeOf(GameObject gameObject) { return gameObject.hingeJoint; }

        public static HingeJoint HingeBeside(Component component) { return component.hingeJoint; }
    }

    // Counts the breaks its game object hears and keeps the last force.
    public class JointBreakListener : MonoBehaviour
    {
        public static int breaks;
        public static float force;
        public static bool jointPresent;

        void OnJointBreak(float breakForce)
        {
            breaks++;
            force = breakForce;
            jointPresent = GetComponent<FixedJoint>() != null;
        }
    }
}
