using TolvuEngine;

// With the time scale at 0: a real-time move still runs, a game-time move stands at its start,
// and a move without duration ends at its start value.
public class TweensRealTimeDriver : MonoBehaviour
{
    static GameObject Watched(string name)
    {
        GameObject gameObject = new GameObject(name);
        gameObject.AddComponent(typeof(TweensWatcher));
        return gameObject;
    }

    void Start()
    {
        Time.timeScale = 0F;
        TweenComponent.RegisterAndAttach(Watched("RealTime"), TweenComponent.BuildArgumentTable(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(6F, 0F, 0F), TweenComponent.TimeKey, 0.5F,
            TweenComponent.RealTimeKey, true, TweenComponent.EaseTypeKey, EaseType.Linear));
        TweenComponent.RegisterAndAttach(Watched("GameTime"), TweenComponent.BuildArgumentTable(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(6F, 0F, 0F), TweenComponent.TimeKey, 0.5F,
            TweenComponent.EaseTypeKey, EaseType.Linear));
    }

    // Once frames take no game time: no duration and no time passed give no progress at all.
    void Update()
    {
        if (Time.frameCount != 3)
            return;
        TweenComponent.RegisterAndAttach(Watched("Stopped"), TweenComponent.BuildArgumentTable(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(6F, 0F, 0F), TweenComponent.TimeKey, 0F));
    }
}
