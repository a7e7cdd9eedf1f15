using TolvuEngine;

// The heads-up display on HudName: one bit per button in each of three sets, held, pressed
// and released, which every other script reads.
public class HudOverlay : MonoBehaviour
{
    public int heldBits;
    public int pressedBits;
    public int releasedBits;
    public bool anyTouched;
    public TouchGesture gesture;

    public bool IsHeld(int button)
    {
        return BitHelper.Instance.IsSet(heldBits, button);
    }

    public bool WasPressed(int button)
    {
        return BitHelper.Instance.IsSet(pressedBits, button);
    }

    public bool WasReleased(int button)
    {
        return BitHelper.Instance.IsSet(releasedBits, button);
    }

    public bool AnyTouched()
    {
        return anyTouched;
    }
}
