using System;
using System.Reflection;

namespace TolvuEngine
{
    // Calls a method by name when the engine's argument does not match its parameter
    // directly: the class library's binder converts it.
    internal sealed class SetupCoroutine
    {
        const BindingFlags kInstanceCall = BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Instance;
        const BindingFlags kStaticCall = BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static;

        public static object InvokeMember(object target, string name, object argument)
        {
            object[] args = argument != null ? new object[] { argument } : null;
            return target.GetType().InvokeMember(name, kInstanceCall, null, target, args, null, null, null);
        }

        public static object InvokeStatic(Type klass, string name, object argument)
        {
            object[] args = argument != null ? new object[] { argument } : null;
            return klass.InvokeMember(name, kStaticCall, null, null, args, null, null, null);
        }
    }

    // Reflection the engine asks for about script classes.
    internal sealed partial class AttributeHelperEngine
    {
        // The component types a script class requires; null when it requires none.
        public static Type[] GetRequiredComponents(Type klass)
        {
            return null;
        }

        public static bool CheckIsEditorScript(Type klass)
        {
            return false;
        }
    }

    public static partial class StackTraceUtility
    {
        static string projectFolder = "";

        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder;
        }

        public static string ExtractStackTrace()
        {
            return PostprocessStacktrace(new System.Diagnostics.StackTrace(1, true).ToString(), false);
        }

        internal static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            Exception e = exception as Exception;
            message = e != null ? e.GetType().Name + ": " + e.Message : "";
            stackTrace = e != null && e.StackTrace != null ? PostprocessStacktrace(e.StackTrace, true) : "";
        }

        internal static string PostprocessStacktrace(string trace, bool strip)
        {
            if (trace == null)
                return "";
            return projectFolder.Length != 0 ? trace.Replace(projectFolder, "") : trace;
        }
    }

    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4
    }

    public sealed partial class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        // Called by the engine for each log message once a handler is registered.
        static void CallLogCallback(string message, string stackTrace, LogType type)
        {
        }
    }

    // Managed console output; the engine prints what it is given.
    public sealed partial class TolvuLogWriter
    {
    }

    public sealed partial class CacheIndex
    {
    }

    public partial struct LayerMask
    {
    }
}
