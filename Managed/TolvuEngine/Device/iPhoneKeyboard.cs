namespace TolvuEngine
{
    // The on-screen keyboard.
    public sealed partial class iPhoneKeyboard
    {
    }
}
