using System.Collections;
using System.Globalization;
using TolvuEngine;

// Launches tweens on objects of its own at the first frame and reports, every frame, where
// each object is and what its tween's progress is, and the tweens' messages as they come.
public class TweensDriver : MonoBehaviour
{
    static string Show(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }

    static Hashtable Table(params object[] pairs)
    {
        return TweenComponent.BuildArgumentTable(pairs);
    }

    static GameObject Watched(string name, Vector3 position)
    {
        GameObject gameObject = new GameObject(name);
        gameObject.transform.position = position;
        gameObject.AddComponent(typeof(TweensWatcher));
        return gameObject;
    }

    static Hashtable WithMessages(Hashtable table)
    {
        table[TweenComponent.StartMessageKey] = "OnTweenStart";
        table[TweenComponent.UpdateMessageKey] = "OnTweenUpdate";
        table[TweenComponent.CompleteMessageKey] = "OnTweenComplete";
        return table;
    }

    void Start()
    {
        // The milestone: a move to (10, 0, 0) over one second.
        TweenComponent.RegisterAndAttach(Watched("Move", Vector3.zero), WithMessages(Table(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(10F, 0F, 0F), TweenComponent.TimeKey, 1F)));

        // The same move by the public operation's short form.
        TweenComponent.PositionTweenTo(Watched("Launched", Vector3.zero), new Vector3(10F, 0F, 0F), 1F);

        // No duration: the end at the next frame.
        TweenComponent.RegisterAndAttach(Watched("Instant", Vector3.zero), Table(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(4F, 0F, 0F), TweenComponent.TimeKey, 0F));

        // Two launches in one frame, each with its own table; then the same again while they
        // run (dropped) and a differing one (replacing), at frame 5 (see Update).
        GameObject pair = Watched("Pair", Vector3.zero);
        TweenComponent.RegisterAndAttach(pair, Table(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(3F, 0F, 0F), TweenComponent.TimeKey, 2F));
        TweenComponent.RegisterAndAttach(pair, Table(
            TweenComponent.KindKey, ScaleKindText, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.ScaleKey, new Vector3(2F, 2F, 2F), TweenComponent.TimeKey, 3F));

        // A restart loop resting 0.5 s at the start between passes of 0.5 s.
        TweenComponent.RegisterAndAttach(Watched("Restart", Vector3.zero), WithMessages(Table(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(0F, 2F, 0F), TweenComponent.TimeKey, 0.5F,
            TweenComponent.DelayKey, 0.5F, TweenComponent.LoopModeKey, LoopMode.Restart,
            TweenComponent.EaseTypeKey, EaseType.Linear)));

        // Ping-pong: out and back.
        TweenComponent.RegisterAndAttach(Watched("PingPong", Vector3.zero), Table(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(0F, 0F, 3F), TweenComponent.TimeKey, 0.5F,
            TweenComponent.LoopModeKey, LoopMode.PingPong, TweenComponent.EaseTypeKey, EaseType.Linear));

        // A rigid body moves through the physics in the fixed step.
        GameObject body = Watched("Body", Vector3.zero);
        Rigidbody rigidbody = (Rigidbody)body.AddComponent(typeof(Rigidbody));
        rigidbody.useGravity = false;
        rigidbody.isKinematic = true;
        TweenComponent.RegisterAndAttach(body, Table(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(5F, 0F, 0F), TweenComponent.TimeKey, 0.5F,
            TweenComponent.EaseTypeKey, EaseType.Linear));

        // A kind in the wrong letter case gets no step and is removed.
        TweenComponent.RegisterAndAttach(Watched("Unknown", Vector3.zero), Table(
            TweenComponent.KindKey, "Move", TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(1F, 0F, 0F)));
    }

    const string ScaleKindText = TweenComponent.ScaleKind;
    int frames;

    void Update()
    {
        if (++frames != 5)
            return;
        GameObject pair = GameObject.Find("Pair");
        // The same move again (a new id aside): dropped; a scale to another size: replaces.
        TweenComponent.RegisterAndAttach(pair, Table(
            TweenComponent.KindKey, TweenComponent.MoveKind, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.PositionKey, new Vector3(3F, 0F, 0F), TweenComponent.TimeKey, 2F));
        TweenComponent.RegisterAndAttach(pair, Table(
            TweenComponent.KindKey, ScaleKindText, TweenComponent.ModeKey, TweenComponent.ToSubKind,
            TweenComponent.ScaleKey, new Vector3(4F, 4F, 4F), TweenComponent.TimeKey, 3F));
    }
}

// Reports its object's state after each frame's update, and the tween messages it receives.
public class TweensWatcher : MonoBehaviour
{
    static string Show(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }

    static int frame { get { return Time.frameCount; } }

    void LateUpdate()
    {
        Component[] tweens = GetComponents(typeof(TweenComponent));
        string report = name + " frame " + frame + " x " + Show(transform.position.x) + " y " + Show(transform.position.y) +
                        " z " + Show(transform.position.z) + " scale " + Show(transform.localScale.x) + " tweens " + tweens.Length;
        foreach (Component component in tweens)
        {
            TweenComponent tween = (TweenComponent)component;
            report += " [" + tween.tweenKind + " " + (tween.enabled ? "on" : "off") + " progress " + Show(tween.progress) +
                      " time " + Show(tween.duration) + " table " + tween.argumentTable.GetHashCode() + "]";
        }
        Debug.Log(report);
    }

    void OnTweenStart() { Debug.Log(name + " frame " + frame + " start"); }
    void OnTweenUpdate() { Debug.Log(name + " frame " + frame + " update"); }
    void OnTweenComplete() { Debug.Log(name + " frame " + frame + " complete"); }
}
