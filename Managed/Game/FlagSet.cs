// The game-wide option bits.
public sealed class FlagSet
{
    public enum SessionFlag
    {
        // Set: the player steers with the heads-up arrow buttons; clear: by tilt and dragging.
        ButtonControls = 0
    }

    int bits;

    public void ClearAll() { bits = 0; }
    public void Set(int bit) { BitHelper.Instance.Set(ref bits, bit); }
    public void Clear(int bit) { BitHelper.Instance.Clear(ref bits, bit); }
    public void Toggle(int bit) { BitHelper.Instance.Toggle(ref bits, bit); }
    public bool IsSet(int bit) { return BitHelper.Instance.IsSet(bits, bit); }
    public bool IsSet(SessionFlag flag) { return IsSet((int)flag); }
}
