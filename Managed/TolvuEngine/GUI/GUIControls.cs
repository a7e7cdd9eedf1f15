using System.Runtime.CompilerServices;

namespace TolvuEngine
{
    // How DrawTexture fits an image into its rect.
    public enum ScaleMode
    {
        Stretch = 0,
        Crop = 1,
        Fit = 2
    }

    // The controls that stand alone: labels, textures, boxes, buttons, repeat buttons, toggles.
    public partial class GUI
    {
        // Each kind's control-ID hint keeps IDs stable when other kinds come and go.
        internal static readonly int s_BoxHint = StringHash("GUIBoxControl");
        internal static readonly int s_ButtonHint = StringHash("GUIButtonControl");
        internal static readonly int s_RepeatButtonHint = StringHash("GUIRepeatButtonControl");
        internal static readonly int s_ToggleHint = StringHash("GUIToggleControl");
        internal static readonly int s_ButtonGridHint = StringHash("GUIButtonGridControl");
        internal static readonly int s_SliderHint = StringHash("GUISliderControl");
        internal static readonly int s_BeginGroupHint = StringHash("GUIGroupControl");
        internal static readonly int s_ScrollViewHint = StringHash("GUIScrollViewControl");

        private static bool s_Changed;
        private static string s_ScriptTooltip = "";
        private static string s_LastTooltip = "";
        private static string s_MouseTooltip = "";
        private static Rect s_TooltipRect;

        // h = 31 h + c over the UTF-16 code units, wrapping as a signed 32-bit integer.
        internal static int StringHash(string name)
        {
            int h = 0;
            unchecked
            {
                for (int i = 0; i < name.Length; ++i)
                    h = 31 * h + name[i];
            }
            return h;
        }

        // Set by the controls whose value changed in this pass.
        public static bool changed
        {
            get { return s_Changed; }
            set { s_Changed = value; }
        }

        // The tooltip of the label under the mouse, else the script's own, else the last one shown.
        public static string tooltip
        {
            get
            {
                if (s_MouseTooltip.Length != 0)
                    return s_MouseTooltip;
                if (s_ScriptTooltip.Length != 0)
                    return s_ScriptTooltip;
                return s_LastTooltip;
            }
            set
            {
                string text = value ?? "";
                s_MouseTooltip = s_ScriptTooltip = s_LastTooltip = text;
            }
        }

        internal static Rect tooltipRect { get { return s_TooltipRect; } }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void ClearPassTooltips()
        {
            s_ScriptTooltip = s_MouseTooltip = "";
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void BeginPassResults()
        {
            s_LastTooltip = "";
            s_Changed = false;
        }

        // Labels.
        public static void Label(Rect position, string text) { Label(position, GUIItemContent.Temp(text), skin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIItemContent.Temp(image), skin.label); }
        public static void Label(Rect position, GUIItemContent content) { Label(position, content, skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIItemContent.Temp(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIItemContent.Temp(image), style); }
        public static void Label(Rect position, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            DoLabel(position, content, style);
        }

        internal static void DoLabel(Rect position, GUIItemContent content, GUIStyle style)
        {
            Event current = Event.current;
            if (current.type != EventType.Repaint)
                return;
            style.Draw(position, content, false, false, false, false);
            string tip = content.tooltip;
            if (!string.IsNullOrEmpty(tip) && position.Contains(current.mousePosition))
            {
                s_MouseTooltip = s_LastTooltip = tip;
                Vector2 corner = GUIClip.Unclip(new Vector2(position.x, position.y));
                s_TooltipRect = new Rect(corner.x, corner.y, position.width, position.height);
            }
        }

        // Textures.
        public static void DrawTexture(Rect position, Texture image) { DrawTexture(position, image, ScaleMode.Stretch, true, 0); }
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode) { DrawTexture(position, image, scaleMode, true, 0); }
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0);
        }
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
        {
            GUIUtility.RequireInsideGUI();
            if (Event.current.type != EventType.Repaint || !image)
                return;
            if (imageAspect == 0)
                imageAspect = (float)image.width / (float)image.height;
            Rect screenRect, sourceRect;
            if (!FitTexture(position, imageAspect, scaleMode, out screenRect, out sourceRect))
                return;
            Material material = alphaBlend ? blendMaterial : blitMaterial;
            Graphics.DrawTexture(screenRect, image, sourceRect, 0, 0, 0, 0, s_Color, material);
        }

        // Where an image of this aspect lands in the rect and which part of it shows; false for
        // an unknown mode.
        internal static bool FitTexture(Rect position, float imageAspect, ScaleMode scaleMode, out Rect screenRect,
                                        out Rect sourceRect)
        {
            float rectAspect = position.width / position.height;
            screenRect = position;
            sourceRect = new Rect(0, 0, 1, 1);
            switch (scaleMode)
            {
                case ScaleMode.Stretch:
                    return true;
                case ScaleMode.Crop:
                    if (imageAspect < rectAspect)
                    {
                        float f = imageAspect / rectAspect;
                        sourceRect = new Rect(0, (1 - f) * 0.5f, 1, f);
                    }
                    else
                    {
                        float f = rectAspect / imageAspect;
                        sourceRect = new Rect(0.5f - f * 0.5f, 0, f, 1);
                    }
                    return true;
                case ScaleMode.Fit:
                    if (imageAspect < rectAspect)
                    {
                        float f = imageAspect / rectAspect;
                        screenRect = new Rect(position.x + position.width * (1 - f) * 0.5f, position.y,
                                              f * position.width, position.height);
                    }
                    else
                    {
                        float f = rectAspect / imageAspect;
                        screenRect = new Rect(position.x, position.y + position.height * (1 - f) * 0.5f,
                                              position.width, f * position.height);
                    }
                    return true;
                default:
                    return false;
            }
        }

        // Boxes.
        public static void Box(Rect position, string text) { Box(position, GUIItemContent.Temp(text), skin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIItemContent.Temp(image), skin.box); }
        public static void Box(Rect position, GUIItemContent content) { Box(position, content, skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIItemContent.Temp(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIItemContent.Temp(image), style); }
        public static void Box(Rect position, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            DoBox(position, content, style);
        }

        internal static void DoBox(Rect position, GUIItemContent content, GUIStyle style)
        {
            int id = GUIUtility.NextControlID(s_BoxHint, ControlFocusKind.Native);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // Buttons: true in the release over the button that was pressed.
        public static bool Button(Rect position, string text) { return Button(position, GUIItemContent.Temp(text), skin.button); }
        public static bool Button(Rect position, Texture image) { return Button(position, GUIItemContent.Temp(image), skin.button); }
        public static bool Button(Rect position, GUIItemContent content) { return Button(position, content, skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIItemContent.Temp(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIItemContent.Temp(image), style); }
        public static bool Button(Rect position, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            return DoButton(position, content, style);
        }

        internal static bool DoButton(Rect position, GUIItemContent content, GUIStyle style)
        {
            int id = GUIUtility.NextControlID(s_ButtonHint, ControlFocusKind.Passive, position);
            Event current = Event.current;
            EventType type = current.TypeForControl(id);
            if (type == EventType.Repaint)
                style.Draw(position, content, id);
            return TrackPress(type, id, position, current, true);
        }

        // A press inside makes the control hot; its release ends that and is true over the
        // control. Drags of the hot control are used when the control claims them.
        private static bool TrackPress(EventType type, int id, Rect position, Event current, bool useDrags)
        {
            switch (type)
            {
                case EventType.MouseDown:
                    if (position.Contains(current.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        current.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return false;
                    GUIUtility.hotControl = 0;
                    current.Use();
                    return position.Contains(current.mousePosition);
                case EventType.MouseDrag:
                    if (useDrags && GUIUtility.hotControl == id)
                        current.Use();
                    return false;
                default:
                    return false;
            }
        }

        // Repeat buttons: true in every repaint while held over, and in the release over them.
        public static bool AutoRepeatButton(Rect position, string text)
        {
            return DoRepeatButton(position, GUIItemContent.Temp(text), skin.button, ControlFocusKind.Passive);
        }
        public static bool AutoRepeatButton(Rect position, Texture image)
        {
            return DoRepeatButton(position, GUIItemContent.Temp(image), skin.button, ControlFocusKind.Passive);
        }
        public static bool AutoRepeatButton(Rect position, GUIItemContent content)
        {
            return DoRepeatButton(position, content, skin.button, ControlFocusKind.Passive);
        }
        public static bool AutoRepeatButton(Rect position, string text, GUIStyle style)
        {
            return DoRepeatButton(position, GUIItemContent.Temp(text), style, ControlFocusKind.Passive);
        }
        public static bool AutoRepeatButton(Rect position, Texture image, GUIStyle style)
        {
            return DoRepeatButton(position, GUIItemContent.Temp(image), style, ControlFocusKind.Passive);
        }
        public static bool AutoRepeatButton(Rect position, GUIItemContent content, GUIStyle style)
        {
            return DoRepeatButton(position, content, style, ControlFocusKind.Passive);
        }

        internal static bool DoRepeatButton(Rect position, GUIItemContent content, GUIStyle style, ControlFocusKind focus)
        {
            GUIUtility.RequireInsideGUI();
            int id = GUIUtility.NextControlID(s_RepeatButtonHint, focus, position);
            Event current = Event.current;
            EventType type = current.TypeForControl(id);
            if (type != EventType.Repaint)
                return TrackPress(type, id, position, current, false);
            style.Draw(position, content, id);
            return id == GUIUtility.hotControl && position.Contains(current.mousePosition);
        }

        // Toggles: the inverted value in the release over the toggle that was pressed.
        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIItemContent.Temp(text), skin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIItemContent.Temp(image), skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIItemContent content) { return Toggle(position, value, content, skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIItemContent.Temp(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIItemContent.Temp(image), style); }
        public static bool Toggle(Rect position, bool value, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            int id = GUIUtility.NextControlID(s_ToggleHint, ControlFocusKind.Passive, position);
            return DoToggle(position, id, value, content, style);
        }

        internal static bool DoToggle(Rect position, int id, bool value, GUIItemContent content, GUIStyle style)
        {
            Event current = Event.current;
            EventType type = current.TypeForControl(id);
            if (type == EventType.Repaint)
            {
                style.Draw(position, content, id, value);
                return value;
            }
            if (!TrackPress(type, id, position, current, true))
                return value;
            s_Changed = true;
            return !value;
        }
    }
}
