using System.Collections;
using TolvuEngine;

// Three moves launched by the public operation at the first frame, one waiting out a delay of
// 1 s and two restart loops; all paused at frame 10 and resumed at frame 25; a control move
// launched at the resume runs without pause. The watchers report every frame (TweensDriver.cs).
public class TweensRegistryDriver : MonoBehaviour
{
    public const int PauseFrame = 10;
    public const int ResumeFrame = 25;
    int frames;

    static GameObject Watched(string name)
    {
        GameObject gameObject = new GameObject(name);
        gameObject.AddComponent(typeof(TweensWatcher));
        return gameObject;
    }

    static Hashtable WithMessages(Hashtable table)
    {
        table[TweenComponent.StartMessageKey] = "OnTweenStart";
        table[TweenComponent.CompleteMessageKey] = "OnTweenComplete";
        return table;
    }

    void Start()
    {
        string[] names = { "A", "B", "C" };
        for (int i = 0; i < names.Length; ++i)
            TweenComponent.PositionTweenTo(Watched(names[i]), WithMessages(TweenComponent.BuildArgumentTable(
                TweenComponent.PositionKey, new Vector3(10F, i, 0F), TweenComponent.TimeKey, 1F)));
        TweenComponent.PositionTweenTo(Watched("Late"), WithMessages(TweenComponent.BuildArgumentTable(
            TweenComponent.PositionKey, new Vector3(0F, 0F, 4F), TweenComponent.TimeKey, 0.5F, TweenComponent.DelayKey, 1F)));
        // Restart loops of 0.5 s passes: one resting 0.5 s between passes, paused during its
        // first rest; one resting 0.2 s, paused while it runs its first pass.
        TweenComponent.PositionTweenTo(Watched("Looper"), WithMessages(TweenComponent.BuildArgumentTable(
            TweenComponent.PositionKey, new Vector3(0F, 3F, 0F), TweenComponent.TimeKey, 0.5F, TweenComponent.DelayKey, 0.5F,
            TweenComponent.LoopModeKey, LoopMode.Restart, TweenComponent.EaseTypeKey, EaseType.Linear)));
        TweenComponent.PositionTweenTo(Watched("Runner"), WithMessages(TweenComponent.BuildArgumentTable(
            TweenComponent.PositionKey, new Vector3(0F, -3F, 0F), TweenComponent.TimeKey, 0.5F, TweenComponent.DelayKey, 0.2F,
            TweenComponent.LoopModeKey, LoopMode.Restart, TweenComponent.EaseTypeKey, EaseType.Linear)));
    }

    void Update()
    {
        ++frames;
        if (frames == PauseFrame)
        {
            TweenComponent.PauseTweens();
            TweenComponent late = (TweenComponent)GameObject.Find("Late").GetComponent(typeof(TweenComponent));
            Debug.Log("paused at frame " + Time.frameCount + " count " + TweenComponent.CountTweens() + " late delay " +
                      late.delay.ToString("R", System.Globalization.CultureInfo.InvariantCulture));
        }
        else if (frames == ResumeFrame)
        {
            Debug.Log("resuming at frame " + Time.frameCount + " count " + TweenComponent.CountTweens());
            TweenComponent.ResumeTweens();
            TweenComponent.PositionTweenTo(Watched("Control"), WithMessages(TweenComponent.BuildArgumentTable(
                TweenComponent.PositionKey, new Vector3(10F, 0F, 0F), TweenComponent.TimeKey, 1F)));
        }
    }
}
