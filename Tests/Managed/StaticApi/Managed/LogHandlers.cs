using System.Text;
using System.Threading;
using TolvuEngine;

namespace StaticApiTests
{
    // Script-side log handlers: each records what it received, one line per message.
    public static class LogHandlers
    {
        static readonly StringBuilder s_Seen = new StringBuilder();
        static int s_Calls;
        static int s_Depth;
        static int s_MaxDepth;
        static int s_LastThread;

        static void Record(string message, string stackTrace, LogType type)
        {
            lock (s_Seen)
            {
                s_Calls++;
                s_LastThread = Thread.CurrentThread.ManagedThreadId;
                s_Seen.Append((int)type).Append('|').Append(message).Append('|').Append(stackTrace).Append('\n');
            }
        }

        static void Throwing(string message, string stackTrace, LogType type)
        {
            s_Depth++;
            if (s_Depth > s_MaxDepth)
                s_MaxDepth = s_Depth;
            s_Calls++;
            try
            {
                throw new System.InvalidOperationException("handler failed");
            }
            finally
            {
                s_Depth--;
            }
        }

        public static void Register() { Application.RegisterLogCallback(Record); }
        public static void RegisterThreaded() { Application.RegisterLogCallbackThreaded(Record); }
        public static void RegisterThrowing() { Application.RegisterLogCallback(Throwing); }
        public static void Unregister() { Application.RegisterLogCallback(null); }

        public static void Reset()
        {
            lock (s_Seen)
            {
                s_Seen.Length = 0;
                s_Calls = 0;
                s_MaxDepth = 0;
                s_LastThread = 0;
            }
        }

        public static string Seen() { lock (s_Seen) return s_Seen.ToString(); }
        public static int Calls() { return s_Calls; }
        public static int MaxDepth() { return s_MaxDepth; }
        public static int LastThread() { return s_LastThread; }
        public static int MainThread() { return Thread.CurrentThread.ManagedThreadId; }
    }
}
