// Bit operations on the 32-bit flag words of the game; bit numbers wrap at 32, negative ones
// too (-1 is bit 31), which C#'s % would leave negative.
public sealed class BitHelper
{
    static BitHelper s_Instance;

    public static BitHelper Instance
    {
        get
        {
            if (s_Instance == null)
                s_Instance = new BitHelper();
            return s_Instance;
        }
    }

    public void Set(ref int bits, int bit) { bits |= 1 << (bit & 31); }
    public void Clear(ref int bits, int bit) { bits &= ~(1 << (bit & 31)); }
    public void Toggle(ref int bits, int bit) { bits ^= 1 << (bit & 31); }
    public bool IsSet(int bits, int bit) { return (bits & (1 << (bit & 31))) != 0; }
}
