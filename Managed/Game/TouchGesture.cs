using TolvuEngine;

// The frame's one-finger drag, two-finger pinch and double tap on the heads-up display. The
// display steps it after its own step; a double tap halts the level under the pause menu.
public class TouchGesture : MonoBehaviour
{
    public Vector2 lastPosition;
    public Vector2 dragDelta;
    public float doubleTapWindow = 0.95f;
    public float tapTimer;
    public float pinchDistance;
    public float pinchDelta;
    public int tapCount;

    public void Step(HudOverlay hud, LevelController controller, PuzzleCoordinator coordinator, float dt)
    {
        if (tapCount > 0)
            tapTimer += dt;
        if ((controller != null && controller.halted) || (hud != null && hud.anyTouched))
            return;
        int count = Input.touchCount;
        if (count == 0)
        {
            pinchDistance = pinchDelta = 0;
            dragDelta = Vector2.zero;
            // The count survives touch-less frames until the window after the last lift is
            // over, so a person's second tap counts.
            if (tapCount > 0 && tapTimer >= doubleTapWindow)
            {
                tapCount = 0;
                tapTimer = 0;
            }
            return;
        }
        if (count > 2 || LeverDragged(coordinator))
            return;
        if (count == 1)
        {
            pinchDistance = pinchDelta = 0;
            Touch touch = Input.GetTouch(0);
            switch (touch.phase)
            {
            case TouchPhase.Began:
                if (tapTimer < doubleTapWindow)
                {
                    tapCount += 1;
                    lastPosition = touch.position;
                    if (tapCount == 2 && controller != null)
                    {
                        tapCount = 0;
                        tapTimer = 0;
                        controller.Halt();
                    }
                }
                break;
            case TouchPhase.Moved:
                dragDelta = touch.position - lastPosition;
                lastPosition = touch.position;
                break;
            case TouchPhase.Stationary:
                // A finger at rest drags nothing this frame.
                dragDelta = Vector2.zero;
                break;
            case TouchPhase.Ended:
                tapTimer = 0;
                dragDelta = Vector2.zero;
                break;
            }
            return;
        }
        tapCount = 0;
        Touch first = Input.GetTouch(0);
        Touch second = Input.GetTouch(1);
        float distance = (first.position - second.position).magnitude;
        if (first.phase == TouchPhase.Began || second.phase == TouchPhase.Began)
            pinchDistance = distance;
        else
        {
            pinchDelta = distance - pinchDistance;
            pinchDistance = distance;
        }
    }

    static bool LeverDragged(PuzzleCoordinator coordinator)
    {
        if (coordinator == null)
            return false;
        DragHandle weight = coordinator.weightHandle;
        HingeDragHandle pivot = coordinator.pivot;
        return (weight != null && weight.IsDragging()) || (pivot != null && pivot.IsDragging());
    }
}
