using System;

namespace TolvuEngine
{
    // Scalar helpers. Float arguments are widened to double and each expression is evaluated
    // in double precision; a value is rounded to float where it is stored or passed on.
    public partial struct Mathf
    {
        public const float PI = 3.14159274F;
        public const float Infinity = Single.PositiveInfinity;
        public const float Deg2Rad = 0.0174532924F;
        public const float Rad2Deg = 57.29578F;
        // The smallest positive (subnormal) float.
        public const float Epsilon = 1.401298E-45F;

        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Tan(float f) { return (float)Math.Tan(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Acos(float f) { return (float)Math.Acos(f); }
        public static float Atan(float f) { return (float)Math.Atan(f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }

        public static float Abs(float f) { return Math.Abs(f); }
        public static int AbsInt(int value) { return Math.Abs(value); }
        public static int Abs(int value) { return Math.Abs(value); }

        public static float Min(float a, float b) { return a < b ? a : b; }
        public static float MinArray(params float[] values)
        {
            int length = values.Length;
            if (length == 0)
                return 0F;
            float m = values[0];
            for (int i = 1; i < length; i++)
            {
                if (values[i] < m)
                    m = values[i];
            }
            return m;
        }
        public static float Min(params float[] values) { return MinArray(values); }
        public static int MinInt(int a, int b) { return a < b ? a : b; }
        public static int Min(int a, int b) { return MinInt(a, b); }
        public static int MinIntArray(params int[] values)
        {
            int length = values.Length;
            if (length == 0)
                return 0;
            int m = values[0];
            for (int i = 1; i < length; i++)
            {
                if (values[i] < m)
                    m = values[i];
            }
            return m;
        }
        public static int Min(params int[] values) { return MinIntArray(values); }

        public static float Max(float a, float b) { return a > b ? a : b; }
        public static float MaxArray(params float[] values)
        {
            int length = values.Length;
            if (length == 0)
                return 0F;
            float m = values[0];
            for (int i = 1; i < length; i++)
            {
                if (values[i] > m)
                    m = values[i];
            }
            return m;
        }
        public static float Max(params float[] values) { return MaxArray(values); }
        public static int MaxInt(int a, int b) { return a > b ? a : b; }
        public static int Max(int a, int b) { return MaxInt(a, b); }
        public static int MaxIntArray(params int[] values)
        {
            int length = values.Length;
            if (length == 0)
                return 0;
            int m = values[0];
            for (int i = 1; i < length; i++)
            {
                if (values[i] > m)
                    m = values[i];
            }
            return m;
        }
        public static int Max(params int[] values) { return MaxIntArray(values); }

        public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
        public static float Exp(float power) { return (float)Math.Exp(power); }
        public static float LogBase(float f, float p) { return (float)Math.Log(f, p); }
        public static float Log(float f, float p) { return LogBase(f, p); }
        public static float Log(float f) { return (float)Math.Log(f); }
        public static float Log10(float f) { return (float)Math.Log10(f); }
        public static float Ceil(float f) { return (float)Math.Ceiling(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }
        // A half goes to the even neighbour.
        public static float Round(float f) { return (float)Math.Round(f); }
        public static int CeilToInt(float f) { return (int)Math.Ceiling(f); }
        public static int FloorToInt(float f) { return (int)Math.Floor(f); }
        public static int RoundToInt(float f) { return (int)Math.Round(f); }

        // 1 for -0 too; NaN gives -1.
        public static float Sign(float f) { return f >= 0F ? 1F : -1F; }

        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                value = min;
            else if (value > max)
                value = max;
            return value;
        }
        public static int ClampInt(int value, int min, int max)
        {
            if (value < min)
                value = min;
            else if (value > max)
                value = max;
            return value;
        }
        public static int Clamp(int value, int min, int max) { return ClampInt(value, min, max); }
        public static float Clamp01(float value)
        {
            if (value < 0F)
                return 0F;
            if (value > 1F)
                return 1F;
            return value;
        }

        public static float Lerp(float from, float to, float t) { return from + (to - from) * Clamp01(t); }

        // The shorter way round; at exactly 180 degrees the positive way.
        public static float LerpAngle(float a, float b, float t)
        {
            float delta = Repeat(b - a, 360F);
            if (delta > 180F)
                delta -= 360F;
            return a + delta * Clamp01(t);
        }

        public static float MoveTowards(float current, float target, float maxDelta)
        {
            if (Abs(target - current) <= maxDelta)
                return target;
            return current + Sign(target - current) * maxDelta;
        }

        public static float MoveTowardsAngle(float current, float target, float maxDelta)
        {
            target = current + DeltaAngle(current, target);
            return MoveTowards(current, target, maxDelta);
        }

        public static float SmoothStep(float from, float to, float t)
        {
            t = Clamp01(t);
            t = -2F * t * t * t + 3F * t * t;
            return to * t + from * (1F - t);
        }

        public static float Gamma(float value, float absmax, float gamma)
        {
            bool negative = value < 0F;
            float absval = Abs(value);
            if (absval > absmax)
                return negative ? -absval : absval;
            float result = Pow(absval / absmax, gamma) * absmax;
            return negative ? -result : result;
        }

        public static bool Approximately(float a, float b)
        {
            // The relative tolerance, with eight times the smallest float as its floor.
            float tolerance = 1E-06F * Max(Abs(a), Abs(b));
            return Abs(b - a) < Max(tolerance, 1.121039E-44F);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed, float deltaTime)
        {
            smoothTime = Max(0.0001F, smoothTime);
            float omega = 2F / smoothTime;
            float x = omega * deltaTime;
            float exp = 1F / (1F + x + 0.48F * x * x + 0.235F * x * x * x);
            float change = current - target;
            float originalTo = target;
            float maxChange = maxSpeed * smoothTime;
            change = Clamp(change, -maxChange, maxChange);
            target = current - change;
            float temp = (currentVelocity + omega * change) * deltaTime;
            currentVelocity = (currentVelocity - omega * temp) * exp;
            float output = target + (change + temp) * exp;
            // A step that would pass the target stops on it.
            if (originalTo - current > 0F == output > originalTo)
            {
                output = originalTo;
                currentVelocity = (output - originalTo) / deltaTime;
            }
            return output;
        }

        // The shorter forms of SmoothDamp and SmoothDampAngle step by Time.deltaTime.
        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed, float deltaTime)
        {
            target = current + DeltaAngle(current, target);
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float Repeat(float t, float length) { return t - Floor(t / length) * length; }

        public static float PingPong(float t, float length)
        {
            t = Repeat(t, length * 2F);
            return length - Abs(t - length);
        }

        public static float InverseLerp(float from, float to, float value)
        {
            if (from < to)
            {
                if (value < from)
                    return 0F;
                if (value > to)
                    return 1F;
                value -= from;
                return value / (to - from);
            }
            if (to < from)
            {
                if (value < to)
                    return 1F;
                if (value > from)
                    return 0F;
                return 1F - (value - to) / (from - to);
            }
            return 0F;
        }

        // In (-180, 180].
        public static float DeltaAngle(float current, float target)
        {
            float delta = Repeat(target - current, 360F);
            if (delta > 180F)
                delta -= 360F;
            return delta;
        }
    }

    // The 32-bit pattern of a float as a signed integer: the value hashes use it, so that
    // -0 and 0 (and the different NaNs) hash apart, unlike the class library's float hash.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
    internal struct FloatBits
    {
        [System.Runtime.InteropServices.FieldOffset(0)] public float value;
        [System.Runtime.InteropServices.FieldOffset(0)] public int bits;

        public static int Of(float f)
        {
            FloatBits u;
            u.bits = 0;
            u.value = f;
            return u.bits;
        }
    }
}
