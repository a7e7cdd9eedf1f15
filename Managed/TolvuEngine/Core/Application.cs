using System;
using System.Collections;
using System.Globalization;
using System.Text;

namespace TolvuEngine
{
    public enum RuntimePlatform
    {
        OSXEditor = 0,
        OSXPlayer = 1,
        WindowsPlayer = 2,
        OSXWebPlayer = 3,
        OSXDashboardPlayer = 4,
        WindowsWebPlayer = 5,
        WiiPlayer = 6,
        WindowsEditor = 7,
        IPhonePlayer = 8
    }

    // Priority of the background loading thread and its per-frame integration time.
    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4
    }

    public enum SystemLanguage
    {
        Afrikaans = 0, Arabic = 1, Basque = 2, Belarusian = 3, Bulgarian = 4, Catalan = 5, Chinese = 6,
        Czech = 7, Danish = 8, Dutch = 9, English = 10, Estonian = 11, Faroese = 12, Finnish = 13,
        French = 14, German = 15, Greek = 16, Hebrew = 17, Hugarian = 18, Icelandic = 19, Indonesian = 20,
        Italian = 21, Japanese = 22, Korean = 23, Latvian = 24, Lithuanian = 25, Norwegian = 26,
        Polish = 27, Portuguese = 28, Romanian = 29, Russian = 30, SerboCroatian = 31, Slovak = 32,
        Slovenian = 33, Spanish = 34, Swedish = 35, Thai = 36, Turkish = 37, Ukrainian = 38,
        Vietnamese = 39, Unknown = 40
    }

    public sealed partial class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        // Read without a lock by the thread that logs.
        private static volatile LogCallback s_LogCallback;

        public static void LoadLevel(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevel(string name) { LoadLevelAsync(name, -1, false, true); }
        public static AsyncOperation LoadLevelAsync(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsync(string levelName) { return LoadLevelAsync(levelName, -1, false, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(string levelName) { return LoadLevelAsync(levelName, -1, true, false); }
        public static void LoadLevelAdditive(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditive(string levelName) { LoadLevelAsync(levelName, -1, true, true); }

        public static float GetStreamProgressForLevel(string levelName) { return GetStreamProgressForLevelByName(levelName); }
        public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }

        public static bool isPlayer { get { return !isEditor; } }
        public static string absoluteUrl { get { return absoluteURL; } }

        // The text of one external-call argument, as a script expression.
        private static string ExternalCallArgumentText(object arg)
        {
            if (arg == null)
                return "null";
            if (arg is string)
            {
                string text = (string)arg;
                text = text.Replace("\\", "\\\\").Replace("\"", "\\\"").Replace("\n", "\\n");
                return "\"" + text + "\"";
            }
            if (arg is int || arg is short || arg is uint || arg is ushort || arg is byte)
                return arg.ToString();
            if (arg is float)
                return ((float)arg).ToString(CultureInfo.InvariantCulture);
            if (arg is double)
                return ((double)arg).ToString(CultureInfo.InvariantCulture);
            if (arg is char)
            {
                char c = (char)arg;
                return c == '"' ? "\"\\\"\"" : "\"" + c + "\"";
            }
            if (arg is bool)
                return (bool)arg ? "true" : "false";
            IList list = arg as IList;
            if (list != null)
            {
                StringBuilder builder = new StringBuilder("[");
                for (int i = 0; i < list.Count; i++)
                {
                    if (i != 0)
                        builder.Append(", ");
                    builder.Append(ExternalCallArgumentText(list[i]));
                }
                return builder.Append("]").ToString();
            }
            return arg.ToString();
        }

        public static void ExternalCall(string functionName, params object[] args)
        {
            StringBuilder builder = new StringBuilder();
            builder.Append(functionName).Append('(');
            if (args != null)
            {
                for (int i = 0; i < args.Length; i++)
                {
                    if (i != 0)
                        builder.Append(", ");
                    builder.Append(ExternalCallArgumentText(args[i]));
                }
            }
            builder.Append(");");
            Internal_ExternalCall(builder.ToString());
        }

        public static void ExternalEval(string script)
        {
            if (script.Length > 0 && script[script.Length - 1] != ';')
                script += ';';
            Internal_ExternalCall(script);
        }

        public static void RegisterLogCallback(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, false);
        }

        public static void RegisterLogCallbackThreaded(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, true);
        }

        // Called by the engine for each log message once a handler is registered.
        private static void CallLogCallback(string message, string stackTrace, LogType type)
        {
            LogCallback handler = s_LogCallback;
            if (handler != null)
                handler(message, stackTrace, type);
        }
    }

    public sealed partial class Random
    {
        public static int Range(int min, int max) { return RandomRangeInt(min, max); }

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 result;
                GetRandomUnitCircle(out result);
                return result;
            }
        }

        public static float RandomRange(float min, float max) { return Range(min, max); }
        public static int RandomRange(int min, int max) { return Range(min, max); }
    }

    // Thrown when the preference store refuses a value.
    public sealed class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error) : base(error)
        {
        }
    }

    public sealed partial class PlayerPrefs
    {
        public static void SetInt(string key, int value)
        {
            if (!TrySetInt(key, value))
                throw new PlayerPrefsException("Could not store preference value");
        }

        public static int GetInt(string key) { return GetInt(key, 0); }

        public static void SetFloat(string key, float value)
        {
            if (!TrySetFloat(key, value))
                throw new PlayerPrefsException("Could not store preference value");
        }

        public static float GetFloat(string key) { return GetFloat(key, 0.0F); }

        public static void SetString(string key, string value)
        {
            if (!TrySetSetString(key, value))
                throw new PlayerPrefsException("Could not store preference value");
        }

        public static string GetString(string key) { return GetString(key, ""); }
    }

    public sealed partial class SystemInfo
    {
    }

    public sealed partial class Profiler
    {
    }
}
