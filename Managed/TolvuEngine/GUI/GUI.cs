using System.Runtime.CompilerServices;

namespace TolvuEngine
{
    // The immediate-mode GUI's shared state for the controls of a pass.
    public partial class GUI
    {
        private static bool s_Enabled = true;
        internal static int s_FocusedWindow = -1;
        private static Color s_Color = Color.white;
        private static Color s_BackgroundColor = Color.white;
        private static Color s_ContentColor = Color.white;
        internal static GUISkin s_Skin;

        // Whether controls react to input; disabled controls draw faded.
        public static bool enabled
        {
            get { return s_Enabled; }
            set
            {
                s_Enabled = value;
                Internal_SetEnabled(value);
            }
        }

        // Tints everything the GUI draws.
        public static Color color
        {
            get { return s_Color; }
            set
            {
                s_Color = value;
                UpdateColors();
            }
        }

        // Tints the backgrounds only.
        public static Color backgroundColor
        {
            get { return s_BackgroundColor; }
            set
            {
                s_BackgroundColor = value;
                UpdateColors();
            }
        }

        // Tints texts and images only.
        public static Color contentColor
        {
            get { return s_ContentColor; }
            set
            {
                s_ContentColor = value;
                UpdateColors();
            }
        }

        // Whether a tint was set since the last pass began (every pass starts untinted).
        private static bool s_Tinted;

        private static void UpdateColors()
        {
            s_Tinted = true;
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }

        // The skin controls without a style of their own draw with; none selects the built-in one.
        public static GUISkin skin
        {
            get
            {
                GUIUtility.RequireInsideGUI();
                return s_Skin;
            }
            set
            {
                GUIUtility.RequireInsideGUI();
                DoSetSkin(value);
            }
        }

        // Off only for the tests that compare the skipped choice with the full one.
        internal static bool s_SkipUnchangedSkin = true;

        // The skin mode whose built-in skin the last choice of a skin left in place and current
        // as made, or -1. Set only below, and cleared wherever the built-in skins or the
        // current skin change; the skin's link and font, which the engine may change too, are
        // checked besides it.
        internal static int s_SkinInPlaceMode = -1;

        internal static void DoSetSkin(GUISkin newSkin)
        {
            // Every pass chooses the built-in skin again: when it is the skin in place, alive and
            // current as made, choosing it changes nothing.
            if ((object)newSkin == null && s_SkipUnchangedSkin && GUIUtility.IsBuiltinSkinInPlace(s_Skin))
            {
                s_SkinInPlaceMode = GUIUtility.s_SkinMode;
                return;
            }
            // The built-in skin comes alive (or as none).
            if ((object)newSkin == null || !newSkin)
                newSkin = GUIUtility.BuiltinSkin();
            s_Skin = newSkin;
            if ((object)newSkin != null)
                newSkin.MakeCurrent();
            s_SkinInPlaceMode = GUIUtility.IsBuiltinSkinInPlace(newSkin) ? GUIUtility.s_SkinMode : -1;
        }

        // The transform of the whole GUI.
        public static Matrix4x4 matrix
        {
            get { return GUIClip.matrix; }
            set { GUIClip.matrix = value; }
        }

        // The window whose function runs; -1 outside window functions.
        internal static int currentWindowID
        {
            get { return GUIWindowRecord.current != null ? GUIWindowRecord.current.id : -1; }
        }

        internal static int focusedWindow { get { return s_FocusedWindow; } }

        internal static void SetFocusedWindow(int windowID)
        {
            GUIUtility.RequireInsideGUI();
            s_FocusedWindow = windowID;
        }

        // What every pass starts from.
        // Every pass starts enabled and untinted. The engine's copy of these is written only
        // here and by the setters above, so a value already in place is not sent again.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void ResetPassState()
        {
            if (!s_Enabled || s_Tinted)
                ResetEnabledAndTint();
            ClearPassTooltips();
        }

        // Out of line: a pass rarely starts disabled or tinted.
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void ResetEnabledAndTint()
        {
            if (!s_Enabled)
                enabled = true;
            if (s_Tinted)
            {
                s_Color = s_BackgroundColor = s_ContentColor = new Color(1F, 1F, 1F, 1F);
                UpdateColors();
                s_Tinted = false;
            }
        }
    }
}
