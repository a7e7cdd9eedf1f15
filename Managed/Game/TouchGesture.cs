using TolvuEngine;

// The frame's one-finger drag and two-finger pinch on the heads-up display.
public class TouchGesture : MonoBehaviour
{
    public Vector2 dragDelta;
    public float pinchDelta;
    public int tapCount;
}
