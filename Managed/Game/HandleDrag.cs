using TolvuEngine;

// What the lever's two handles share: whether their frame step may act, and following touch 0
// along one screen axis once it began on the handle's enlarged box.
public static class HandleDrag
{
    // The handle's box is enlarged this much for a finger to catch it.
    public const float PickScale = 4;

    public enum Change
    {
        None,
        Began,
        Moved,
        Ended
    }

    // What a handle's frame step drives.
    public interface IHandle
    {
        void StepButtons(HudOverlay hud, float dt);
        void StepTouch(bool hasTouch, TouchPhase phase, Vector2 position, bool beganOnBox, float dt);
    }

    // A handle's frame: by the held buttons in button mode, else by touch 0 over its box.
    public static void Frame(IHandle handle, Collider box)
    {
        GameSession game = GameSession.Instance;
        if (!SetUpLive(game))
            return;
        float dt = Time.deltaTime;
        if (game.ButtonControls)
        {
            handle.StepButtons(game.hud, dt);
            return;
        }
        TouchPhase phase;
        Vector2 position;
        bool beganOnBox;
        bool hasTouch = ReadTouch(box, out phase, out position, out beganOnBox);
        handle.StepTouch(hasTouch, phase, position, beganOnBox, dt);
    }

    // Handles stay still before the countdown ends, once the start button was released and
    // while the level is halted.
    public static bool SetUpLive(GameSession game)
    {
        LevelController controller = game.controller;
        return controller != null && game.started && !controller.halted && !controller.attemptStarted;
    }

    // One frame of touch 0 (hasTouch false: no touch at all). beganOnBox tells whether a touch
    // that began this frame hit the handle's enlarged box; coordinate is the touch's position
    // along the handle's axis. On Moved, moved is the change since the last step.
    public static Change Follow(ref bool dragging, ref float last, bool hasTouch, TouchPhase phase,
                                float coordinate, bool beganOnBox, out float moved)
    {
        moved = 0;
        if (!hasTouch)
        {
            dragging = false;
            return Change.None;
        }
        Change change = Change.None;
        if (phase == TouchPhase.Began && beganOnBox)
        {
            dragging = true;
            last = coordinate;
            change = Change.Began;
        }
        if (dragging && phase == TouchPhase.Moved)
        {
            moved = coordinate - last;
            last = coordinate;
            change = Change.Moved;
        }
        else if (dragging && phase == TouchPhase.Ended)
        {
            dragging = false;
            change = Change.Ended;
        }
        return change;
    }

    // Touch 0 of this frame over the collider's box, read from the engine.
    public static bool ReadTouch(Collider box, out TouchPhase phase, out Vector2 position, out bool beganOnBox)
    {
        phase = TouchPhase.Canceled;
        position = Vector2.zero;
        beganOnBox = false;
        if (Input.touchCount <= 0)
            return false;
        Touch touch = Input.GetTouch(0);
        phase = touch.phase;
        position = touch.position;
        beganOnBox = phase == TouchPhase.Began && PickTouch.Hit(position, box, PickScale);
        return true;
    }
}
