using System;

namespace TolvuEngine
{
    // A component that can be switched on and off (enabled: generated).
    public partial class Behaviour
    {
    }

    // The base of every script component.
    public partial class MonoBehaviour
    {
        // Logs the message as Debug.Log does.
        public static void PrintToLog(object message)
        {
            Debug.Log(message);
        }

        // PrintToLog under the name scripts call it by.
        public static void print(object message)
        {
            Debug.Log(message);
        }

        public void CancelInvoke()
        {
            Internal_CancelInvokeAll();
        }

        public bool IsInvoking()
        {
            return Internal_IsInvokingAll();
        }

        public Coroutine StartCoroutine(System.Collections.IEnumerator routine)
        {
            return StartCoroutine_Auto(routine);
        }

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutine(methodName, null);
        }
    }

    // The base of script-defined assets without a game object.
    public partial class ScriptableObject
    {
        public void SetDirty()
        {
            INTERNAL_CALL_SetDirty(this);
        }

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }
    }

    // The scripts' door to the engine log.
    public sealed partial class Debug
    {
        const string kNullMessage = "Null";

        public static void DrawLine(Vector3 start, Vector3 end, Color color)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color);
        }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            DrawLine(start, end, Color.white);
        }

        public static void DrawLineAlong(Vector3 start, Vector3 direction)
        {
            DrawLineAlong(start, direction, Color.white);
        }

        public static void DrawLineAlong(Vector3 start, Vector3 direction, Color color)
        {
            DrawLine(start, start + direction, color);
        }

        public static void Log(object message)
        {
            Internal_Log(0, message != null ? message.ToString() : kNullMessage, null);
        }

        public static void LogWithContext(object message, Object context)
        {
            Internal_Log(0, message != null ? message.ToString() : kNullMessage, context);
        }

        // The context forms under the overloaded names scripts call them by.
        public static void Log(object message, Object context)
        {
            LogWithContext(message, context);
        }

        public static void LogError(object message, Object context)
        {
            LogErrorWithContext(message, context);
        }

        public static void LogWarning(object message, Object context)
        {
            LogWarningWithContext(message, context);
        }

        // The warning and error forms take the message as given: null throws in the caller.
        public static void LogError(object message)
        {
            Internal_Log(2, message.ToString(), null);
        }

        public static void LogErrorWithContext(object message, Object context)
        {
            Internal_Log(2, message.ToString(), context);
        }

        public static void LogWarning(object message)
        {
            Internal_Log(1, message.ToString(), null);
        }

        public static void LogWarningWithContext(object message, Object context)
        {
            Internal_Log(1, message.ToString(), context);
        }
    }

    // A text asset (text and bytes: generated).
    public partial class TextAsset : Object
    {
        public override string ToString()
        {
            return text;
        }
    }

    public class WaitInstructionBase
    {
    }

    public sealed partial class WaitForSeconds
    {
        // Read by the coroutine step as the delay; stored as given.
        internal float seconds;

        public WaitForSeconds(float seconds)
        {
            this.seconds = seconds;
        }
    }

    public sealed partial class Coroutine
    {
        // The engine's coroutine record; set only by the engine.
#pragma warning disable 0169, 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0169, 0649

        private Coroutine()
        {
        }

        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }

    // The base of references to engine records, compared by the record's address.
    public class NativeTrackedReference
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        public override bool Equals(object other)
        {
            return this == (other as NativeTrackedReference);
        }

        public override int GetHashCode()
        {
            return (int)m_Ptr;
        }

        public static bool operator ==(NativeTrackedReference a, NativeTrackedReference b)
        {
            object oa = a;
            object ob = b;
            if (oa == null && ob == null)
                return true;
            if (oa == null)
                return b.m_Ptr == IntPtr.Zero;
            if (ob == null)
                return a.m_Ptr == IntPtr.Zero;
            return a.m_Ptr == b.m_Ptr;
        }

        public static bool operator !=(NativeTrackedReference a, NativeTrackedReference b)
        {
            return !(a == b);
        }

        public static implicit operator bool(NativeTrackedReference a)
        {
            return a != null;
        }
    }
}
