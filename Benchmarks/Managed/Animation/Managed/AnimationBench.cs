using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuAnimationBench
{
    // Batches of 1000 calls from C#: the animation calls, and beside each the fastest internal
    // call of the same shape there is, registered raw with a body that only returns (or stores)
    // its float, in the same loop.
    public static class Loops
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float RawGet(object receiver, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void RawSet(object receiver, float value);

        static AnimationCurve s_Curve;
        static AnimationState s_State;

        public static void Setup(Animation animation)
        {
            s_Curve = new AnimationCurve(new Keyframe(0, 0, 0, 1), new Keyframe(10, 1, 1, 0));
            s_State = animation["walk"];
        }

        // Times inside one segment: each call after the first hits the curve's cache.
        public static float Evaluate()
        {
            float sum = 0;
            float t = 0.25f;
            for (int i = 0; i < 1000; ++i)
            {
                sum += s_Curve.Evaluate(t);
                t += 0.0001f;
            }
            return sum;
        }

        public static float SetStateTime()
        {
            float t = 0.25f;
            for (int i = 0; i < 1000; ++i)
            {
                s_State.time = t;
                t += 0.0001f;
            }
            return t;
        }

        public static float RawGetCalls()
        {
            float sum = 0;
            float t = 0.25f;
            for (int i = 0; i < 1000; ++i)
            {
                sum += RawGet(s_Curve, t);
                t += 0.0001f;
            }
            return sum;
        }

        public static float RawSetCalls()
        {
            float t = 0.25f;
            for (int i = 0; i < 1000; ++i)
            {
                RawSet(s_State, t);
                t += 0.0001f;
            }
            return t;
        }
    }
}
