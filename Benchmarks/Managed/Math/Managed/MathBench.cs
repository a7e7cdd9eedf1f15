using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuMathBench
{
    // Loops over the data the host filled in; each returns a checksum so that nothing is dropped.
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

        public static float EmptyCall()
        {
            float sum = 0F;
            Quaternion[] from = s_From, to = s_To;
            float[] t = s_T;
            for (int i = 0; i < from.Length; i++)
            {
                Quaternion a = from[i], b = to[i];
                sum += INTERNAL_CALL_Empty(ref a, ref b, t[i]).w;
            }
            return sum;
        }

        public static float Rotate()
        {
            float sum = 0F;
            Quaternion[] from = s_From;
            Vector3[] points = s_Points;
            for (int i = 0; i < from.Length; i++)
                sum += (from[i] * points[i]).x;
            return sum;
        }

        public static float Normalize()
        {
            float sum = 0F;
            Vector3[] points = s_Points;
            for (int i = 0; i < points.Length; i++)
                sum += Vector3.Normalize(points[i]).y;
            return sum;
        }
    }
}
