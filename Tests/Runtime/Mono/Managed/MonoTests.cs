using System.Text;

namespace TolvuTests
{
    public static class Probes
    {
        // Operands that the compiler cannot fold: the sum must be formed at run time.
        public static float PrecisionProbe(float big, float one)
        {
            return (big + one) - big;
        }

        public static string Identity(string s)
        {
            return s;
        }

        public static int Length(string s)
        {
            return s == null ? -1 : s.Length;
        }

        public static int CodeUnit(string s, int index)
        {
            return s[index];
        }

        public static string NonAscii()
        {
            return "Gr\u00fc\u00dfe \u03a9 \u20ac \U0001F600";
        }

        // count ASCII letters with a NUL at nulAt (negative: none).
        public static string AsciiWithNul(int count, int nulAt)
        {
            StringBuilder b = new StringBuilder(count);
            for (int i = 0; i < count; ++i)
                b.Append(i == nulAt ? '\0' : (char)('a' + i % 26));
            return b.ToString();
        }

        public static int SumInts(int[] values)
        {
            int sum = 0;
            foreach (int v in values)
                sum += v;
            return sum;
        }

        public static float SumVectors(TolvuTests.Vector[] values)
        {
            float sum = 0;
            foreach (Vector v in values)
                sum += v.x + 10 * v.y + 100 * v.z;
            return sum;
        }

        public static int CountObjects(TolvuEngine.Object[] values, TolvuEngine.Object expectedFirst)
        {
            if (values.Length == 0 || !object.ReferenceEquals(values[0], expectedFirst))
                return -1;
            int count = 0;
            foreach (TolvuEngine.Object o in values)
                if (!object.ReferenceEquals(o, null))
                    ++count;
            return count;
        }

        // Type, rank and length as the runtime sees them through the array's own header.
        public static string DescribeArray(object array)
        {
            System.Array a = array as System.Array;
            return a == null ? "not an array" : a.GetType().FullName + " " + a.Rank + " " + a.Length;
        }

        public static System.Type TypeOfObject()
        {
            return typeof(TolvuEngine.Object);
        }

        public static void Write(string s)
        {
            TolvuEngine.TolvuLogWriter.WriteStringToTolvuLog(s);
        }
    }

    public struct Vector
    {
        public float x, y, z;
    }

    // Value types with and without managed references inside.
    public struct PlainRecord
    {
        public Vector position;
        public int count;
        public System.IntPtr handle;
        public System.DayOfWeek day;
    }

    public struct HoldingRecord
    {
        public float weight;
        public object held;
    }

    public struct NestedHoldingRecord
    {
        public Vector position;
        public HoldingRecord inner;
    }
}

namespace TolvuTests
{
    // Declared and deliberately never registered.
    public static class Unbound
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void NotRegistered();

        public sealed class Inner
        {
            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
            public extern int NestedCall();
        }
    }
}
