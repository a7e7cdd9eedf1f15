using TolvuEngine;

// The heads-up buttons' held, pressed and released bits of the frame, one bit per button.
public class HudOverlay : MonoBehaviour
{
    public int heldBits;
    public int pressedBits;
    public int releasedBits;
    public TouchGesture gesture;

    public bool IsHeld(int k) { return BitHelper.Instance.IsSet(heldBits, k); }
    public bool WasPressed(int k) { return BitHelper.Instance.IsSet(pressedBits, k); }
    public bool WasReleased(int k) { return BitHelper.Instance.IsSet(releasedBits, k); }
}
