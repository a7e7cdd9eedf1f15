// The scripting API driven by fuzz bytes: each step takes an operation and its arguments
// from the bytes (NaN, infinities, extreme integers, NUL characters, null and destroyed
// objects among them) and calls it, catching what it throws. A behaviour whose life-cycle
// calls and message handler take further steps makes the engine call back into the driver
// while it is in the middle of its own work (re-entrant destruction, activation, messages).
using System;
using System.Collections.Generic;
using TolvuEngine;
using Object = TolvuEngine.Object;

namespace TolvuFuzz
{
    public class Reentrant : MonoBehaviour
    {
        void Awake() { ApiDriver.Nested(); }
        void OnEnable() { ApiDriver.Nested(); }
        void OnDisable() { ApiDriver.Nested(); }
        void Ping() { ApiDriver.Nested(); }
        void OnDestroy() { ApiDriver.Nested(); }
    }

    public static class ApiDriver
    {
        const int kMaxSteps = 96;
        const int kMaxNesting = 6;

        static byte[] s_Data = new byte[0];
        static int s_At;
        static int s_Steps;
        static int s_Nesting;
        static readonly List<Object> s_Made = new List<Object>();

        static readonly string[] kStrings = {
            "", "\0", "Rigidbody", "Rigidbody\0Junk", "BoxCollider", "Transform", "TolvuFuzz.Reentrant", "Reentrant",
            "Ping", "Ping\0", "Untagged", "MainCamera", "a/b/../c", "/", "..", "key\0key", "x\0y", null,
            new string('z', 300), "\ud800", "GameObject", "Awake"
        };

        // The entry point: one input, then every object it made is destroyed.
        public static void Run(byte[] data)
        {
            s_Data = data ?? new byte[0];
            s_At = 0;
            s_Steps = 0;
            s_Nesting = 0;
            while (s_At < s_Data.Length && s_Steps < kMaxSteps)
                Step();
            s_Data = new byte[0];
            foreach (Object made in s_Made.ToArray())
            {
                try
                {
                    if (made != null)
                        Object.DestroyImmediate(made);
                }
                catch (Exception)
                {
                }
            }
            s_Made.Clear();
        }

        // A step taken from inside a life-cycle call or a message, boundedly.
        public static void Nested()
        {
            if (s_Nesting < kMaxNesting && s_At < s_Data.Length && s_Steps < kMaxSteps)
                Step();
        }

        static int Byte() { return s_At < s_Data.Length ? s_Data[s_At++] : 0; }

        static float Float()
        {
            switch (Byte() % 10)
            {
            case 0: return float.NaN;
            case 1: return float.PositiveInfinity;
            case 2: return float.NegativeInfinity;
            case 3: return float.MaxValue;
            case 4: return -float.MaxValue;
            case 5: return 1e-38f;
            case 6: return 0;
            case 7: return 3e9f;
            default: return (sbyte)Byte();
            }
        }

        static int Int()
        {
            switch (Byte() % 8)
            {
            case 0: return int.MaxValue;
            case 1: return int.MinValue;
            case 2: return -1;
            case 3: return int.MaxValue - 1;
            case 4: return 1 << 20;
            default: return (sbyte)Byte();
            }
        }

        static bool Bool() { return (Byte() & 1) != 0; }
        static string String() { return kStrings[Byte() % kStrings.Length]; }
        static Vector3 Vector() { return new Vector3(Float(), Float(), Float()); }

        // One of the objects made so far (perhaps destroyed by now), or null.
        static Object Made()
        {
            int pick = Byte();
            if (s_Made.Count == 0 || pick % 8 == 0)
                return null;
            return s_Made[pick % s_Made.Count];
        }

        static GameObject AnyGameObject()
        {
            Object made = Made();
            if (made is GameObject)
                return (GameObject)made;
            Component component = made as Component;
            return component != null ? component.gameObject : null;
        }

        static void Keep(Object made)
        {
            if (made != null && s_Made.Count < 64)
                s_Made.Add(made);
        }

        static System.Type ComponentType()
        {
            switch (Byte() % 5)
            {
            case 0: return typeof(Rigidbody);
            case 1: return typeof(BoxCollider);
            case 2: return typeof(SphereCollider);
            case 3: return typeof(Transform);
            default: return typeof(Reentrant);
            }
        }

        static void Step()
        {
            ++s_Steps;
            ++s_Nesting;
            try
            {
                Operation(Byte() % 40);
            }
            catch (Exception)
            {
                // Managed exceptions are answers; only a crash or a sanitizer report is a finding.
            }
            finally
            {
                --s_Nesting;
            }
        }

        static void Operation(int operation)
        {
            GameObject go;
            Rigidbody body;
            switch (operation)
            {
            case 0: Keep(new GameObject(String())); break;
            case 1: go = AnyGameObject(); Keep(go.AddComponent(ComponentType())); break;
            case 2: go = AnyGameObject(); Keep(go.AddComponent(String())); break;
            case 3: Object.DestroyImmediate(Made()); break;
            case 4: Object.Destroy(Made(), Float()); break;
            case 5: Keep(Object.Instantiate(Made())); break;
            case 6: Keep(Object.Instantiate(Made(), Vector(), new Quaternion(Float(), Float(), Float(), Float()))); break;
            case 7: AnyGameObject().active = Bool(); break;
            case 8: go = AnyGameObject(); go.transform.parent = AnyGameObject().transform; break;
            case 9: AnyGameObject().transform.position = Vector(); break;
            case 10: AnyGameObject().transform.localScale = Vector(); break;
            case 11: AnyGameObject().transform.rotation = new Quaternion(Float(), Float(), Float(), Float()); break;
            case 12: AnyGameObject().transform.InverseTransformPoint(Vector()); break;
            case 13: { Transform t = AnyGameObject().transform; Vector3 s = t.lossyScale; Matrix4x4 m = t.worldToLocalMatrix; s.x += m.m03; } break;
            case 14: AnyGameObject().SendMessage(String(), Made(), SendMessageOptions.DontRequireReceiver); break;
            case 15: AnyGameObject().BroadcastMessage(String(), null, SendMessageOptions.DontRequireReceiver); break;
            case 16: AnyGameObject().SendMessageUpwards(String(), Float(), SendMessageOptions.DontRequireReceiver); break;
            case 17: body = AnyGameObject().rigidbody; body.AddForce(Vector(), (ForceMode)(Byte() % 6)); break;
            case 18: body = AnyGameObject().rigidbody; body.AddTorque(Vector()); break;
            case 19: body = AnyGameObject().rigidbody; body.AddExplosionForce(Float(), Vector(), Float(), Float()); break;
            case 20: body = AnyGameObject().rigidbody; body.AddForceAtPosition(Vector(), Vector()); break;
            case 21: body = AnyGameObject().rigidbody; body.velocity = Vector(); break;
            case 22: Physics.CheckCapsule(Vector(), Vector(), Float()); break;
            case 23: Physics.CheckSphere(Vector(), Float()); break;
            case 24: Physics.OverlapSphere(Vector(), Float()); break;
            case 25: Physics.Raycast(Vector(), Vector(), Float()); break;
            case 26: Physics.RaycastAll(Vector(), Vector(), Float()); break;
            case 27: { RaycastHit hit; Physics.CapsuleCast(Vector(), Vector(), Float(), Vector(), out hit, Float(), Int()); } break;
            case 28: Physics.CapsuleCastAll(Vector(), Vector(), Float(), Vector(), Float()); break;
            case 29: PlayerPrefs.SetString(String(), String()); break;
            case 30: PlayerPrefs.GetString(String(), String()); break;
            case 31: PlayerPrefs.SetInt(String(), Int()); PlayerPrefs.DeleteKey(String()); break;
            case 32: GameObject.Find(String()); break;
            case 33: AnyGameObject().name = String(); break;
            case 34: AnyGameObject().tag = String(); break;
            case 35: AnyGameObject().GetComponent(String()); break;
            case 36: { Behaviour behaviour = AnyGameObject().GetComponent(typeof(Reentrant)) as Behaviour; behaviour.enabled = Bool(); } break;
            case 37: AnyGameObject().transform.Find(String()); break;
            case 38: { Transform t = AnyGameObject().transform; t.DetachChildren(); t.Rotate(Vector()); } break;
            default: { Transform t = AnyGameObject().transform; t.LookAt(Vector()); t.Translate(Vector()); } break;
            }
        }
    }
}
