using TolvuEngine;
using TolvuGameTests;

namespace TolvuGameBench
{
    // The lever scene of the behaviour tests, set up for frames of the set-up (no input) and
    // of the flight (tilt steering), and one plain method making the internal calls of a
    // set-up frame.
    public static class Frames
    {
        static LeverScene s_Scene;

        // The behaviours whose frame steps the host runs, in its order: pivot, weight, actor
        // (Update, LateUpdate), tilt reader, preview.
        public static Object[] Build(int dotCount)
        {
            s_Scene = new LeverScene(true, dotCount);
            return new Object[] {s_Scene.pivotHandle, s_Scene.weightHandle, s_Scene.physicsActor, s_Scene.tilt,
                                 s_Scene.preview};
        }

        // The lever scene goes, so that a later scene's actor is the only one.
        public static void TearDown()
        {
            if (s_Scene != null)
                s_Scene.Dispose();
            s_Scene = null;
        }

        public static void SetUp()
        {
            s_Scene.controller.attemptStarted = false;
            s_Scene.controller.running = false;
        }

        // Launched, with the dots' keep time over.
        public static void Flight()
        {
            s_Scene.controller.attemptStarted = true;
            s_Scene.controller.running = true;
            s_Scene.physicsActor.Launch();
            s_Scene.preview.keepLeft = 0;
        }

        static GameObject[] s_Dots;
        static Transform[] s_DotPlaces;
        static Transform s_Weight, s_Plank, s_Pivot, s_Actor;
        static Rigidbody s_WeightBody, s_PlankBody, s_ActorBody;
        static Collider s_Box, s_WeightBox, s_PivotBox;
        static Object s_Controller, s_Tilt, s_Hud;
        // The actor stands in no pad during the set-up.
        static Object s_Pad = null;

        public static void PreparePlain()
        {
            s_Weight = s_Scene.weight.transform;
            s_Plank = s_Scene.plank.transform;
            s_Pivot = s_Scene.pivot.transform;
            s_Actor = s_Scene.actor.transform;
            s_WeightBody = s_Scene.weight.rigidbody;
            s_PlankBody = s_Scene.plank.rigidbody;
            s_ActorBody = s_Scene.actor.rigidbody;
            s_Box = s_Scene.plank.collider;
            s_WeightBox = s_Scene.weight.collider;
            s_PivotBox = s_Scene.pivot.collider;
            s_Controller = s_Scene.controller;
            s_Tilt = s_Scene.tilt;
            s_Hud = s_Scene.hud;
            s_Dots = s_Scene.preview.dots;
            s_DotPlaces = new Transform[s_Dots.Length];
            for (int i = 0; i < s_Dots.Length; ++i)
                s_DotPlaces[i] = s_Dots[i].transform;
        }

        static float s_Sink;

        // A set-up frame's internal calls, with its arithmetic for the dots and nothing else:
        // each handle's controller check, touch count, frame time and collider; the actor's
        // frame times and its checks of controller, reader, display, body and pad; the
        // preview's controller check, frame time, the model's inputs and the dots.
        public static void Plain()
        {
            bool live = false;
            for (int handle = 0; handle < 2; ++handle)
            {
                live |= s_Controller != null;
                s_Sink += Input.touchCount + Time.deltaTime;
                live |= (handle == 0 ? s_PivotBox : s_WeightBox) != null;
            }
            s_Sink += Time.deltaTime + Time.deltaTime;
            live |= s_Controller != null;
            live |= s_Controller != null;
            live |= s_Tilt != null;
            live |= s_Hud != null;
            live |= s_ActorBody != null;
            live |= s_Pad != null;

            live |= s_Controller != null;
            float dt = Time.deltaTime;
            s_Sink += s_Weight.position.x + s_Plank.position.x + s_Pivot.position.x + s_Actor.position.x;
            s_Sink += s_WeightBody.mass + s_PlankBody.mass + s_ActorBody.mass + s_Box.bounds.size.x;
            Vector3 origin = s_Actor.position;
            for (int j = 1; j <= s_Dots.Length; ++j)
            {
                live |= s_Dots[j - 1] != null;
                float t = 0.5f + j * 0.1f;
                s_DotPlaces[j - 1].position = new Vector3(origin.x + 2.5f * t, origin.y + 3.5f * t - 4.905f * t * t, origin.z);
            }
            if (live)
                s_Sink += dt;
        }
    }
}

namespace TolvuGameBench
{
    // 100 ping-pong movers beside 100 plain behaviours that only set their positions, and a
    // hanging frame of the rope beside one plain method making its internal calls.
    // A plain behaviour whose Update only sets its position from its start and a shared offset.
    public class RawMover : MonoBehaviour
    {
        public static float offset;
        Transform m_Transform;
        Vector3 m_Start;
        Vector3 m_Axis = new Vector3(0, 1, 0);

        public void Begin()
        {
            m_Transform = transform;
            m_Start = m_Transform.position;
        }

        void Update() { m_Transform.position = m_Start + m_Axis * offset; }
    }

    public static class Movers
    {

        // The movers, then as many raw movers.
        public static Object[] Build(int count)
        {
            Object[] movers = new Object[2 * count];
            for (int i = 0; i < count; ++i)
            {
                GameObject platform = new GameObject("Platform");
                platform.transform.position = new Vector3(i, 0, 0);
                PingPongMover mover = (PingPongMover)platform.AddComponent(typeof(PingPongMover));
                mover.axis = new Vector3(0, 1, 0);
                mover.Begin();
                movers[i] = mover;
                GameObject raw = new GameObject("Raw");
                raw.transform.position = new Vector3(i, 0, 0);
                RawMover plain = (RawMover)raw.AddComponent(typeof(RawMover));
                plain.Begin();
                movers[count + i] = plain;
            }
            return movers;
        }

        // The raw movers' shared offset moves on a little each frame.
        public static void NextFrame()
        {
            RawMover.offset += 0.01f;
            if (RawMover.offset > 1)
                RawMover.offset = -1;
        }
    }

    public static class Rope
    {
        static LeverScene s_Scene;
        static LinkedBodyController s_Rope;
        static Rigidbody s_Link, s_ActorBody;
        static Transform s_Grip, s_Actor;

        // A rope of four links held at link 1 by the lever scene's actor, in flight.
        public static Object Build()
        {
            s_Scene = new LeverScene(false, 0);
            GameObject hand = s_Scene.Make(GameNames.GripName, Vector3.zero);
            hand.transform.parent = s_Scene.actor.transform;
            hand.transform.localPosition = new Vector3(0, 3, 0);
            GameObject rope = s_Scene.Make("Rope", new Vector3(-1.5f, 10, 0));
            for (int i = 0; i < 4; ++i)
            {
                GameObject link = s_Scene.Make("Link" + i, Vector3.zero);
                link.transform.parent = rope.transform;
                link.transform.position = new Vector3(-1.5f, 5.5f + i, 0);
                link.AddComponent(typeof(BoxCollider));
                Rigidbody body = (Rigidbody)link.AddComponent(typeof(Rigidbody));
                body.isKinematic = true;
            }
            s_Rope = (LinkedBodyController)rope.AddComponent(typeof(LinkedBodyController));
            s_Rope.grabRadius = 1.6f;
            s_Rope.Begin();
            s_Scene.physicsActor.Launch();
            s_Scene.controller.running = true;
            s_Scene.Buttons(0, 1, 0);
            s_Rope.Step(s_Scene.hud, true, 0.02f);
            s_Scene.Buttons(0, 0, 0);
            s_Link = s_Rope.links[1];
            s_ActorBody = s_Scene.actor.rigidbody;
            s_Grip = hand.transform;
            s_Actor = s_Scene.actor.transform;
            return s_Rope;
        }

        public static bool Hanging() { return s_Rope.attached; }

        public static void TearDown()
        {
            if (s_Scene != null)
                s_Scene.Dispose();
            s_Scene = null;
        }

        static Object s_Controller, s_Hud;
        static float s_Sink;

        // A hanging frame's internal calls: the checks of the session's controller, the display
        // and the actor's body, the frame time, the body made kinematic, the link's place, the
        // grip set, the actor's up and place, and the grip set again.
        public static void Plain()
        {
            s_Controller = s_Scene.controller;
            s_Hud = s_Scene.hud;
            bool live = s_Controller != null;
            live &= s_Hud != null;
            s_Sink += Time.deltaTime;
            if (s_ActorBody != null)
                s_ActorBody.isKinematic = live;
            Vector3 p = s_Link.position;
            s_Grip.position = p;
            s_Actor.position = p - s_Actor.up * 3;
            s_Grip.position = p;
        }
    }

    // The follow camera trailing the lever scene's actor in flight, and a bounce pad the
    // actor stands in, with plain methods making the internal calls of their frame steps.
    public static class CameraAndPad
    {
        static LeverScene s_Scene;
        static FollowCamera s_Camera;
        static TriggerZone s_Pad;
        static Collider s_ActorBox;
        static Transform s_CameraPlace, s_Actor, s_PadPlace, s_Surface;
        static Rigidbody s_ActorBody;
        static PhysicsActor s_PhysicsActor;
        static Vector3 s_Look, s_Force;
        static Animation s_PadClips;
        static AnimationState s_PadBounce;

        public static Object[] Build()
        {
            Frames.TearDown();
            Rope.TearDown();
            s_Scene = new LeverScene(false, 0);
            s_Scene.controller.destination = s_Scene.Make(GameNames.DestinationName, new Vector3(60, 1, 0));
            GameObject rig = s_Scene.Make(GameNames.CameraRigName, Vector3.zero);
            s_Camera = (FollowCamera)rig.AddComponent(typeof(FollowCamera));
            s_Camera.Setup();
            GameObject pad = s_Scene.Make("Pad", new Vector3(-1.5f, 0, 0));
            GameObject surface = s_Scene.Make(GameNames.PadSurfaceName, Vector3.zero);
            surface.transform.parent = pad.transform;
            surface.transform.localPosition = Vector3.zero;
            surface.AddComponent(typeof(BoxCollider));
            // The pad's clip, which each hit plays at the hit's speed.
            s_PadClips = (Animation)pad.AddComponent(typeof(Animation));
            AnimationClip bounce = new AnimationClip();
            bounce.SetCurve(GameNames.PadSurfaceName, typeof(Transform), "localPosition.y",
                            AnimationCurve.LinearRamp(0, 0, 0.25f, 0.1f));
            s_PadClips.AddClip(bounce, GameNames.PadAnimationName);
            s_PadBounce = s_PadClips[GameNames.PadAnimationName];
            s_Pad = (TriggerZone)pad.AddComponent(typeof(TriggerZone));
            s_Pad.Begin();
            s_Scene.physicsActor.Launch();
            s_Scene.controller.running = true;
            s_Scene.actor.rigidbody.velocity = new Vector3(6, -8, 0);
            s_ActorBox = s_Scene.actor.collider;
            s_CameraPlace = rig.transform;
            s_Actor = s_Scene.actor.transform;
            s_ActorBody = s_Scene.actor.rigidbody;
            s_PhysicsActor = s_Scene.physicsActor;
            s_PadPlace = pad.transform;
            s_Surface = surface.transform;
            return new Object[] {s_Camera, s_Pad};
        }

        // The pad's stay handler past its log line, for the actor's box.
        public static void Stay()
        {
            s_Pad.Measure(s_ActorBox, s_PadPlace.rotation * Vector3.up);
        }

        // A flight frame of the camera: the session's display and running state, the frame
        // time, the actor's place and speed, the camera's place set and its look turned.
        public static void PlainCamera()
        {
            GameSession game = GameSession.Instance;
            HudOverlay hud = game.hud;
            bool running = game.running;
            TouchGesture gesture = hud != null ? hud.gesture : null;
            float dt = Time.deltaTime;
            if (s_CameraPlace == null)
                return;
            Vector3 position = s_CameraPlace.position;
            // In flight the gestures neither pan nor zoom.
            if ((running || gesture == null) && s_Actor != null)
            {
                Vector3 a = s_Actor.position;
                float vx = s_ActorBody != null ? s_ActorBody.velocity.x : 0;
                float lead = Mathf.Clamp(vx * 0.5f, -20, 20);
                s_CameraPlace.position = Vector3.Lerp(position, new Vector3(a.x + lead, a.y + 10, a.z - 45), dt * 5);
                s_Look = Vector3.Lerp(s_Look, new Vector3(a.x + lead, a.y + 10, a.z), dt * 2);
            }
            s_CameraPlace.LookAt(s_Look, Vector3.up);
        }

        // The pad's internal calls: its rotation, the actor's and the pad's places, the
        // surface sunk, the actor's speed and the actor told it stands in the pad.
        public static void PlainPad()
        {
            Vector3 up = s_PadPlace.rotation * Vector3.up;
            Vector3 pad = s_PadPlace.position;
            float side = Vector3.Dot(s_ActorBox.transform.position - pad, up);
            if (side >= 0 && s_Surface != null)
                s_Surface.position = pad - up * 0.055f;
            Vector3 v = s_ActorBody != null ? s_ActorBody.velocity : Vector3.zero;
            float fx = Mathf.Abs(v.x) * 0.85f * up.x * 90;
            float fy = Mathf.Abs(v.y) * 0.85f * up.y * 90;
            if (Mathf.Abs(fy) < 400 * up.y)
                fy = 400 * up.y;
            if (Mathf.Abs(fx) > 0 || Mathf.Abs(fy) > 0)
            {
                s_PadBounce.speed = Mathf.Lerp(0.75f, 1.75f, (fx + fy) / 1350);
                s_PadClips.Play(GameNames.PadAnimationName);
            }
            s_Force = new Vector3(fx, fy, 0);
            if (s_PhysicsActor != null)
                s_PhysicsActor.EnterPad(s_Pad);
        }
    }
}
