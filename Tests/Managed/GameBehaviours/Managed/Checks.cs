using System;
using System.Text;
using TolvuEngine;

namespace TolvuGameTests
{
    // One table of cases: each check passes or records a named failure; Report() gives
    // "N passed, N failed" and a line per failure.
    public sealed class Checks
    {
        readonly StringBuilder m_Failures = new StringBuilder();
        int m_Passed;
        int m_Failed;

        public void Fail(string name, string detail)
        {
            m_Failed++;
            m_Failures.Append(name).Append(": ").Append(detail).Append('\n');
        }

        public void True(string name, bool condition)
        {
            if (condition)
                m_Passed++;
            else
                Fail(name, "does not hold");
        }

        public void Near(string name, double actual, double expected, double tolerance)
        {
            if (Math.Abs(actual - expected) <= tolerance)
                m_Passed++;
            else
                Fail(name, string.Format("got {0:R}, expected {1:R} within {2:R}", actual, expected, tolerance));
        }

        public void Near(string name, Vector3 actual, Vector3 expected, double tolerance)
        {
            Near(name + ".x", actual.x, expected.x, tolerance);
            Near(name + ".y", actual.y, expected.y, tolerance);
            Near(name + ".z", actual.z, expected.z, tolerance);
        }

        public void Equal(string name, long actual, long expected)
        {
            if (actual == expected)
                m_Passed++;
            else
                Fail(name, "got " + actual + ", expected " + expected);
        }

        public string Report()
        {
            return m_Passed + " passed, " + m_Failed + " failed\n" + m_Failures.ToString();
        }
    }
}
