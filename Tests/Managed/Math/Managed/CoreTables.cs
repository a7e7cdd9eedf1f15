using System;
using TolvuEngine;

namespace TolvuMathTests
{
    // Expected values come from the documented tables, hand calculation, or a short Python
    // model of the arithmetic (operands widened to double, each expression evaluated in
    // double, rounded to float where stored: f = struct.unpack('f', struct.pack('f', x))[0]).
    public static class CoreTables
    {
        static readonly float NaN = Single.NaN;

        public static string Mathf_()
        {
            Table t = new Table();
            // Constants, by their float bits.
            t.Same("PI bits", Table.Bits(Mathf.PI), 0x40490FDB);
            t.Same("Deg2Rad bits", Table.Bits(Mathf.Deg2Rad), 0x3C8EFA35);
            t.Same("Rad2Deg bits", Table.Bits(Mathf.Rad2Deg), 0x42652EE1);
            t.Same("Epsilon bits", Table.Bits(Mathf.Epsilon), 1);
            t.Same("Infinity bits", Table.Bits(Mathf.Infinity), 0x7F800000);

            // The runtime evaluates a float expression in double: a*b - 1 - 2^-22 with
            // a = b = 1 + 2^-23 is 2^-46 in double, but 0 when each step is rounded to float.
            float a = Table.FromBits(0x3F800001);
            float minusOne = -1F;
            float tail = -Table.FromBits(0x34800000);
            float sum = a * a + minusOne + tail;
            t.Same("float expressions run in double", sum, Table.FromBits(0x28800000));

            // Rounding: halves go to even.
            t.Same("Round(2.5)", Mathf.Round(2.5F), 2F);
            t.Same("Round(3.5)", Mathf.Round(3.5F), 4F);
            t.Same("Round(-0.5) is -0", Mathf.Round(-0.5F), -0F);
            t.Same("RoundToInt(2.5)", Mathf.RoundToInt(2.5F), 2);
            t.Same("CeilToInt(-0.5)", Mathf.CeilToInt(-0.5F), 0);
            t.Same("FloorToInt(-0.5)", Mathf.FloorToInt(-0.5F), -1);

            t.Same("Sign(0)", Mathf.Sign(0F), 1F);
            t.Same("Sign(-0)", Mathf.Sign(-0F), 1F);
            t.Same("Sign(NaN)", Mathf.Sign(NaN), -1F);

            t.Same("Min(NaN, 1)", Mathf.Min(NaN, 1F), 1F);
            t.Same("Min(1, NaN)", Mathf.Min(1F, NaN), NaN);
            t.Same("Max(NaN, 1)", Mathf.Max(NaN, 1F), 1F);
            t.Same("MinArray()", Mathf.MinArray(), 0F);
            t.Same("MaxIntArray()", Mathf.MaxIntArray(), 0);
            t.Same("MinArray(3, 1, 2)", Mathf.MinArray(3F, 1F, 2F), 1F);
            t.Same("MaxArray(NaN, 1) keeps the first NaN", Mathf.MaxArray(NaN, 1F), NaN);
            t.Same("MinArray(2, NaN, 1) skips the NaN", Mathf.MinArray(2F, NaN, 1F), 1F);
            t.Same("MinIntArray(4, -2, 9)", Mathf.MinIntArray(4, -2, 9), -2);
            t.Throws<NullReferenceException>("MinArray(null)", () => Mathf.MinArray(null));
            t.Throws<OverflowException>("AbsInt(int.MinValue)", () => Mathf.AbsInt(Int32.MinValue));

            // Clamp rows.
            t.Same("Clamp(5, 10, 0)", Mathf.Clamp(5F, 10F, 0F), 10F);
            t.Same("Clamp(-1, 10, 0)", Mathf.Clamp(-1F, 10F, 0F), 10F);
            t.Same("Clamp(NaN, 0, 1)", Mathf.Clamp(NaN, 0F, 1F), NaN);
            t.Same("Clamp01(NaN)", Mathf.Clamp01(NaN), NaN);
            t.Same("Clamp01(1.5)", Mathf.Clamp01(1.5F), 1F);
            t.Same("ClampInt(7, 0, 5)", Mathf.ClampInt(7, 0, 5), 5);

            t.Same("Lerp(0, 10, 2)", Mathf.Lerp(0F, 10F, 2F), 10F);
            t.Same("Lerp(0, 10, -1)", Mathf.Lerp(0F, 10F, -1F), 0F);

            // Repeat, ping-pong and angles.
            t.Same("Repeat(-1, 3)", Mathf.Repeat(-1F, 3F), 2F);
            t.Same("Repeat(5, 0) is NaN", Mathf.Repeat(5F, 0F), NaN);
            t.Same("PingPong(4, 3)", Mathf.PingPong(4F, 3F), 2F);
            t.Same("PingPong(7, 3)", Mathf.PingPong(7F, 3F), 1F);
            t.Same("LerpAngle(350, 10, 0.5)", Mathf.LerpAngle(350F, 10F, 0.5F), 360F);
            t.Same("DeltaAngle(0, 180)", Mathf.DeltaAngle(0F, 180F), 180F);
            t.Same("DeltaAngle(0, 181)", Mathf.DeltaAngle(0F, 181F), -179F);
            t.Same("DeltaAngle(10, 370)", Mathf.DeltaAngle(10F, 370F), 0F);
            t.Same("MoveTowardsAngle(350, 10, 5)", Mathf.MoveTowardsAngle(350F, 10F, 5F), 355F);

            t.Same("MoveTowards(0, 10, 3)", Mathf.MoveTowards(0F, 10F, 3F), 3F);
            t.Same("MoveTowards(0, 10, 20)", Mathf.MoveTowards(0F, 10F, 20F), 10F);
            t.Same("MoveTowards(0, 10, -3)", Mathf.MoveTowards(0F, 10F, -3F), -3F);

            t.Same("InverseLerp(0, 10, 5)", Mathf.InverseLerp(0F, 10F, 5F), 0.5F);
            // 1 - 2/10 in double, rounded once: 0x3F4CCCCD.
            t.Same("InverseLerp(10, 0, 2)", Mathf.InverseLerp(10F, 0F, 2F), Table.FromBits(0x3F4CCCCD));
            t.Same("InverseLerp(5, 5, 5)", Mathf.InverseLerp(5F, 5F, 5F), 0F);
            t.Same("InverseLerp(0, 10, -1)", Mathf.InverseLerp(0F, 10F, -1F), 0F);
            t.Same("InverseLerp(10, 0, -1)", Mathf.InverseLerp(10F, 0F, -1F), 1F);

            // Approximately: relative 1e-6 with 8 * Epsilon as the floor.
            t.Same("Approximately(1, 1.0000001)", Mathf.Approximately(1F, 1.0000001F), true);
            t.Same("Approximately(0, 1e-44)", Mathf.Approximately(0F, 1E-44F), true);
            t.Same("Approximately(0, 1e-43)", Mathf.Approximately(0F, 1E-43F), false);
            t.Same("Approximately(1000, 1000.01)", Mathf.Approximately(1000F, 1000.01F), false);

            // SmoothDamp (Python model): 0x3BF685CB = 0.00752327, velocity 0x3F44C661 = 0.768652.
            float velocity = 0F;
            t.Same("SmoothDamp 0 -> 10", Mathf.SmoothDamp(0F, 10F, ref velocity, 1F, Mathf.Infinity, 0.02F),
                   Table.FromBits(0x3BF685CB));
            t.Same("SmoothDamp 0 -> 10 velocity", velocity, Table.FromBits(0x3F44C661));
            // A step from 9.99 with velocity 5 would pass 10: it stops there with no velocity.
            velocity = 5F;
            t.Same("SmoothDamp overshoot stops on the target",
                   Mathf.SmoothDamp(9.99F, 10F, ref velocity, 1F, Mathf.Infinity, 0.02F), 10F);
            t.Same("SmoothDamp overshoot velocity", velocity, 0F);
            velocity = 0F;
            t.Same("SmoothDamp at the target with dt 0", Mathf.SmoothDamp(10F, 10F, ref velocity, 1F, 1F, 0F), 10F);
            t.Same("SmoothDamp at the target with dt 0 velocity", velocity, NaN);

            t.Same("Gamma(-2, 1, 0.5)", Mathf.Gamma(-2F, 1F, 0.5F), -2F);
            t.Same("Gamma(0.25, 1, 0.5)", Mathf.Gamma(0.25F, 1F, 0.5F), 0.5F);
            t.Same("SmoothStep(0, 10, 0.5)", Mathf.SmoothStep(0F, 10F, 0.5F), 5F);

            // Powers of two (internal calls), in unsigned 32-bit arithmetic.
            t.Same("IsPowerOfTwo(0)", Mathf.IsPowerOfTwo(0), true);
            t.Same("IsPowerOfTwo(64)", Mathf.IsPowerOfTwo(64), true);
            t.Same("IsPowerOfTwo(6)", Mathf.IsPowerOfTwo(6), false);
            t.Same("IsPowerOfTwo(int.MinValue)", Mathf.IsPowerOfTwo(Int32.MinValue), true);
            t.Same("NextPowerOfTwo(0)", Mathf.NextPowerOfTwo(0), 0);
            t.Same("NextPowerOfTwo(1)", Mathf.NextPowerOfTwo(1), 1);
            t.Same("NextPowerOfTwo(17)", Mathf.NextPowerOfTwo(17), 32);
            t.Same("NextPowerOfTwo(-5)", Mathf.NextPowerOfTwo(-5), 0);
            t.Same("NextPowerOfTwo(int.MinValue)", Mathf.NextPowerOfTwo(Int32.MinValue), Int32.MinValue);
            t.Same("ClosestPowerOfTwo(0)", Mathf.ClosestPowerOfTwo(0), 0);
            t.Same("ClosestPowerOfTwo(1)", Mathf.ClosestPowerOfTwo(1), 1);
            t.Same("ClosestPowerOfTwo(3)", Mathf.ClosestPowerOfTwo(3), 4);
            t.Same("ClosestPowerOfTwo(5)", Mathf.ClosestPowerOfTwo(5), 4);
            t.Same("ClosestPowerOfTwo(6)", Mathf.ClosestPowerOfTwo(6), 8);
            t.Same("ClosestPowerOfTwo(12)", Mathf.ClosestPowerOfTwo(12), 16);
            t.Same("ClosestPowerOfTwo(-5)", Mathf.ClosestPowerOfTwo(-5), 0);
            // 0x60000001 is nearer 2^31 than 2^30; 2^31 reads as the most negative int.
            t.Same("ClosestPowerOfTwo(0x60000001)", Mathf.ClosestPowerOfTwo(0x60000001), Int32.MinValue);

            // Perlin noise: 0 at lattice points, so 0.69f / 1.483f = 0x3EEE3846 (0.465273082).
            t.Same("PerlinNoise(0, 0)", Mathf.PerlinNoise(0F, 0F), Table.FromBits(0x3EEE3846));
            t.Same("PerlinNoise(3, 7) lattice", Mathf.PerlinNoise(3F, 7F), Table.FromBits(0x3EEE3846));
            t.Same("PerlinNoise mirrored in x", Mathf.PerlinNoise(-1.3F, 2.7F), Mathf.PerlinNoise(1.3F, 2.7F));
            t.Same("PerlinNoise mirrored in y", Mathf.PerlinNoise(4.25F, -0.6F), Mathf.PerlinNoise(4.25F, 0.6F));
            t.Differs("PerlinNoise off the lattice", Mathf.PerlinNoise(1.3F, 2.7F), Table.FromBits(0x3EEE3846));
            return t.Report();
        }

        public static string Vector3_()
        {
            Table t = new Table();
            Vector3 zero = Vector3.zero;
            // The squared difference of 1e-6 is far below the tolerance; that of 1e-5 rounds to
            // exactly 9.99999944e-11 (0x2EDBE6FE), which is not below it.
            t.Same("(0,0,0) == (0,0,1e-6)", zero == new Vector3(0F, 0F, 1E-06F), true);
            t.Same("(0,0,0) == (0,0,1e-5)", zero == new Vector3(0F, 0F, 1E-05F), false);
            t.Same("(0,0,0) != (0,0,1e-5)", zero != new Vector3(0F, 0F, 1E-05F), true);
            Vector3 nan = new Vector3(NaN, 0F, 0F);
            Vector3 nanCopy = nan;
            t.Same("NaN == itself", nan == nanCopy, false);
            t.Same("NaN != itself", nan != nanCopy, true);
            t.Same("NaN Equals a boxed copy", nan.Equals((object)nan), true);
            t.Same("Equals null", zero.Equals(null), false);
            t.Same("Equals a boxed Quaternion", zero.Equals((object)Quaternion.identity), false);
            Vector3 negativeZero = new Vector3(-0F, 0F, 0F);
            t.Same("0 and -0 Equals", zero.Equals((object)negativeZero), true);
            t.Same("0 hash", zero.GetHashCode(), 0);
            // The bits of -0 are 0x80000000.
            t.Same("-0 hash", negativeZero.GetHashCode(), Int32.MinValue);
            // 0x3F800000 ^ (0x40000000 << 2) ^ (0x40400000 >> 2), Python: 797966336.
            t.Same("hash (1,2,3)", new Vector3(1F, 2F, 3F).GetHashCode(), 797966336);

            t.Same("Normalize (1e-6,0,0)", Vector3.Normalize(new Vector3(1E-06F, 0F, 0F)), 0F, 0F, 0F);
            t.Same("Normalize NaN", Vector3.Normalize(nan), 0F, 0F, 0F);
            t.Same("Normalize (2,0,0)", Vector3.Normalize(new Vector3(2F, 0F, 0F)), 1F, 0F, 0F);
            // The squared length is rounded to float: 8e76 overflows to infinity, so the length
            // is infinite and each component over it 0 (kept in double it would be 2.83e38).
            t.Same("Normalize (2e38,2e38,0)", Vector3.Normalize(new Vector3(2E+38F, 2E+38F, 0F)), 0F, 0F, 0F);
            Vector3 v = new Vector3(0F, 3F, 4F);
            v.Normalize();
            t.Same("instance Normalize (0,3,4)", v, 0F, 0.6F, 0.8F);
            t.Same("magnitude (0,3,4)", new Vector3(0F, 3F, 4F).magnitude, 5F);
            t.Same("sqrMagnitude (1,2,3)", new Vector3(1F, 2F, 3F).sqrMagnitude, 14F);

            t.Same("Project onto zero", Vector3.Project(new Vector3(1F, 2F, 3F), zero), 0F, 0F, 0F);
            t.Same("Project (3,4,5) onto (0,2,0)", Vector3.Project(new Vector3(3F, 4F, 5F), new Vector3(0F, 2F, 0F)), 0F, 4F, 0F);
            t.Same("Exclude (0,1,0) from (3,4,5)", Vector3.Exclude(Vector3.up, new Vector3(3F, 4F, 5F)), 3F, 0F, 5F);
            // acos(0) * 57.29578f rounds to exactly 90; acos(-1) * 57.29578f to 180.
            t.Same("Angle with zero", Vector3.Angle(Vector3.right, zero), 90F);
            t.Same("Angle opposite", Vector3.Angle(Vector3.right, Vector3.left), 180F);
            t.Same("AngleInRadians perpendicular", Vector3.AngleInRadians(Vector3.right, Vector3.up), Table.FromBits(0x3FC90FDB));

            Vector3 target = new Vector3(1F, 2F, 3F);
            t.Same("MoveTowards onto itself", Vector3.MoveTowards(target, target, 0.5F), 1F, 2F, 3F);
            t.Same("MoveTowards past the distance", Vector3.MoveTowards(zero, target, 100F), 1F, 2F, 3F);
            // (3,4,0)/5 * 2, through the operators: (1.2f, 1.6f, 0).
            t.Same("MoveTowards by 2", Vector3.MoveTowards(zero, new Vector3(3F, 4F, 0F), 2F), 1.2F, 1.6F, 0F);

            t.Same("ClampMagnitude negative length", Vector3.ClampMagnitude(new Vector3(3F, 4F, 0F), -2F), -1.2F, -1.6F, -0F);
            t.Same("ClampMagnitude infinity", Vector3.ClampMagnitude(new Vector3(3F, 4F, 0F), Mathf.Infinity), 3F, 4F, 0F);
            t.Same("ClampMagnitude shorter", Vector3.ClampMagnitude(new Vector3(3F, 4F, 0F), 5F), 3F, 4F, 0F);

            // SmoothDamp, Python model through the rounded operators.
            Vector3 velocity = zero;
            Vector3 result = Vector3.SmoothDamp(zero, new Vector3(10F, 0F, 0F), ref velocity, 1F, Mathf.Infinity, 0.02F);
            t.Same("SmoothDamp", result, Table.FromBits(0x3BF68800), 0F, 0F);
            t.Same("SmoothDamp velocity", velocity, Table.FromBits(0x3F44C661), 0F, 0F);
            velocity = zero;
            result = Vector3.SmoothDamp(zero, new Vector3(10F, 0F, 0F), ref velocity, 1F, 1F, 0.02F);
            t.Same("SmoothDamp maxSpeed 1", result, Table.FromBits(0x3A453C00), 0F, 0F);
            t.Same("SmoothDamp maxSpeed 1 velocity", velocity, Table.FromBits(0x3D9D6B81), 0F, 0F);
            Vector3 velocity0 = zero;
            Vector3 velocity1 = zero;
            Vector3 r0 = Vector3.SmoothDamp(zero, new Vector3(10F, 0F, 0F), ref velocity0, 0F, Mathf.Infinity, 0.02F);
            Vector3 r1 = Vector3.SmoothDamp(zero, new Vector3(10F, 0F, 0F), ref velocity1, 0.0001F, Mathf.Infinity, 0.02F);
            t.Same("SmoothDamp smoothTime 0 as 0.0001", r0, r1.x, r1.y, r1.z);
            t.Same("SmoothDamp smoothTime 0 as 0.0001 velocity", velocity0, velocity1.x, velocity1.y, velocity1.z);
            velocity = new Vector3(5F, 0F, 0F);
            result = Vector3.SmoothDamp(new Vector3(9.99F, 0F, 0F), new Vector3(10F, 0F, 0F), ref velocity, 1F, Mathf.Infinity, 0.02F);
            t.Same("SmoothDamp overshoot stops on the target", result, 10F, 0F, 0F);
            t.Same("SmoothDamp overshoot velocity", velocity, 0F, 0F, 0F);

            t.Same("Cross", Vector3.Cross(new Vector3(1F, 2F, 3F), new Vector3(4F, 0.5F, -1.5F)), -4.5F, 13.5F, -7.5F);
            t.Same("Dot", Vector3.Dot(new Vector3(1F, 2F, 3F), new Vector3(4F, 0.5F, -1.5F)), 0.5F);
            t.Same("Reflect", Vector3.Reflect(new Vector3(1F, -1F, 0F), Vector3.up), 1F, 1F, 0F);
            t.Same("Distance", Vector3.Distance(new Vector3(1F, 2F, 3F), new Vector3(4F, 6F, 3F)), 5F);
            t.Same("Lerp t=0.25", Vector3.Lerp(new Vector3(1F, 2F, 3F), new Vector3(5F, -2F, 7F), 0.25F), 2F, 1F, 4F);
            t.Same("Lerp t=2 clamps", Vector3.Lerp(zero, target, 2F), 1F, 2F, 3F);
            t.Same("Scale", Vector3.Scale(new Vector3(1F, 2F, 3F), new Vector3(2F, -1F, 0.5F)), 2F, -2F, 1.5F);
            t.Same("Min with NaN takes rhs", Vector3.Min(new Vector3(NaN, 5F, 1F), new Vector3(2F, 3F, NaN)), 2F, 3F, NaN);
            t.Same("Max with NaN takes rhs", Vector3.Max(new Vector3(NaN, 5F, 1F), new Vector3(2F, 3F, NaN)), 2F, 5F, NaN);
            t.Same("forwardAlias", Vector3.forwardAlias, 0F, 0F, 1F);
            t.Same("back", Vector3.back, 0F, 0F, -1F);
            t.Same("two-argument constructor", new Vector3(1F, 2F), 1F, 2F, 0F);

            Vector3 indexed = new Vector3(1F, 2F, 3F);
            t.Same("this[2]", indexed[2], 3F);
            indexed[1] = 7F;
            t.Same("this[1] set", indexed, 1F, 7F, 3F);
            t.Throws<IndexOutOfRangeException>("this[3]", () => { float unused = indexed[3]; });
            t.Throws<IndexOutOfRangeException>("this[-1]", () => { float unused = indexed[-1]; });
            t.Throws<IndexOutOfRangeException>("this[3] set", () => { indexed[3] = 1F; });
            t.Same("failed set leaves the value", indexed, 1F, 7F, 3F);

            // The internal calls' own rules (the native bodies are compared with the core
            // library by the C++ tests).
            t.Same("Slerp t=1.5 as t=1", Vector3.Slerp(Vector3.right, Vector3.up, 1.5F), Vector3.Slerp(Vector3.right, Vector3.up, 1F));
            Vector3 normal = new Vector3(0F, 0F, 0F);
            Vector3 tangent = new Vector3(0F, 1F, 0F);
            Vector3.OrthoNormalize(ref normal, ref tangent);
            t.Same("OrthoNormalize of a zero normal", normal, 1F, 0F, 0F);
            t.Same("OrthoNormalize tangent", tangent, 0F, 1F, 0F);
            return t.Report();
        }

        static void Same(this Table t, string name, Vector3 actual, Vector3 expected)
        {
            t.Same(name, actual, expected.x, expected.y, expected.z);
        }

        public static string Quaternion_()
        {
            Table t = new Table();
            Quaternion identity = Quaternion.identity;
            // Dot with the identity is w: 0.999999f (0x3F7FFFEF) is the threshold itself.
            t.Same("== at dot 0.999999", identity == new Quaternion(0F, 0F, 0F, 0.999999F), false);
            t.Same("!= at dot 0.999999", identity != new Quaternion(0F, 0F, 0F, 0.999999F), true);
            t.Same("== at dot 0.9999995", identity == new Quaternion(0F, 0F, 0F, 0.9999995F), true);
            Quaternion q = new Quaternion(0.1F, 0.2F, 0.3F, 0.9F);
            Quaternion minusQ = new Quaternion(-0.1F, -0.2F, -0.3F, -0.9F);
            t.Same("q == -q", q == minusQ, false);
            Quaternion nan = new Quaternion(NaN, 0F, 0F, 1F);
            Quaternion nanCopy = nan;
            t.Same("NaN != itself", nan != nanCopy, true);
            t.Same("NaN Equals a boxed copy", nan.Equals((object)nan), true);
            t.Same("0 and -0 Equals", identity.Equals((object)new Quaternion(-0F, 0F, 0F, 1F)), true);
            // 0x3F800000 ^ (0x40000000 << 2) ^ (0x40400000 >> 2) ^ (0x40800000 >> 1), Python.
            t.Same("hash (1,2,3,4)", new Quaternion(1F, 2F, 3F, 4F).GetHashCode(), 265289728);

            t.Same("Angle identity, (0,0,0,-1)", Quaternion.Angle(identity, new Quaternion(0F, 0F, 0F, -1F)), 0F);
            t.Same("Angle identity, identity", Quaternion.Angle(identity, identity), 0F);
            t.Same("Angle half turn", Quaternion.Angle(identity, new Quaternion(1F, 0F, 0F, 0F)), 180F);
            // A unit quaternion whose dot with itself rounds to 0.99999994: acos of it * 2 * 57.29578f
            // (the arc cosine rounded to float first) is 0x3D220E93, about 0.0396 degrees, Python.
            Quaternion almost = new Quaternion(Table.FromBits(0x3EAE0251), Table.FromBits(0x3F169DBE),
                                               Table.FromBits(0x3EAA46A9), Table.FromBits(0x3F276DD8));
            t.Same("dot of almost-unit with itself", Quaternion.Dot(almost, almost), Table.FromBits(0x3F7FFFFF));
            t.Same("Angle of almost-unit with itself", Quaternion.Angle(almost, almost), Table.FromBits(0x3D220E93));

            // Hamilton product and vector rotation (hand and Python).
            t.Same("(1,2,3,4) * (5,6,7,8)", new Quaternion(1F, 2F, 3F, 4F) * new Quaternion(5F, 6F, 7F, 8F), 24F, 48F, 48F, -6F);
            t.Same("product", q * new Quaternion(-0.7F, 0.05F, 0.6F, 0.35F), Table.FromBits(unchecked((int)0xBEFAE147)),
                   Table.FromBits(unchecked((int)0xBE1EB853)), Table.FromBits(0x3F4A3D71), Table.FromBits(0x3E47AE13));
            float h = 0.70710677F;
            t.Same("quarter turn about y * (1,0,0)", new Quaternion(0F, h, 0F, h) * new Vector3(1F, 0F, 0F),
                   Table.FromBits(0x33800000), 0F, Table.FromBits(unchecked((int)0xBF7FFFFF)));
            t.Same("non-unit rotation scales", new Quaternion(1F, 2F, 3F, 4F) * new Vector3(1F, 0F, 0F), -25F, 28F, -10F);
            // x·2 is stored rounded to float: 6e38 becomes infinity, so xx is infinite and
            // wx = 0·infinity is NaN; x stays 1 (xy, xz, wy, wz are 0).
            t.Same("rotation rounds x*2 to float", new Quaternion(3E+38F, 0F, 0F, 0F) * new Vector3(1F, 1F, 1F), 1F, NaN, NaN);
            t.Same("rotation of (1.5,-2.25,3)", q * new Vector3(1.5F, -2.25F, 3F), Table.FromBits(0x405FAE14),
                   Table.FromBits(unchecked((int)0xBF8E147A)), Table.FromBits(0x3FC9999A));

            // The internal calls' own rules.
            // AngleAxis(180, (0,2,0)): 180 degrees is exactly the float pi; w is cosf(pi/2).
            t.Same("AngleAxis(180, (0,2,0))", Quaternion.AngleAxis(180F, new Vector3(0F, 2F, 0F)), 0F, 1F, 0F,
                   Table.FromBits(unchecked((int)0xB33BBD2E)));
            t.Same("AngleAxis(90, zero)", Quaternion.AngleAxis(90F, Vector3.zero), 0F, 0F, 0F, 1F);
            t.Same("AxisAngle(zero, 1)", Quaternion.AxisAngle(Vector3.zero, 1F), 0F, 0F, 0F, 1F);
            Vector3 axis;
            float angle;
            identity.ToAxisAngleRadians(out axis, out angle);
            t.Same("ToAxisAngleRadians identity angle", angle, 0F);
            t.Same("ToAxisAngleRadians identity axis", axis, 1F, 0F, 0F);
            new Quaternion(0F, 0F, 0F, 0F).ToAxisAngleRadians(out axis, out angle);
            t.Same("ToAxisAngleRadians zero angle", angle, 0F);
            t.Same("ToAxisAngleRadians zero axis", axis, 1F, 0F, 0F);
            Quaternion turn = Quaternion.AxisAngle(Vector3.up, 1F);
            float radians;
            turn.ToAxisAngleRadians(out axis, out radians);
            float degrees;
            turn.ToAngleAxis(out degrees, out axis);
            t.Same("ToAngleAxis is the radians times 57.29578f", degrees, radians * 57.29578F);
            t.Same("Inverse (1,2,3,4)", Quaternion.Inverse(new Quaternion(1F, 2F, 3F, 4F)), -1F, -2F, -3F, 4F);
            Quaternion b = Quaternion.AxisAngle(Vector3.up, 1F);
            t.Same("Slerp t=1.5 as t=1", Quaternion.Slerp(identity, b, 1.5F), Quaternion.Slerp(identity, b, 1F));
            t.Same("Slerp t=-1 as t=0", Quaternion.Slerp(identity, b, -1F), Quaternion.Slerp(identity, b, 0F));
            t.Same("Lerp t=1.5 as t=1", Quaternion.Lerp(identity, b, 1.5F), Quaternion.Lerp(identity, b, 1F));
            t.Differs("UnclampedSlerp t=1.5 extrapolates", Quaternion.UnclampedSlerp(identity, b, 1.5F).y,
                      Quaternion.UnclampedSlerp(identity, b, 1F).y);
            t.Same("RotateTowards(q, q, 10)", Quaternion.RotateTowards(b, b, 10F), Quaternion.UnclampedSlerp(b, b, 1F));
            // 90 * 0.0174532924f rounds to 1.57079637 (0x3FC90FDB).
            t.Same("Euler(0, 90, 0)", Quaternion.Euler(0F, 90F, 0F), Quaternion.FromEulerRadians(0F, Table.FromBits(0x3FC90FDB), 0F));
            t.Same("Euler(vector)", Quaternion.Euler(new Vector3(0F, 90F, 0F)), Quaternion.Euler(0F, 90F, 0F));
            Quaternion set = identity;
            set.eulerAngles = new Vector3(0F, 90F, 0F);
            t.Same("eulerAngles set", set, Quaternion.Euler(0F, 90F, 0F));
            // x = asin(-m12) with m12 = +0 is -0.
            t.Same("eulerAngles of identity", identity.eulerAngles, -0F, 0F, 0F);
            t.Same("LookRotation along z", Quaternion.LookRotation(new Vector3(0F, 0F, 2F), Vector3.up), 0F, 0F, 0F, 1F);
            t.Same("one-argument LookRotation uses up", Quaternion.LookRotation(new Vector3(1F, 0F, 1F)),
                   Quaternion.LookRotation(new Vector3(1F, 0F, 1F), Vector3.up));
            t.Same("FromToRotation of a zero vector", Quaternion.FromToRotation(Vector3.zero, Vector3.up), 0F, 0F, 0F, 1F);

            Quaternion indexed = new Quaternion(1F, 2F, 3F, 4F);
            t.Same("this[3]", indexed[3], 4F);
            indexed[0] = 9F;
            t.Same("this[0] set", indexed, 9F, 2F, 3F, 4F);
            t.Throws<IndexOutOfRangeException>("this[4]", () => { float unused = indexed[4]; });
            t.Throws<IndexOutOfRangeException>("this[-1]", () => { float unused = indexed[-1]; });
            t.Throws<IndexOutOfRangeException>("this[4] set", () => { indexed[4] = 1F; });
            t.Same("failed set leaves the value", indexed, 9F, 2F, 3F, 4F);
            return t.Report();
        }
    }
}
