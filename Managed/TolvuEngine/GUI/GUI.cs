namespace TolvuEngine
{
    // The immediate-mode GUI's shared state for the controls of a pass.
    public partial class GUI
    {
        private static bool s_Enabled = true;
        private static int s_FocusedWindow = -1;

        // Whether controls react to input.
        public static bool enabled
        {
            get { return s_Enabled; }
            set { s_Enabled = value; }
        }

        // The window whose function runs; -1 outside window functions (there are no in-game
        // windows yet).
        internal static int currentWindowID { get { return -1; } }

        internal static int focusedWindow { get { return s_FocusedWindow; } }

        internal static void SetFocusedWindow(int windowID)
        {
            GUIUtility.RequireInsideGUI();
            s_FocusedWindow = windowID;
        }

        // What every pass starts from.
        internal static void ResetPassState()
        {
            enabled = true;
        }
    }
}
