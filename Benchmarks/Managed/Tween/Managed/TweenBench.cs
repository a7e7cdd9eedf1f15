using System.Collections;
using TolvuEngine;

namespace TolvuTweenBench
{
    public static class Launches
    {
        // Position tweens without messages on objects of their own, long enough never to
        // finish while measured.
        public static TweenComponent[] PositionTweens(int count)
        {
            TweenComponent[] tweens = new TweenComponent[count];
            for (int i = 0; i < count; ++i)
            {
                GameObject target = new GameObject("Tweened");
                Hashtable table = TweenComponent.BuildArgumentTable(
                    TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
                    TweenComponent.PositionKey, new Vector3(10F, i, 0F), TweenComponent.TimeKey, 100000F);
                TweenComponent.RegisterAndAttach(target, table);
                tweens[i] = (TweenComponent)target.GetComponent(typeof(TweenComponent));
            }
            return tweens;
        }

        // Float value tweens: each step boxes its value into the table for the update
        // message, so these allocate by design and are recorded apart.
        public static TweenComponent[] FloatValueTweens(int count)
        {
            TweenComponent[] tweens = new TweenComponent[count];
            for (int i = 0; i < count; ++i)
            {
                GameObject target = new GameObject("Valued");
                Hashtable table = TweenComponent.BuildArgumentTable(
                    TweenComponent.KindKey, TweenComponent.ValueKind, TweenComponent.ModeKey, TweenComponent.FloatSubKind,
                    TweenComponent.FromKey, 0F, TweenComponent.ToKey, 10F, TweenComponent.TimeKey, 100000F,
                    TweenComponent.EaseTypeKey, EaseType.ExpoOut);
                TweenComponent.RegisterAndAttach(target, table);
                tweens[i] = (TweenComponent)target.GetComponent(typeof(TweenComponent));
            }
            return tweens;
        }
    }

    // What a script would write by hand: the same ExpoOut position each frame.
    public class ExpoOutMover : MonoBehaviour
    {
        Vector3 m_Start = new Vector3(0F, 0F, 0F);
        Vector3 m_End = new Vector3(10F, 1F, 0F);
        float m_Elapsed;
        float m_Duration = 100000F;

        static float ExpoOut(float start, float end, float value)
        {
            return (end - start) * (1F - Mathf.Pow(2F, -10F * value)) + start;
        }

        void Update()
        {
            float t = m_Elapsed / m_Duration;
            transform.position = new Vector3(ExpoOut(m_Start.x, m_End.x, t), ExpoOut(m_Start.y, m_End.y, t),
                                             ExpoOut(m_Start.z, m_End.z, t));
            m_Elapsed += Time.deltaTime;
        }
    }
}

namespace TolvuTweenBench
{
    // An empty behaviour: the floor of a launch, which adds a component too.
    public class EmptyBehaviour : MonoBehaviour
    {
    }

    public static class Operations
    {
        public static GameObject[] MakeObjects(int count)
        {
            GameObject[] objects = new GameObject[count];
            for (int i = 0; i < count; ++i)
                objects[i] = new GameObject("Target");
            return objects;
        }

        // What a game script writes to start a move.
        public static void LaunchPositionTweens(GameObject[] objects)
        {
            Vector3 to = new Vector3(10F, 0F, 0F);
            for (int i = 0; i < objects.Length; ++i)
                TweenComponent.PositionTweenTo(objects[i], to, 1F);
        }

        public static void AddEmptyBehaviours(GameObject[] objects)
        {
            for (int i = 0; i < objects.Length; ++i)
                objects[i].AddComponent(typeof(EmptyBehaviour));
        }

        // Out of the measure: the objects back to no tween and an empty registry.
        public static void RemoveTweens(GameObject[] objects)
        {
            for (int i = 0; i < objects.Length; ++i)
                TolvuEngine.Object.DestroyImmediate(objects[i].GetComponent(typeof(TweenComponent)));
            TweenComponent.registry.Clear();
        }

        public static void RemoveEmptyBehaviours(GameObject[] objects)
        {
            for (int i = 0; i < objects.Length; ++i)
                TolvuEngine.Object.DestroyImmediate(objects[i].GetComponent(typeof(EmptyBehaviour)));
        }

        static readonly Vector3 kGoal = new Vector3(10F, -5F, 3F);

        // One frame of damped moves toward one goal, in the short form a script calls.
        public static void DampMoves(GameObject[] objects)
        {
            for (int i = 0; i < objects.Length; ++i)
                TweenComponent.DampMove(objects[i], kGoal, 2F);
        }

        // The same frame by hand: the same smoothing time (2 x DampTimeFactor), velocity from
        // zero, per component.
        public static void SmoothDampMoves(GameObject[] objects)
        {
            float smoothing = 2F * TweenDefaults.DampTimeFactor;
            float dt = Time.deltaTime;
            for (int i = 0; i < objects.Length; ++i)
            {
                Transform moved = objects[i].transform;
                Vector3 position = moved.position;
                float vx = 0F, vy = 0F, vz = 0F;
                moved.position = new Vector3(Mathf.SmoothDamp(position.x, kGoal.x, ref vx, smoothing, Mathf.Infinity, dt),
                                             Mathf.SmoothDamp(position.y, kGoal.y, ref vy, smoothing, Mathf.Infinity, dt),
                                             Mathf.SmoothDamp(position.z, kGoal.z, ref vz, smoothing, Mathf.Infinity, dt));
            }
        }

        // Back to the origin between frames, so every frame has the same way to go.
        public static void PlaceAtOrigin(GameObject[] objects)
        {
            for (int i = 0; i < objects.Length; ++i)
                objects[i].transform.position = Vector3.zero;
        }
    }
}
