using System;
using System.Collections.Generic;
using System.Text;
using TolvuEngine;

namespace TolvuTweenTests
{
    // One table of cases: each check records a pass or a named failure; Report() gives
    // "N passed, N failed" followed by one line per failing case.
    public sealed class Checks
    {
        readonly StringBuilder m_Failures = new StringBuilder();
        int m_Passed;
        int m_Failed;

        // Fixed-point with the float's bits: the class library's float formatting needs a
        // native helper that the embedded runtime may not have.
        public static string Show(double value)
        {
            if (Double.IsNaN(value))
                return "NaN";
            if (Double.IsInfinity(value))
                return value > 0 ? "+inf" : "-inf";
            string sign = value < 0 ? "-" : "";
            double magnitude = Math.Abs(value);
            long whole = (long)Math.Floor(magnitude);
            long fraction = (long)Math.Round((magnitude - whole) * 1e9);
            if (fraction >= 1000000000L)
            {
                whole += 1;
                fraction -= 1000000000L;
            }
            int bits = BitConverter.ToInt32(BitConverter.GetBytes((float)value), 0);
            return sign + whole + "." + fraction.ToString("D9") + " (0x" + bits.ToString("X8") + ")";
        }

        public static string Show(Vector3 v) { return "(" + Show(v.x) + ", " + Show(v.y) + ", " + Show(v.z) + ")"; }
        public static string Show(Color c) { return "(" + Show(c.r) + ", " + Show(c.g) + ", " + Show(c.b) + ", " + Show(c.a) + ")"; }

        public void Fail(string name, string detail)
        {
            m_Failed++;
            m_Failures.Append(name).Append(": ").Append(detail).Append('\n');
        }

        public void Pass() { m_Passed++; }

        public void True(string name, bool condition)
        {
            if (condition)
                Pass();
            else
                Fail(name, "does not hold");
        }

        // Within tolerance; a NaN expectation needs a NaN.
        public void Near(string name, double actual, double expected, double tolerance)
        {
            bool ok = Double.IsNaN(expected) ? Double.IsNaN(actual) : Math.Abs(actual - expected) <= tolerance;
            if (ok)
                Pass();
            else
                Fail(name, "got " + Show(actual) + ", expected " + Show(expected) + " within " + Show(tolerance));
        }

        public void Near(string name, Vector3 actual, Vector3 expected, double tolerance)
        {
            bool ok = Math.Abs(actual.x - expected.x) <= tolerance && Math.Abs(actual.y - expected.y) <= tolerance &&
                      Math.Abs(actual.z - expected.z) <= tolerance;
            if (ok)
                Pass();
            else
                Fail(name, "got " + Show(actual) + ", expected " + Show(expected) + " within " + Show(tolerance));
        }

        public void Near(string name, Color actual, Color expected, double tolerance)
        {
            bool ok = true;
            for (int channel = 0; channel < 4; ++channel)
                ok &= Math.Abs(actual[channel] - expected[channel]) <= tolerance;
            if (ok)
                Pass();
            else
                Fail(name, "got " + Show(actual) + ", expected " + Show(expected) + " within " + Show(tolerance));
        }

        // Component by component, exactly.
        public void Same(string name, Vector3 actual, Vector3 expected)
        {
            if (actual.x == expected.x && actual.y == expected.y && actual.z == expected.z)
                Pass();
            else
                Fail(name, "got " + Show(actual) + ", expected " + Show(expected));
        }

        public void Same(string name, float actual, float expected)
        {
            if (actual == expected || (Single.IsNaN(actual) && Single.IsNaN(expected)))
                Pass();
            else
                Fail(name, "got " + Show(actual) + ", expected " + Show(expected));
        }

        public void Same(string name, object actual, object expected)
        {
            if (Equals(actual, expected))
                Pass();
            else
                Fail(name, "got " + Describe(actual) + ", expected " + Describe(expected));
        }

        // The exception the action threw, after checking its class; null when it threw none.
        public Exception Throws<T>(string name, Action action) where T : Exception
        {
            try
            {
                action();
            }
            catch (T e)
            {
                Pass();
                return e;
            }
            catch (Exception e)
            {
                Fail(name, "threw " + e.GetType().FullName + ": " + e.Message);
                return e;
            }
            Fail(name, "did not throw " + typeof(T).FullName);
            return null;
        }

        public void DoesNotThrow(string name, Action action)
        {
            try
            {
                action();
                Pass();
            }
            catch (Exception e)
            {
                Fail(name, "threw " + e.GetType().FullName + ": " + e.Message);
            }
        }

        public static string Describe(object value)
        {
            if (value == null)
                return "null";
            if (value is float)
                return "float " + Show((float)value);
            if (value is double)
                return "double " + Show((double)value);
            return value.GetType().Name + " " + value;
        }

        public string Report()
        {
            return m_Passed + " passed, " + m_Failed + " failed\n" + m_Failures;
        }
    }

    // What reached the log while recording, by type and text.
    public sealed class LogRecorder : IDisposable
    {
        public struct Entry
        {
            public LogType type;
            public string message;
        }

        readonly List<Entry> m_Entries = new List<Entry>();

        public LogRecorder()
        {
            Application.RegisterLogCallback(Record);
        }

        void Record(string message, string stackTrace, LogType type)
        {
            Entry entry;
            entry.type = type;
            entry.message = message;
            m_Entries.Add(entry);
        }

        public int Count(LogType type, string message)
        {
            int count = 0;
            foreach (Entry entry in m_Entries)
                if (entry.type == type && entry.message == message)
                    ++count;
            return count;
        }

        public int Total { get { return m_Entries.Count; } }

        // The entries so far, one a line, for failure messages.
        public string Text()
        {
            StringBuilder text = new StringBuilder();
            foreach (Entry entry in m_Entries)
                text.Append(entry.type).Append(": ").Append(entry.message).Append(" | ");
            return text.ToString();
        }

        public void Clear() { m_Entries.Clear(); }

        public void Dispose()
        {
            Application.RegisterLogCallback(null);
        }
    }
}
