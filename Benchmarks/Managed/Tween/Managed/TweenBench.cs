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
