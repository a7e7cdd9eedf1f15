using System;
using TolvuEngine;

// Script classes for the invocation, method-cache and behaviour tests. Lines marked
// "// line:NAME" are found by the tests in this file's text, never hard-coded.
namespace TolvuScriptTests
{
    public class Target
    {
    }

    public class DerivedTarget : Target
    {
    }

    public struct Pair
    {
        public int a;
        public int b;
    }

    public class Invocations
    {
        public static int calls;
        public static string last = "";

        public static void Reset()
        {
            calls = 0;
            last = "";
        }

        public void NoParameter() { calls++; last = "NoParameter"; }
        public void TakesObject(object value) { calls++; last = "TakesObject:" + (value == null ? "null" : value.GetType().Name); }
        public void TakesTarget(Target value) { calls++; last = "TakesTarget:" + value.GetType().Name; }
        public void TakesInt(int value) { calls++; last = "TakesInt:" + value; }
        public void TakesString(string value) { calls++; last = "TakesString:" + value; }
        public void TakesPair(Pair value) { calls++; last = "TakesPair:" + (value.a + value.b); }
        public void TakesTwo(int a, int b) { calls++; }
        public static void StaticNoParameter() { calls++; last = "StaticNoParameter"; }
        public void TakesFloat(float value) { calls++; last = "TakesFloat:" + value; }
        public static void StaticTakesFloat(float value) { calls++; last = "StaticTakesFloat:" + value; }
        public int Answer() { return 42; }

        public void Throws()
        {
            throw new InvalidOperationException("thrown on purpose"); // line:Throws
        }

        public void ThrowsInner()
        {
            try
            {
                throw new ArgumentException("the inner one"); // line:Inner
            }
            catch (Exception e)
            {
                throw new InvalidOperationException("the outer one", e);
            }
        }

        public void ThrowsBlank()
        {
            throw new InvalidOperationException("   ");
        }

        public void ThrowsUnformattable()
        {
            throw new UnformattableException();
        }

        public static void WritesToConsole()
        {
            Console.Write("plain ");
            Console.Write('c');
            Console.WriteLine("line {0}", 7);
            Console.Write(1.5f);
        }
    }

    // Asking for its stack trace throws, which the engine's exception logging must survive.
    public class UnformattableException : Exception
    {
        public override string StackTrace
        {
            get { throw new NotSupportedException("no trace for you"); }
        }
    }

    public class Overloads
    {
        public static string last = "";
        void Go() { last = "Go()"; }
        void Go(int value) { last = "Go(int)"; }
    }

    [RequiredComponents(typeof(Camera))]
    public class RequiresOne : MonoBehaviour
    {
    }

    [RequiredComponents(typeof(Behaviour), null, typeof(Component))]
    public class RequiresBelow : RequiresOne
    {
    }

    public class RequiresThroughBase : RequiresOne
    {
    }

    [RequiredComponents(typeof(Camera))]
    [RequiredComponents(typeof(Behaviour))]
    public class RequiresTwice : MonoBehaviour
    {
    }

    public class RequiresNothing : MonoBehaviour
    {
    }

    [Marker]
    public class EditorBase : MonoBehaviour
    {
    }

    public class EditorDerived : EditorBase
    {
    }
}

namespace TolvuScriptTests
{
    // Internal calls registered by the invocation tests themselves.
    public partial class Raises
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void RaiseLong(int length);
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void RaiseFormattedKinds(int kind);
    }
}

// Script classes of the method-cache tests.
namespace TolvuScriptTests
{
    using System.Collections;

    public class PlainBehaviour : MonoBehaviour
    {
        void Update() { }
        public void LateUpdate() { }
        void FixedUpdate() { }
        void Awake() { }
        void OnEnable() { }
        void OnDisable() { }
        void OnDestroy() { }
        void Start() { }
        void OnBecameVisible() { }
        void OnApplicationPause(bool paused) { }
        void OnTriggerEnter(Component other) { }
        void OnJointBreak(float force) { }
        void OnLevelWasLoaded(int level) { }
        void OnParticleCollision(object other) { }
        public static void Static() { }
    }

    public class PlainAsset : ScriptableObject
    {
        void OnEnable() { }
    }

    public class NotAScript
    {
        void Update() { }
    }

    public abstract class AbstractBehaviour : MonoBehaviour
    {
        void Update() { }
    }

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start()
        {
            LifeLog.Add("start");
            yield return null;
            LifeLog.Add("resumed");
        }
    }

    public class BaseScript : MonoBehaviour
    {
        protected void Update() { }
        void FixedUpdate() { }
    }

    public class DerivedScript : BaseScript
    {
        new void Update() { }
    }

    // Each method is a signature the cache refuses, with the text the test expects.
    public class BadSignatures : MonoBehaviour
    {
        void Update(int x) { }
        IEnumerator OnEnable() { yield return null; }
        IEnumerator OnDisable() { yield return null; }
        IEnumerator Main() { yield return null; }
        void OnBecameVisible(int x) { }
        void OnBecameInvisible(int a, int b) { }
        void OnApplicationPause(float value) { }
        void OnTriggerEnter(Camera other) { }
        void OnCollisionEnter(int value) { }
        void OnSerializeNetworkView(int a, int b, int c) { }
        void OnNetworkInstantiate() { }
        void OnRenderImage(int a) { }
        void LateUpdate() { }
    }

    public class BadImageEffect : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, int destination) { }
        void OnSerializeNetworkView(object stream) { }
    }

    // Every message whose argument is a named managed type, taken as object.
    public class ObjectMessages : MonoBehaviour
    {
        void OnServerInitialized(object player) { }
        void OnPlayerConnected(object player) { }
        void OnPlayerDisconnected(object player) { }
        void OnDisconnectedFromServer(object mode) { }
        void OnFailedToConnect(object error) { }
        void OnFailedToConnectToMasterServer(object error) { }
        void OnDisconnectedFromMasterServer(object mode) { }
        void OnMasterServerEvent(object serverEvent) { }
        void OnTerrainChanged(object flags) { }
        // Any other class is still refused for them.
        void OnConnectedToServer() { }
    }

    public class WrongNamedMessage : MonoBehaviour
    {
        void OnPlayerConnected(string player) { }
    }
}

// Script classes of the behaviour tests: each call appends its name to one log.
namespace TolvuScriptTests
{
    public static class LifeLog
    {
        public static string text = "";
        public static void Add(string entry) { text += entry + ";"; }
        public static void Clear() { text = ""; }
    }

    public class Recorder : MonoBehaviour
    {
        public static bool disableInAwake;
        public static bool throwInUpdate;
        void Awake()
        {
            LifeLog.Add("Awake");
            if (disableInAwake)
                enabled = false;
        }
        void OnEnable() { LifeLog.Add("OnEnable"); }
        void Start() { LifeLog.Add("Start"); }
        void Update()
        {
            LifeLog.Add("Update");
            if (throwInUpdate)
                throw new InvalidOperationException("update failed");
        }
        void LateUpdate() { LifeLog.Add("LateUpdate"); }
        void FixedUpdate() { LifeLog.Add("FixedUpdate"); }
        void OnDisable() { LifeLog.Add("OnDisable"); }
        void OnDestroy() { LifeLog.Add("OnDestroy"); }
    }

    // Without OnEnable its Awake waits for the next delayed-call pass.
    public class QuietRecorder : MonoBehaviour
    {
        void Awake() { LifeLog.Add("QAwake"); }
        void Start() { LifeLog.Add("QStart"); }
        void Update() { LifeLog.Add("QUpdate"); }
    }

    public class SecondRecorder : MonoBehaviour
    {
        void Update() { LifeLog.Add("Second"); }
    }

    public class SelfDestroyer : MonoBehaviour
    {
        void Awake()
        {
            LifeLog.Add("SAwake");
            TestHooks.DestroyImmediately(this);
        }
        void OnEnable() { LifeLog.Add("SOnEnable"); }
        void Start() { LifeLog.Add("SStart"); }
        void Update() { LifeLog.Add("SUpdate"); }
    }

    public class UpdateDestroyer : MonoBehaviour
    {
        public static bool destroyInUpdate;
        void Update()
        {
            LifeLog.Add("DUpdate");
            if (destroyInUpdate)
                TestHooks.DestroyImmediately(this);
        }
    }

    // Sets its target's enabled flag, when it has a target, from inside its Update.
    public class UpdateToggler : MonoBehaviour
    {
        public static MonoBehaviour target;
        public static bool enable;
        void Update()
        {
            LifeLog.Add("Toggler");
            if (target != null)
                target.enabled = enable;
        }
    }

    public class AssetRecorder : ScriptableObject
    {
        void OnEnable() { LifeLog.Add("AOnEnable"); }
        void Awake() { LifeLog.Add("AAwake"); }
        void OnDisable() { LifeLog.Add("AOnDisable"); }
        void OnDestroy() { LifeLog.Add("AOnDestroy"); }
    }

    public partial class TestHooks
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediately(TolvuEngine.Object target);
    }

    public static class BehaviourCalls
    {
        public static bool Toggle(Behaviour behaviour)
        {
            behaviour.enabled = !behaviour.enabled;
            return behaviour.enabled;
        }

        public static bool ToggleGUILayout(MonoBehaviour behaviour)
        {
            behaviour.useGUILayout = !behaviour.useGUILayout;
            return behaviour.useGUILayout;
        }

        public static void LogAll(TolvuEngine.Object context)
        {
            Debug.Log(42);
            Debug.LogWarning("careful");
            Debug.LogError("broken");
            Debug.LogWithContext("with context", context);
            Debug.LogWarningWithContext("warned", context);
            Debug.LogErrorWithContext("failed", context);
            Debug.Log(null);
            MonoBehaviour.PrintToLog(1.5f);
            Debug.DrawLine(Vector3.zero, Vector3.one);
            Debug.Break();
        }

        public static void LogErrorOfNull()
        {
            Debug.LogError(null);
        }

        public static string Text(TextAsset asset) { return asset.text + "|" + asset.ToString(); }
        public static int ByteCount(TextAsset asset) { return asset.bytes.Length; }
        public static bool DebugBuild() { return Debug.isDebugBuild; }
    }

    // The overloaded names a script author writes, inside a behaviour as print is.
    public class OverloadedLogger : MonoBehaviour
    {
        public static void LogOverloads(TolvuEngine.Object context)
        {
            Debug.Log("logged", context);
            Debug.LogWarning("warned", context);
            Debug.LogError("failed", context);
            Debug.Log(null, context);
            print("printed");
            print(null);
        }
    }
}

namespace TolvuScriptTests
{
    public static class ScriptableObjects
    {
        public static ScriptableObject ByName(string name) { return ScriptableObject.CreateInstance(name); }
        public static AssetRecorder Generic() { return ScriptableObject.CreateInstance<AssetRecorder>(); }
        public static ScriptableObject ByNew() { return new AssetRecorder(); }
    }

    // Receives script calls with an argument; each logs what it was given.
    public class Receiver : MonoBehaviour
    {
        void TakeInt(int v) { LifeLog.Add("int " + v); }
        void TakeFloat(float v) { LifeLog.Add("float " + v.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void TakeDouble(double v) { LifeLog.Add("double " + v.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void TakeObject(object v) { LifeLog.Add("object " + v); }

        // Engine messages.
        void OnLevelWasLoaded(int level) { LifeLog.Add("level " + level); }
        void OnApplicationPause(bool paused) { LifeLog.Add("pause " + paused); }
        void OnJointBreak(float force) { LifeLog.Add("joint " + force.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void OnParticleCollision(GameObject other) { LifeLog.Add("particle " + other.name); }
        void OnWillRenderObject() { LifeLog.Add("willRender"); }
        void OnBecameVisible() { LifeLog.Add("visible"); }
        System.Collections.IEnumerator OnApplicationQuit()
        {
            LifeLog.Add("quit");
            yield return null;
            LifeLog.Add("quit resumed");
        }

        System.Collections.IEnumerator Routine(string s)
        {
            LifeLog.Add("routine " + s);
            yield return null;
            LifeLog.Add("routine resumed");
        }
    }

    // An asynchronous operation as the engine hands one out, its native operation set by the test.
    public class TestOperation : AsyncOperation
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649
    }

    // A hand-written enumerator: its Current is a call with an effect, never a field to read.
    public class LoggingEnumerator : System.Collections.IEnumerator
    {
        int steps;
        public bool MoveNext() { steps++; LifeLog.Add("move " + steps); return steps <= 2; }
        public object Current
        {
            get { LifeLog.Add("current " + steps); return steps == 1 ? new WaitForEndOfFrame() : null; }
        }
        public void Reset() { }
    }

    // Coroutines driven by the tests: each logs where it is into LifeLog, between the markers
    // the test's player-loop hooks write.
    public class Waiter : MonoBehaviour
    {
        public static float seconds;
        public static Coroutine kept;
        public static int inners;
        public static object operation;

        System.Collections.IEnumerator Run(string kind)
        {
            LifeLog.Add("before " + kind);
            yield return Make(kind);
            LifeLog.Add("after " + kind);
        }

        object Make(string kind)
        {
            switch (kind)
            {
                case "seconds": return new WaitForSeconds(seconds);
                case "fixed": return new WaitForFixedUpdate();
                case "endOfFrame": return new WaitForEndOfFrame();
                case "running": return StartCoroutine(Inner());
                case "kept": return kept;
                case "operation": return operation;
                case "other": return 7;
                default: return null;
            }
        }

        System.Collections.IEnumerator Inner()
        {
            yield return null;
            yield return null;
            LifeLog.Add("inner done");
            inners++;
        }

        // Starts the coroutine that "kept" later waits for.
        void Keep() { kept = StartCoroutine(Inner()); }

        System.Collections.IEnumerator Loop(string name)
        {
            while (true)
            {
                LifeLog.Add(name);
                yield return null;
            }
        }

        System.Collections.IEnumerator Ticks()
        {
            for (int i = 0; ; ++i)
            {
                LifeLog.Add("tick" + i);
                yield return new WaitForSeconds(0);
            }
        }

        System.Collections.IEnumerator Ends() { LifeLog.Add("ends"); yield break; }

        System.Collections.IEnumerator Throws()
        {
            yield return null;
            throw new InvalidOperationException("coroutine broke");
        }

        System.Collections.IEnumerator WaitsForThrower()
        {
            yield return StartCoroutine("Throws");
            LifeLog.Add("after thrower");
        }

        System.Collections.IEnumerator StopsItself()
        {
            LifeLog.Add("stopping");
            StopAllCoroutines();
            yield return null;
            LifeLog.Add("not stopped");
        }

        // Handles made and dropped while their coroutines run and end, with full collections
        // (and their finalizers) in between.
        System.Collections.IEnumerator Short(int frames)
        {
            for (int i = 0; i < frames; ++i)
                yield return null;
        }

        void Churn(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                StartCoroutine(Short(i % 3 + 1));
                if (i % 16 == 0)
                {
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                }
            }
        }

        static void Collect()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        Coroutine StartLoopFromEnumerator() { return StartCoroutine(Loop("auto")); }
        Coroutine StartEnds() { return StartCoroutine("Ends"); }
        Coroutine StartAutoNull() { return StartCoroutine((System.Collections.IEnumerator)null); }
        Coroutine StartLogging() { return StartCoroutine(new LoggingEnumerator()); }

        // A value-type element: the compiler's iterator boxes it in its get_Current.
        System.Collections.Generic.IEnumerator<int> Numbers()
        {
            LifeLog.Add("one");
            yield return 1;
            LifeLog.Add("two");
            yield return 2;
            LifeLog.Add("numbers done");
        }
        Coroutine StartNumbers() { return StartCoroutine(Numbers()); }

        void Ping() { LifeLog.Add("ping"); }
        void Pong() { LifeLog.Add("pong"); }
        void InvokeFor(string name, float delay, float rate)
        {
            if (rate < 0) Invoke(name, delay);
            else InvokeRepeating(name, delay, rate);
        }
        bool Invoking(string name) { return name == null ? IsInvoking() : IsInvoking(name); }
        void Cancel(string name) { if (name == null) CancelInvoke(); else CancelInvoke(name); }
        void StopByName(string name) { StopCoroutine(name); }
    }

    // Every message the engine sends to scripts, and three it keeps to its own components,
    // each taken without parameters.
    public class MsgEveryMessage : MonoBehaviour
    {
        void OnTriggerEnter() { LifeLog.Add("OnTriggerEnter"); }
        void OnTriggerExit() { LifeLog.Add("OnTriggerExit"); }
        void OnTriggerStay() { LifeLog.Add("OnTriggerStay"); }
        void OnCollisionEnter() { LifeLog.Add("OnCollisionEnter"); }
        void OnCollisionExit() { LifeLog.Add("OnCollisionExit"); }
        void OnCollisionStay() { LifeLog.Add("OnCollisionStay"); }
        void OnJointBreak() { LifeLog.Add("OnJointBreak"); }
        void OnParticleCollision() { LifeLog.Add("OnParticleCollision"); }
        void OnBecameVisible() { LifeLog.Add("OnBecameVisible"); }
        void OnBecameInvisible() { LifeLog.Add("OnBecameInvisible"); }
        void OnWillRenderObject() { LifeLog.Add("OnWillRenderObject"); }
        void OnPreCull() { LifeLog.Add("OnPreCull"); }
        void OnPostRender() { LifeLog.Add("OnPostRender"); }
        void OnPreRender() { LifeLog.Add("OnPreRender"); }
        void OnControllerColliderHit() { LifeLog.Add("OnControllerColliderHit"); }
        void ShiftLightmapIndex() { LifeLog.Add("ShiftLightmapIndex"); }
        void OnServerInitialized() { LifeLog.Add("OnServerInitialized"); }
        void OnPlayerConnected() { LifeLog.Add("OnPlayerConnected"); }
        void OnConnectedToServer() { LifeLog.Add("OnConnectedToServer"); }
        void OnPlayerDisconnected() { LifeLog.Add("OnPlayerDisconnected"); }
        void OnDisconnectedFromServer() { LifeLog.Add("OnDisconnectedFromServer"); }
        void OnFailedToConnect() { LifeLog.Add("OnFailedToConnect"); }
        void OnFailedToConnectToMasterServer() { LifeLog.Add("OnFailedToConnectToMasterServer"); }
        void OnDisconnectedFromMasterServer() { LifeLog.Add("OnDisconnectedFromMasterServer"); }
        void OnMasterServerEvent() { LifeLog.Add("OnMasterServerEvent"); }
        void OnLevelWasLoaded() { LifeLog.Add("OnLevelWasLoaded"); }
        void OnApplicationPause() { LifeLog.Add("OnApplicationPause"); }
        void OnApplicationFocus() { LifeLog.Add("OnApplicationFocus"); }
        void OnApplicationQuit() { LifeLog.Add("OnApplicationQuit"); }
        void OnTerrainChanged() { LifeLog.Add("OnTerrainChanged"); }
        void SetLightmapIndex() { LifeLog.Add("SetLightmapIndex"); }
        void OnLayersChanged() { LifeLog.Add("OnLayersChanged"); }
        void OnDidAddComponent() { LifeLog.Add("OnDidAddComponent"); }
        void OnTransformChanged() { LifeLog.Add("OnTransformChanged"); }
    }

    public class MsgPing : MonoBehaviour
    {
        void Ping() { LifeLog.Add("ping " + gameObject.name); }
    }

    public static class MsgCalls
    {
        public static void Broadcast(GameObject target, string name) { target.BroadcastMessage(name); }
        public static void Send(GameObject target, string name, int options)
        {
            target.SendMessage(name, null, (SendMessageOptions)options);
        }
    }

    public class MsgGUI : MonoBehaviour
    {
        public static bool throwInGUI;
        void Start() { LifeLog.Add("Start"); }
        void OnGUI()
        {
            LifeLog.Add("OnGUI");
            if (throwInGUI)
                throw new System.InvalidOperationException("thrown in OnGUI");
        }
        void WithParameter(int value) { LifeLog.Add("WithParameter " + value); }
        static void Global() { LifeLog.Add("Global"); }
    }

    public class MsgImageEffect : MonoBehaviour
    {
        void Start() { LifeLog.Add("Start"); }
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            LifeLog.Add("OnRenderImage " + source.name + " " + destination.name);
        }
    }

    // Destroys its own component while AddComponent is still adding it.
    public class MsgSelfRemover : MonoBehaviour
    {
        void Awake()
        {
            LifeLog.Add("Awake");
            DestroyImmediate(this);
        }
        void OnEnable() { LifeLog.Add("OnEnable"); }
    }

    public static class MsgAdding
    {
        public static string AddByType(GameObject target)
        {
            Component added = target.AddComponent(typeof(MsgSelfRemover));
            return added == null ? "null" : "component";
        }
    }
}
