using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace TolvuEngine
{
    // Turns exceptions and raw runtime stack traces into the engine's compact form, whose
    // frames end in "(at File.cs:Line)". The engine calls these by name when it logs an
    // exception that came back from a script.
    public static partial class StackTraceUtility
    {
        static string projectFolder = "";

        const string kLineSeparator = "\n";
        const string kMessageSeparator = ": ";
        const string kInnerExceptionPrefix = "Rethrow as ";
        const string kNullException = "The exception given to the stack-trace extraction was absent.";
        const string kNotAnException = "The object passed to the stack-trace extraction is not an exception: it is of an unrelated class.";
        // Frames of these namespaces are the engine's and the class library's, not the script's.
        static readonly string[] kHiddenTypePrefixes = {
            "TolvuEngine.", "TolvuEditor.", "System.", "TolvuScript.Lang.", "Boo.Lang.", "TolvuEngine.SetupCoroutine"
        };
        const string kSkippedLinePrefix = "at (wrapper ma";
        // Everything below the engine's invoke helper is the engine's own call.
        const string kStopPrefix = "at TolvuEngine.SetupCoroutine.InvokeMember (System";
        const string kSystemFrameCut = " [0x";
        static readonly string[] kSkippedLineMarkers = {
            "System.Reflection.RuntimeMe", "System.RuntimeType.Invoke", "System.Reflection.MethodBase."
        };
        const string kSkippedLineBegin = "[";
        const string kSkippedLineEnd = "]";
        const string kRemovedLinePrefix = "at ";
        const string kRemovedSpanOpening = "[0x";
        const string kRemovedText = "  in <filename unknown>:0";
        const string kLocationMarker = "  in ";
        const string kLocationText = " (at ";
        const string kClosingText = ")";
        const string kNamespaceSeparator = ".";
        const string kClassSeparator = ":";
        const string kParameterListOpening = "(";
        const string kParameterSeparator = ", ";
        // Frames of the log class itself carry no location: it is where every message passes.
        const string kClassWithoutLocation = "Debug";
        const string kNamespaceWithoutLocation = "TolvuEngine";

        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder;
        }

        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return FormatStackTrace(trace);
        }

        static bool IsHiddenFrameTypeName(object text)
        {
            string name = (string)text;
            foreach (string prefix in kHiddenTypePrefixes)
            {
                if (name.StartsWith(prefix, StringComparison.Ordinal))
                    return true;
            }
            return false;
        }

        public static string ExceptionToText(object exception)
        {
            string message;
            string stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + kLineSeparator + stackTrace;
        }

        internal static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException(kNullException);
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException(kNotAnException);

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string trace = "";
            for (Exception current = exception; current != null; current = current.InnerException)
            {
                if (trace.Length == 0)
                    trace = current.StackTrace;
                else
                    trace = current.StackTrace + kLineSeparator + trace;
                if (trace == null)
                    trace = "";

                string line = current.GetType().Name;
                if (current.Message != null && current.Message.Trim().Length != 0)
                    line += kMessageSeparator + current.Message;
                message = line;
                if (current.InnerException != null)
                    trace = kInnerExceptionPrefix + line + kLineSeparator + trace;
            }
            builder.Append(trace + kLineSeparator);
            builder.Append(FormatStackTrace(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        internal static string PostprocessStacktrace(string trace, bool strip)
        {
            if (trace == null)
                return "";
            string[] lines = trace.Split('\n');
            StringBuilder builder = new StringBuilder(trace.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line[0] == '\n')
                    continue;
                if (line.StartsWith(kSkippedLinePrefix, StringComparison.Ordinal))
                    continue;
                if (strip && line.StartsWith(kStopPrefix, StringComparison.Ordinal))
                    break;
                if (strip && i < lines.Length - 1 && IsHiddenFrameTypeName(line))
                {
                    if (IsHiddenFrameTypeName(lines[i + 1]))
                        continue;
                    int cut = line.IndexOf(kSystemFrameCut, StringComparison.Ordinal);
                    if (cut != -1)
                        line = line.Substring(0, cut);
                }
                bool skipped = false;
                foreach (string marker in kSkippedLineMarkers)
                    skipped = skipped || line.IndexOf(marker, StringComparison.Ordinal) != -1;
                if (skipped)
                    continue;
                if (strip && line.StartsWith(kSkippedLineBegin, StringComparison.Ordinal) && line.EndsWith(kSkippedLineEnd, StringComparison.Ordinal))
                    continue;
                if (line.StartsWith(kRemovedLinePrefix, StringComparison.Ordinal))
                    line = line.Substring(3);

                int opening = line.IndexOf(kRemovedSpanOpening, StringComparison.Ordinal);
                int closing = opening != -1 ? line.IndexOf(kSkippedLineEnd, opening, StringComparison.Ordinal) : -1;
                if (opening != -1 && closing > opening)
                    line = line.Remove(opening, closing - opening + 1);

                line = line.Replace(kRemovedText, "");
                if (projectFolder.Length != 0)
                    line = line.Replace(projectFolder, "");
                line = line.Replace('\\', '/');

                int location = line.LastIndexOf(kLocationMarker, StringComparison.Ordinal);
                if (location != -1)
                {
                    line = line.Remove(location, kLocationMarker.Length).Insert(location, kLocationText);
                    line += kClosingText;
                }
                builder.Append(line + kLineSeparator);
            }
            return builder.ToString();
        }

        public static string FormatStackTrace(StackTrace trace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < trace.FrameCount; i++)
            {
                StackFrame frame = trace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;

                string nameSpace = type.Namespace;
                if (nameSpace != null && nameSpace.Length != 0)
                {
                    builder.Append(nameSpace);
                    builder.Append(kNamespaceSeparator);
                }
                builder.Append(type.Name);
                builder.Append(kClassSeparator);
                builder.Append(method.Name);
                builder.Append(kParameterListOpening);
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p != 0)
                        builder.Append(kParameterSeparator);
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(kClosingText);

                string file = frame.GetFileName();
                if (file != null && !(type.Name == kClassWithoutLocation && type.Namespace == kNamespaceWithoutLocation))
                {
                    builder.Append(kLocationText);
                    if (projectFolder.Length != 0 && file.StartsWith(projectFolder, StringComparison.Ordinal))
                        file = file.Substring(projectFolder.Length);
                    builder.Append(file);
                    builder.Append(kClassSeparator);
                    builder.Append(frame.GetFileLineNumber());
                    builder.Append(kClosingText);
                }
                builder.Append(kLineSeparator);
            }
            return builder.ToString();
        }
    }

    // The engine's exception for misuse a script can correct.
    [Serializable]
    public class TolvuException : Exception
    {
        const int kPointerError = unchecked((int)0x80004003);
        const string kDefaultMessage = "An engine operation has failed.";

        public TolvuException() : base(kDefaultMessage) { HResult = kPointerError; }
        public TolvuException(string message) : base(message) { HResult = kPointerError; }
        public TolvuException(string message, Exception inner) : base(message, inner) { HResult = kPointerError; }
        protected TolvuException(System.Runtime.Serialization.SerializationInfo info, System.Runtime.Serialization.StreamingContext context)
            : base(info, context) { }
    }

    // Three more of the same shape; the engine throws none of them.
    [Serializable]
    public class EngineExceptionA : Exception
    {
        const int kPointerError = unchecked((int)0x80004003);
        const string kDefaultMessage = "An engine operation has failed.";

        public EngineExceptionA() : base(kDefaultMessage) { HResult = kPointerError; }
        public EngineExceptionA(string message) : base(message) { HResult = kPointerError; }
        public EngineExceptionA(string message, Exception inner) : base(message, inner) { HResult = kPointerError; }
        protected EngineExceptionA(System.Runtime.Serialization.SerializationInfo info, System.Runtime.Serialization.StreamingContext context)
            : base(info, context) { }
    }

    [Serializable]
    public class EngineExceptionB : Exception
    {
        const int kPointerError = unchecked((int)0x80004003);
        const string kDefaultMessage = "An engine operation has failed.";

        public EngineExceptionB() : base(kDefaultMessage) { HResult = kPointerError; }
        public EngineExceptionB(string message) : base(message) { HResult = kPointerError; }
        public EngineExceptionB(string message, Exception inner) : base(message, inner) { HResult = kPointerError; }
        protected EngineExceptionB(System.Runtime.Serialization.SerializationInfo info, System.Runtime.Serialization.StreamingContext context)
            : base(info, context) { }
    }

    [Serializable]
    public class EngineExceptionC : Exception
    {
        const int kPointerError = unchecked((int)0x80004003);
        const string kDefaultMessage = "An engine operation has failed.";

        public EngineExceptionC() : base(kDefaultMessage) { HResult = kPointerError; }
        public EngineExceptionC(string message) : base(message) { HResult = kPointerError; }
        public EngineExceptionC(string message, Exception inner) : base(message, inner) { HResult = kPointerError; }
        protected EngineExceptionC(System.Runtime.Serialization.SerializationInfo info, System.Runtime.Serialization.StreamingContext context)
            : base(info, context) { }
    }

    // Console output of managed code, sent to the engine's console.
    public sealed partial class TolvuLogWriter : System.IO.TextWriter
    {
        public TolvuLogWriter() : base()
        {
        }

        public static void InstallAsConsoleOutput()
        {
            Console.SetOut(new TolvuLogWriter());
        }

        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public override void Write(char value)
        {
            WriteStringToTolvuLog(value.ToString());
        }

        public override void Write(string s)
        {
            WriteStringToTolvuLog(s);
        }
    }
}
