using System;
using System.Text;
using TolvuEngine;

namespace TolvuMathTests
{
    // One table of cases: each check records a pass or a named failure; Report() gives
    // "N passed, N failed" followed by one line per failing case.
    public sealed class Table
    {
        readonly StringBuilder m_Failures = new StringBuilder();
        int m_Passed;
        int m_Failed;

        public static int Bits(float f) { return BitConverter.ToInt32(BitConverter.GetBytes(f), 0); }
        public static float FromBits(int bits) { return BitConverter.ToSingle(BitConverter.GetBytes(bits), 0); }

        // By bits: the class library's float formatting needs a native helper that the
        // embedded runtime may not find.
        static string Show(float f) { return "0x" + Bits(f).ToString("X8"); }

        void Fail(string name, string detail)
        {
            m_Failed++;
            m_Failures.Append(name).Append(": ").Append(detail).Append('\n');
        }

        // Bit-exact: NaN matches any NaN, and -0 does not match 0.
        public void Same(string name, float actual, float expected)
        {
            bool ok = Single.IsNaN(expected) ? Single.IsNaN(actual) : Bits(actual) == Bits(expected);
            if (ok)
                m_Passed++;
            else
                Fail(name, "got " + Show(actual) + ", expected " + Show(expected));
        }

        public void Same(string name, Vector3 actual, float x, float y, float z)
        {
            Same(name + ".x", actual.x, x);
            Same(name + ".y", actual.y, y);
            Same(name + ".z", actual.z, z);
        }

        public void Same(string name, Quaternion actual, float x, float y, float z, float w)
        {
            Same(name + ".x", actual.x, x);
            Same(name + ".y", actual.y, y);
            Same(name + ".z", actual.z, z);
            Same(name + ".w", actual.w, w);
        }

        public void Same(string name, Quaternion actual, Quaternion expected)
        {
            Same(name, actual, expected.x, expected.y, expected.z, expected.w);
        }

        public void Same(string name, long actual, long expected)
        {
            if (actual == expected)
                m_Passed++;
            else
                Fail(name, "got " + actual + ", expected " + expected);
        }

        public void Same(string name, bool actual, bool expected)
        {
            if (actual == expected)
                m_Passed++;
            else
                Fail(name, "got " + actual + ", expected " + expected);
        }

        public void Differs(string name, float actual, float other)
        {
            if (Bits(actual) != Bits(other))
                m_Passed++;
            else
                Fail(name, "both are " + Show(actual));
        }

        public void Throws<T>(string name, Action action) where T : Exception
        {
            try
            {
                action();
            }
            catch (T)
            {
                m_Passed++;
                return;
            }
            catch (Exception e)
            {
                Fail(name, "threw " + e.GetType().FullName);
                return;
            }
            Fail(name, "did not throw " + typeof(T).FullName);
        }

        public string Report()
        {
            return m_Passed + " passed, " + m_Failed + " failed\n" + m_Failures;
        }
    }
}
