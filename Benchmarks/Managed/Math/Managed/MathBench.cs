using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuMathBench
{
    // Loops over the data the host filled in; each returns a checksum of every component of
    // its results, so that nothing is dropped on either side.
    public static class Loops
    {
        static Quaternion[] s_From;
        static Quaternion[] s_To;
        static float[] s_T;
        static Vector3[] s_Points;

        public static void Setup(Quaternion[] from, Quaternion[] to, float[] t, Vector3[] points)
        {
            s_From = from;
            s_To = to;
            s_T = t;
            s_Points = points;
        }

        // An internal call with Slerp's arguments and result whose body only returns: the call's own cost.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion INTERNAL_CALL_Empty(ref Quaternion from, ref Quaternion to, float t);

        public static float Slerp()
        {
            float sum = 0F;
            Quaternion[] from = s_From, to = s_To;
            float[] t = s_T;
            for (int i = 0; i < from.Length; i++)
                sum += Quaternion.Slerp(from[i], to[i], t[i]).w;
            return sum;
        }

        // Shaped like Quaternion.Slerp: the by-value arguments copied and passed by reference.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static Quaternion Empty(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_Empty(ref from, ref to, t);
        }

        public static float EmptyCall()
        {
            float sum = 0F;
            Quaternion[] from = s_From, to = s_To;
            float[] t = s_T;
            for (int i = 0; i < from.Length; i++)
                sum += Empty(from[i], to[i], t[i]).w;
            return sum;
        }

        // The engine's slerp behind an internal call registered directly, without the binding
        // row's wrapper and parameter clamp: the call plus the native operation.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion INTERNAL_CALL_DirectSlerp(ref Quaternion from, ref Quaternion to, float t);

        [MethodImpl(MethodImplOptions.NoInlining)]
        static Quaternion DirectSlerp(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_DirectSlerp(ref from, ref to, t);
        }

        public static float DirectSlerpCall()
        {
            float sum = 0F;
            Quaternion[] from = s_From, to = s_To;
            float[] t = s_T;
            for (int i = 0; i < from.Length; i++)
                sum += DirectSlerp(from[i], to[i], t[i]).w;
            return sum;
        }

        // Reads only: the loop and its checksum.
        public static float Touch()
        {
            float sum = 0F;
            Vector3[] points = s_Points;
            for (int i = 0; i < points.Length; i++)
                sum += points[i].x + points[i].y + points[i].z;
            return sum;
        }

        public static float Rotate()
        {
            float sum = 0F;
            Quaternion[] from = s_From;
            Vector3[] points = s_Points;
            for (int i = 0; i < from.Length; i++)
            {
                Vector3 r = from[i] * points[i];
                sum += r.x + r.y + r.z;
            }
            return sum;
        }

        public static float Normalize()
        {
            float sum = 0F;
            Vector3[] points = s_Points;
            for (int i = 0; i < points.Length; i++)
            {
                Vector3 n = Vector3.Normalize(points[i]);
                sum += n.x + n.y + n.z;
            }
            return sum;
        }
    }
}
