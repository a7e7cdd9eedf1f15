using System;
using System.Runtime.CompilerServices;

namespace TolvuEngine
{
    // Four floats x, y, z, w (w the scalar part): the layout of the engine's Quaternionf.
    // Products, rotation of vectors, dot, angle and equality are computed here; building,
    // interpolating, inverting and decomposing rotations are internal calls.
    public partial struct Quaternion
    {
        // The float nearest to 0.999999.
        internal const float kEqualityDot = 0.999999F;

        public float x;
        public float y;
        public float z;
        public float w;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    case 3: return w;
                    default: throw new IndexOutOfRangeException("Invalid Quaternion index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    case 3: w = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Quaternion index!");
                }
            }
        }

        public static Quaternion identity { get { return new Quaternion(0F, 0F, 0F, 1F); } }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Quaternion operator *(Quaternion lhs, Quaternion rhs)
        {
            return new Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                                  lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                                  lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                                  lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
        }

        // The rotation matrix of the (not normalised) quaternion applied to the point. The
        // twelve intermediates are rounded to float where they are stored, as ever, but held in
        // double locals: the runtime keeps those in registers, float ones on the stack, and it
        // reads each field once.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator *(Quaternion rotation, Vector3 point)
        {
            double x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
            double x2 = (float)(x * 2.0), y2 = (float)(y * 2.0), z2 = (float)(z * 2.0);
            double xx = (float)(x * x2), yy = (float)(y * y2), zz = (float)(z * z2);
            double xy = (float)(x * y2), xz = (float)(x * z2), yz = (float)(y * z2);
            double wx = (float)(w * x2), wy = (float)(w * y2), wz = (float)(w * z2);
            double px = point.x, py = point.y, pz = point.z;
            Vector3 result;
            result.x = (float)((1.0 - (yy + zz)) * px + (xy - wz) * py + (xz + wy) * pz);
            result.y = (float)((xy + wz) * px + (1.0 - (xx + zz)) * py + (yz - wx) * pz);
            result.z = (float)((xz - wy) * px + (yz + wx) * py + (1.0 - (xx + yy)) * pz);
            return result;
        }

        public static bool operator ==(Quaternion lhs, Quaternion rhs) { return Dot(lhs, rhs) > kEqualityDot; }
        public static bool operator !=(Quaternion lhs, Quaternion rhs) { return !(Dot(lhs, rhs) > kEqualityDot); }

        public override int GetHashCode()
        {
            return FloatBits.Of(x) ^ (FloatBits.Of(y) << 2) ^ (FloatBits.Of(z) >> 2) ^ (FloatBits.Of(w) >> 1);
        }

        public override bool Equals(object other)
        {
            if (!(other is Quaternion))
                return false;
            Quaternion q = (Quaternion)other;
            return x.Equals(q.x) && y.Equals(q.y) && z.Equals(q.z) && w.Equals(q.w);
        }

        public override string ToString()
        {
            return String.Format("({0:F1}, {1:F1}, {2:F1}, {3:F1})", new object[] { x, y, z, w });
        }

        public string ToString(string format)
        {
            return String.Format("({0}, {1}, {2}, {3})",
                                 new object[] { x.ToString(format), y.ToString(format), z.ToString(format), w.ToString(format) });
        }

        // Degrees.
        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            return INTERNAL_CALL_AngleAxis(angle, ref axis);
        }

        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            Internal_ToAxisAngleRad(this, out axis, out angle);
            angle *= 57.29578F;
        }

        public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            return INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection);
        }

        public void SetFromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            this = FromToRotation(fromDirection, toDirection);
        }

        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards)
        {
            return INTERNAL_CALL_LookRotation(ref forward, ref upwards);
        }

        public static Quaternion LookRotation(Vector3 forward)
        {
            Vector3 upwards = Vector3.up;
            return INTERNAL_CALL_LookRotation(ref forward, ref upwards);
        }

        public void SetLookRotation(Vector3 view)
        {
            Vector3 up = Vector3.up;
            SetLookRotation(view, up);
        }

        public void SetLookRotation(Vector3 view, Vector3 up)
        {
            this = LookRotation(view, up);
        }

        // t is clamped to [0, 1] on the native side.
        public static Quaternion Slerp(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_Slerp(ref from, ref to, t);
        }

        public static Quaternion Lerp(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_Lerp(ref from, ref to, t);
        }

        public static Quaternion UnclampedSlerp(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t);
        }

        public static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
        {
            float angle = Angle(from, to);
            // Equal rotations are not special: the quotient is +infinity (or NaN for a zero step).
            float t = Mathf.Min(1F, maxDegreesDelta / angle);
            return UnclampedSlerp(from, to, t);
        }

        public static Quaternion Inverse(Quaternion rotation)
        {
            return INTERNAL_CALL_Inverse(ref rotation);
        }

        // Degrees; q and -q are the same rotation, so the dot product's magnitude is used.
        public static float Angle(Quaternion a, Quaternion b)
        {
            float dot = Dot(a, b);
            return Mathf.Acos(Mathf.Min(Mathf.Abs(dot), 1F)) * 2F * 57.29578F;
        }

        public Vector3 eulerAngles
        {
            get { return Internal_ToEulerRad(this) * 57.29578F; }
            set { this = Internal_FromEulerRad(value * 0.0174532924F); }
        }

        public static Quaternion Euler(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z) * 0.0174532924F);
        }

        public static Quaternion Euler(Vector3 euler)
        {
            return Internal_FromEulerRad(euler * 0.0174532924F);
        }

        // Radian forms.
        public static Quaternion FromEulerRadians(float x, float y, float z) { return Internal_FromEulerRad(new Vector3(x, y, z)); }
        public static Quaternion FromEulerRadians(Vector3 euler) { return Internal_FromEulerRad(euler); }
        public void SetFromEulerRadians(float x, float y, float z) { this = Internal_FromEulerRad(new Vector3(x, y, z)); }
        public void SetFromEulerRadians(Vector3 euler) { this = Internal_FromEulerRad(euler); }
        public Vector3 ToEulerRadians() { return Internal_ToEulerRad(this); }
        public static Quaternion FromEulerRadiansAlias(float x, float y, float z) { return Internal_FromEulerRad(new Vector3(x, y, z)); }
        public static Quaternion FromEulerRadiansAlias(Vector3 euler) { return Internal_FromEulerRad(euler); }
        public void ToAxisAngleRadians(out Vector3 axis, out float angle) { Internal_ToAxisAngleRad(this, out axis, out angle); }
        public void SetFromEulerRadiansAlias(float x, float y, float z) { this = Internal_FromEulerRad(new Vector3(x, y, z)); }
        public void SetFromEulerRadiansAlias(Vector3 euler) { this = Internal_FromEulerRad(euler); }
        public static Vector3 EulerRadiansOf(Quaternion rotation) { return Internal_ToEulerRad(rotation); }
        public Vector3 ToEulerRadiansAlias() { return Internal_ToEulerRad(this); }

        public static Quaternion AxisAngle(Vector3 axis, float angle)
        {
            return INTERNAL_CALL_AxisAngle(ref axis, angle);
        }

        public void SetAxisAngle(Vector3 axis, float angle)
        {
            this = AxisAngle(axis, angle);
        }

        private static Vector3 Internal_ToEulerRad(Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_ToEulerRad(ref rotation);
        }

        private static Quaternion Internal_FromEulerRad(Vector3 euler)
        {
            return INTERNAL_CALL_Internal_FromEulerRad(ref euler);
        }

        private static void Internal_ToAxisAngleRad(Quaternion q, out Vector3 axis, out float angle)
        {
            INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out angle);
        }
    }
}
