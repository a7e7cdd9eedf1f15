using System;

namespace TolvuEngine
{
    // A window function whose window's top layout group is set up before it runs.
    internal sealed class GUIAutoLayoutWindow
    {
        private readonly GUIWindowCallback m_Function;
        private readonly LayoutOptionValue[] m_Options;
        private readonly Rect m_Rect;

        public GUIAutoLayoutWindow(GUIWindowCallback function, Rect rect, GUIItemContent content, LayoutOptionValue[] options)
        {
            m_Function = function;
            m_Rect = rect;
            m_Options = options;
        }

        public void RunWindow(int windowID)
        {
            LayoutGroup top = GUIAutoLayoutCore.s_Current.activeGroup;
            GUIWindowRecord record = GUIWindowRegistry.current.Get(windowID);
            if (Event.current.type == EventType.Layout)
            {
                top.resetCoords = true;
                top.rect = m_Rect;
                if (m_Options != null)
                    top.ApplyOptions(m_Options);
                top.isWindow = true;
                top.windowID = windowID;
                if (record != null)
                    top.SetStyle(record.style);
            }
            else
            {
                top.ResetCursor();
            }
            if (m_Function != null)
                m_Function(windowID);
        }
    }

    // The GUI's controls placed by the automatic layout instead of by rects.
    public partial class GUIAutoLayout
    {
        // What sliders and scrollbars are measured with.
        private const string kHorizontalMeasure = "mmmm";
        private const string kVerticalSliderMeasure = "\n\n\n";
        private const string kVerticalScrollbarMeasure = "\n\n\n\n\n";
        // The single-style scroll group's bar styles are named after it with these.
        private const string kVerticalBarSuffix = "VerticalScrollbar";
        private const string kHorizontalBarSuffix = "HorizontalScrollbar";

        private static GUISkin Skin { get { return GUI.skin; } }

        public static void Label(string text, params LayoutOptionValue[] options) { Label(GUIItemContent.Temp(text), Skin.label, options); }
        public static void Label(Texture image, params LayoutOptionValue[] options) { Label(GUIItemContent.Temp(image), Skin.label, options); }
        public static void Label(GUIItemContent content, params LayoutOptionValue[] options) { Label(content, Skin.label, options); }
        public static void Label(string text, GUIStyle style, params LayoutOptionValue[] options) { Label(GUIItemContent.Temp(text), style, options); }
        public static void Label(Texture image, GUIStyle style, params LayoutOptionValue[] options) { Label(GUIItemContent.Temp(image), style, options); }
        public static void Label(GUIItemContent content, GUIStyle style, params LayoutOptionValue[] options)
        {
            GUI.DoLabel(GUIAutoLayoutCore.GetRect(content, style, options), content, style);
        }

        public static void Box(string text, params LayoutOptionValue[] options) { Box(GUIItemContent.Temp(text), Skin.box, options); }
        public static void Box(Texture image, params LayoutOptionValue[] options) { Box(GUIItemContent.Temp(image), Skin.box, options); }
        public static void Box(GUIItemContent content, params LayoutOptionValue[] options) { Box(content, Skin.box, options); }
        public static void Box(string text, GUIStyle style, params LayoutOptionValue[] options) { Box(GUIItemContent.Temp(text), style, options); }
        public static void Box(Texture image, GUIStyle style, params LayoutOptionValue[] options) { Box(GUIItemContent.Temp(image), style, options); }
        public static void Box(GUIItemContent content, GUIStyle style, params LayoutOptionValue[] options)
        {
            GUI.DoBox(GUIAutoLayoutCore.GetRect(content, style, options), content, style);
        }

        public static bool Button(string text, params LayoutOptionValue[] options) { return Button(GUIItemContent.Temp(text), Skin.button, options); }
        public static bool Button(Texture image, params LayoutOptionValue[] options) { return Button(GUIItemContent.Temp(image), Skin.button, options); }
        public static bool Button(GUIItemContent content, params LayoutOptionValue[] options) { return Button(content, Skin.button, options); }
        public static bool Button(string text, GUIStyle style, params LayoutOptionValue[] options) { return Button(GUIItemContent.Temp(text), style, options); }
        public static bool Button(Texture image, GUIStyle style, params LayoutOptionValue[] options) { return Button(GUIItemContent.Temp(image), style, options); }
        public static bool Button(GUIItemContent content, GUIStyle style, params LayoutOptionValue[] options)
        {
            return GUI.DoButton(GUIAutoLayoutCore.GetRect(content, style, options), content, style);
        }

        public static bool AutoRepeatButton(string text, params LayoutOptionValue[] options) { return AutoRepeatButton(GUIItemContent.Temp(text), Skin.button, options); }
        public static bool AutoRepeatButton(Texture image, params LayoutOptionValue[] options) { return AutoRepeatButton(GUIItemContent.Temp(image), Skin.button, options); }
        public static bool AutoRepeatButton(GUIItemContent content, params LayoutOptionValue[] options) { return AutoRepeatButton(content, Skin.button, options); }
        public static bool AutoRepeatButton(string text, GUIStyle style, params LayoutOptionValue[] options) { return AutoRepeatButton(GUIItemContent.Temp(text), style, options); }
        public static bool AutoRepeatButton(Texture image, GUIStyle style, params LayoutOptionValue[] options) { return AutoRepeatButton(GUIItemContent.Temp(image), style, options); }
        public static bool AutoRepeatButton(GUIItemContent content, GUIStyle style, params LayoutOptionValue[] options)
        {
            return GUI.AutoRepeatButton(GUIAutoLayoutCore.GetRect(content, style, options), content, style);
        }

        public static bool Toggle(bool value, string text, params LayoutOptionValue[] options) { return Toggle(value, GUIItemContent.Temp(text), Skin.toggle, options); }
        public static bool Toggle(bool value, Texture image, params LayoutOptionValue[] options) { return Toggle(value, GUIItemContent.Temp(image), Skin.toggle, options); }
        public static bool Toggle(bool value, GUIItemContent content, params LayoutOptionValue[] options) { return Toggle(value, content, Skin.toggle, options); }
        public static bool Toggle(bool value, string text, GUIStyle style, params LayoutOptionValue[] options) { return Toggle(value, GUIItemContent.Temp(text), style, options); }
        public static bool Toggle(bool value, Texture image, GUIStyle style, params LayoutOptionValue[] options) { return Toggle(value, GUIItemContent.Temp(image), style, options); }
        public static bool Toggle(bool value, GUIItemContent content, GUIStyle style, params LayoutOptionValue[] options)
        {
            return GUI.Toggle(GUIAutoLayoutCore.GetRect(content, style, options), value, content, style);
        }

        public static string TextField(string text, params LayoutOptionValue[] options) { return DoTextField(text, -1, false, Skin.textField, options); }
        public static string TextField(string text, int maxLength, params LayoutOptionValue[] options) { return DoTextField(text, maxLength, false, Skin.textField, options); }
        public static string TextField(string text, GUIStyle style, params LayoutOptionValue[] options) { return DoTextField(text, -1, false, style, options); }
        public static string TextField(string text, int maxLength, GUIStyle style, params LayoutOptionValue[] options) { return DoTextField(text, maxLength, false, style, options); }

        public static string TextArea(string text, params LayoutOptionValue[] options) { return DoTextField(text, -1, true, Skin.textArea, options); }
        public static string TextArea(string text, int maxLength, params LayoutOptionValue[] options) { return DoTextField(text, maxLength, true, Skin.textArea, options); }
        public static string TextArea(string text, GUIStyle style, params LayoutOptionValue[] options) { return DoTextField(text, -1, true, style, options); }
        public static string TextArea(string text, int maxLength, GUIStyle style, params LayoutOptionValue[] options) { return DoTextField(text, maxLength, true, style, options); }

        // The ID comes before the rect in every pass; a focused field is measured with the input
        // method's pending text.
        private static string DoTextField(string text, int maxLength, bool multiline, GUIStyle style,
                                          LayoutOptionValue[] options)
        {
            int id = GUIUtility.NextControlID(0, ControlFocusKind.Keyboard);
            bool focused = id == GUIUtility.keyboardControl;
            GUIItemContent content = GUIItemContent.Temp(focused ? text + GUIUtility.compositionString : text);
            Rect rect = GUIAutoLayoutCore.GetRect(content, style, options);
            if (focused)
                content.text = text;
            GUI.DoTextField(rect, id, content, multiline, maxLength, style, null);
            return content.text;
        }

        public static string PasswordField(string password, char maskChar, params LayoutOptionValue[] options) { return PasswordField(password, maskChar, -1, Skin.textField, options); }
        public static string PasswordField(string password, char maskChar, int maxLength, params LayoutOptionValue[] options) { return PasswordField(password, maskChar, maxLength, Skin.textField, options); }
        public static string PasswordField(string password, char maskChar, GUIStyle style, params LayoutOptionValue[] options) { return PasswordField(password, maskChar, -1, style, options); }
        public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style, params LayoutOptionValue[] options)
        {
            GUIItemContent shown = GUIItemContent.Temp(GUI.PasswordMask(password ?? "", maskChar));
            Rect rect = GUIAutoLayoutCore.GetRect(shown, Skin.textField, options);
            return GUI.PasswordField(rect, password, maskChar, maxLength, style);
        }

        public static int Toolbar(int selected, string[] texts, params LayoutOptionValue[] options) { return Toolbar(selected, GUIItemContent.Temp(texts), Skin.button, options); }
        public static int Toolbar(int selected, Texture[] images, params LayoutOptionValue[] options) { return Toolbar(selected, GUIItemContent.Temp(images), Skin.button, options); }
        public static int Toolbar(int selected, GUIItemContent[] contents, params LayoutOptionValue[] options) { return Toolbar(selected, contents, Skin.button, options); }
        public static int Toolbar(int selected, string[] texts, GUIStyle style, params LayoutOptionValue[] options) { return Toolbar(selected, GUIItemContent.Temp(texts), style, options); }
        public static int Toolbar(int selected, Texture[] images, GUIStyle style, params LayoutOptionValue[] options) { return Toolbar(selected, GUIItemContent.Temp(images), style, options); }
        public static int Toolbar(int selected, GUIItemContent[] contents, GUIStyle style, params LayoutOptionValue[] options)
        {
            GUIStyle first, middle, last;
            GUI.FindSegmentStyles(ref style, out first, out middle, out last);
            Rect rect = GUIAutoLayoutCore.GetRect(ToolbarWidth(contents, style, first, middle, last, out float height),
                                                  height, style, options);
            return GUI.Toolbar(rect, selected, contents, style);
        }

        // The width of n buttons as wide as the widest, measured each with its segment style,
        // and the margins between them.
        internal static float ToolbarWidth(GUIItemContent[] contents, GUIStyle style, GUIStyle first, GUIStyle middle,
                                           GUIStyle last, out float height)
        {
            int n = contents.Length;
            GUIStyle a = n > 1 ? first : style, b = n > 1 ? middle : style, c = n > 1 ? last : style;
            GUIStyle current = a, next = b;
            Vector2 size = Vector2.zero;
            int margins = current.margin.left;
            for (int i = 0; i < n; ++i)
            {
                if (i == n - 2)
                {
                    current = next;
                    next = c;
                }
                if (i == n - 1)
                    current = c;
                Vector2 s = current.CalcSize(contents[i]);
                size.x = Math.Max(size.x, s.x);
                size.y = Math.Max(size.y, s.y);
                margins += i == n - 1 ? current.margin.right : Math.Max(current.margin.right, next.margin.left);
            }
            height = size.y;
            return size.x * n + margins;
        }

        public static int ButtonGrid(int selected, string[] texts, int columns, params LayoutOptionValue[] options) { return ButtonGrid(selected, GUIItemContent.Temp(texts), columns, Skin.button, options); }
        public static int ButtonGrid(int selected, Texture[] images, int columns, params LayoutOptionValue[] options) { return ButtonGrid(selected, GUIItemContent.Temp(images), columns, Skin.button, options); }
        public static int ButtonGrid(int selected, GUIItemContent[] contents, int columns, params LayoutOptionValue[] options) { return ButtonGrid(selected, contents, columns, Skin.button, options); }
        public static int ButtonGrid(int selected, string[] texts, int columns, GUIStyle style, params LayoutOptionValue[] options) { return ButtonGrid(selected, GUIItemContent.Temp(texts), columns, style, options); }
        public static int ButtonGrid(int selected, Texture[] images, int columns, GUIStyle style, params LayoutOptionValue[] options) { return ButtonGrid(selected, GUIItemContent.Temp(images), columns, style, options); }
        public static int ButtonGrid(int selected, GUIItemContent[] contents, int columns, GUIStyle style, params LayoutOptionValue[] options)
        {
            return GUI.ButtonGrid(GridLayoutSizer.GetGridRect(contents, columns, style, options), selected, contents,
                                  columns, style);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, params LayoutOptionValue[] options)
        {
            return HorizontalSlider(value, leftValue, rightValue, Skin.horizontalSlider, Skin.horizontalSliderThumb, options);
        }
        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                             params LayoutOptionValue[] options)
        {
            Rect rect = GUIAutoLayoutCore.GetRect(GUIItemContent.Temp(kHorizontalMeasure), slider, options);
            return GUI.HorizontalSlider(rect, value, leftValue, rightValue, slider, thumb);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, params LayoutOptionValue[] options)
        {
            return VerticalSlider(value, topValue, bottomValue, Skin.verticalSlider, Skin.verticalSliderThumb, options);
        }
        public static float VerticalSlider(float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb,
                                           params LayoutOptionValue[] options)
        {
            Rect rect = GUIAutoLayoutCore.GetRect(GUIItemContent.Temp(kVerticalSliderMeasure), slider, options);
            return GUI.VerticalSlider(rect, value, topValue, bottomValue, slider, thumb);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                params LayoutOptionValue[] options)
        {
            return HorizontalScrollbar(value, size, leftValue, rightValue, Skin.horizontalScrollbar, options);
        }
        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue, GUIStyle style,
                                                params LayoutOptionValue[] options)
        {
            Rect rect = GUIAutoLayoutCore.GetRect(GUIItemContent.Temp(kHorizontalMeasure), style, options);
            return GUI.HorizontalScrollbar(rect, value, size, leftValue, rightValue, style);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              params LayoutOptionValue[] options)
        {
            return VerticalScrollbar(value, size, topValue, bottomValue, Skin.verticalScrollbar, options);
        }
        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue, GUIStyle style,
                                              params LayoutOptionValue[] options)
        {
            Rect rect = GUIAutoLayoutCore.GetRect(GUIItemContent.Temp(kVerticalScrollbarMeasure), style, options);
            return GUI.VerticalScrollbar(rect, value, size, topValue, bottomValue, style);
        }

        // Spaces.
        public static void AddSpace(float pixels)
        {
            GUIUtility.RequireInsideGUI();
            if (GUIAutoLayoutCore.CurrentGroup().isVertical)
                GUIAutoLayoutCore.GetRect(0, pixels, GUIAutoLayoutCore.spaceStyle,
                                          new LayoutOptionValue[] { FixedHeightOption(pixels) });
            else
                GUIAutoLayoutCore.GetRect(pixels, 0, GUIAutoLayoutCore.spaceStyle,
                                          new LayoutOptionValue[] { FixedWidthOption(pixels) });
        }

        public static void AddStretchSpace()
        {
            GUIUtility.RequireInsideGUI();
            LayoutOptionValue option = GUIAutoLayoutCore.CurrentGroup().isVertical ? StretchHeightOption(true)
                                                                                   : StretchWidthOption(true);
            option.value = 10000;
            GUIAutoLayoutCore.GetRect(0, 0, GUIAutoLayoutCore.spaceStyle, new LayoutOptionValue[] { option });
        }

        // Rows and columns.
        public static void BeginHorizontalGroup(params LayoutOptionValue[] options) { BeginGroup(false, GUIItemContent.none, GUIStyle.none, options); }
        public static void BeginHorizontalGroup(GUIStyle style, params LayoutOptionValue[] options) { BeginGroup(false, GUIItemContent.none, style, options); }
        public static void BeginHorizontalGroup(string text, GUIStyle style, params LayoutOptionValue[] options) { BeginGroup(false, GUIItemContent.Temp(text), style, options); }
        public static void BeginHorizontalGroup(Texture image, GUIStyle style, params LayoutOptionValue[] options) { BeginGroup(false, GUIItemContent.Temp(image), style, options); }
        public static void BeginHorizontalGroup(GUIItemContent content, GUIStyle style, params LayoutOptionValue[] options) { BeginGroup(false, content, style, options); }
        public static void EndHorizontalGroup() { GUIAutoLayoutCore.EndLayoutGroup(); }

        public static void BeginVerticalGroup(params LayoutOptionValue[] options) { BeginGroup(true, GUIItemContent.none, GUIStyle.none, options); }
        public static void BeginVerticalGroup(GUIStyle style, params LayoutOptionValue[] options) { BeginGroup(true, GUIItemContent.none, style, options); }
        public static void BeginVerticalGroup(string text, GUIStyle style, params LayoutOptionValue[] options) { BeginGroup(true, GUIItemContent.Temp(text), style, options); }
        public static void BeginVerticalGroup(Texture image, GUIStyle style, params LayoutOptionValue[] options) { BeginGroup(true, GUIItemContent.Temp(image), style, options); }
        public static void BeginVerticalGroup(GUIItemContent content, GUIStyle style, params LayoutOptionValue[] options) { BeginGroup(true, content, style, options); }
        public static void EndVerticalGroup() { GUIAutoLayoutCore.EndLayoutGroup(); }

        private static void BeginGroup(bool vertical, GUIItemContent content, GUIStyle style, LayoutOptionValue[] options)
        {
            LayoutGroup g = GUIAutoLayoutCore.BeginLayoutGroup(style, options, typeof(LayoutGroup));
            g.isVertical = vertical;
            if (style != GUIStyle.none)
                GUI.DoBox(g.rect, content, style);
        }

        // Areas at a fixed rect of the screen.
        public static void BeginFixedArea(Rect screenRect) { BeginFixedArea(screenRect, GUIItemContent.none, GUIStyle.none); }
        public static void BeginFixedArea(Rect screenRect, string text) { BeginFixedArea(screenRect, GUIItemContent.Temp(text), GUIStyle.none); }
        public static void BeginFixedArea(Rect screenRect, Texture image) { BeginFixedArea(screenRect, GUIItemContent.Temp(image), GUIStyle.none); }
        public static void BeginFixedArea(Rect screenRect, GUIItemContent content) { BeginFixedArea(screenRect, content, GUIStyle.none); }
        public static void BeginFixedArea(Rect screenRect, GUIStyle style) { BeginFixedArea(screenRect, GUIItemContent.none, style); }
        public static void BeginFixedArea(Rect screenRect, string text, GUIStyle style) { BeginFixedArea(screenRect, GUIItemContent.Temp(text), style); }
        public static void BeginFixedArea(Rect screenRect, Texture image, GUIStyle style) { BeginFixedArea(screenRect, GUIItemContent.Temp(image), style); }
        public static void BeginFixedArea(Rect screenRect, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            LayoutGroup g = GUIAutoLayoutCore.BeginLayoutArea(style, typeof(LayoutGroup));
            if (Event.current.type == EventType.Layout)
            {
                g.resetCoords = true;
                g.minWidth = g.maxWidth = screenRect.width;
                g.minHeight = g.maxHeight = screenRect.height;
                g.rect = Rect.MinMaxRect(screenRect.x, screenRect.y, g.rect.xMax, g.rect.yMax);
            }
            GUI.BeginClipGroup(g.rect, content, style);
        }

        public static void EndFixedArea()
        {
            GUIUtility.RequireInsideGUI();
            if (Event.current.type == EventType.Used)
                return;
            GUIAutoLayoutCore.EndLayoutGroup();
            GUI.EndClipGroup();
        }

        // Scroll views whose content size the layout computes.
        public static Vector2 BeginScrollGroup(Vector2 scrollPosition, params LayoutOptionValue[] options)
        {
            return BeginScrollGroup(scrollPosition, false, false, Skin.horizontalScrollbar, Skin.verticalScrollbar,
                                    Skin.scrollView, options);
        }
        public static Vector2 BeginScrollGroup(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                               params LayoutOptionValue[] options)
        {
            return BeginScrollGroup(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, Skin.horizontalScrollbar,
                                    Skin.verticalScrollbar, Skin.scrollView, options);
        }
        public static Vector2 BeginScrollGroup(Vector2 scrollPosition, GUIStyle horizontalScrollbar,
                                               GUIStyle verticalScrollbar, params LayoutOptionValue[] options)
        {
            return BeginScrollGroup(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar, Skin.scrollView,
                                    options);
        }
        public static Vector2 BeginScrollGroup(Vector2 scrollPosition, GUIStyle style)
        {
            GUISkin skin = Skin;
            string name = style.name;
            GUIStyle vertical = skin.FindStyle(name + kVerticalBarSuffix) ?? skin.verticalScrollbar;
            GUIStyle horizontal = skin.FindStyle(name + kHorizontalBarSuffix) ?? skin.horizontalScrollbar;
            return BeginScrollGroup(scrollPosition, false, false, horizontal, vertical, style, new LayoutOptionValue[0]);
        }
        public static Vector2 BeginScrollGroup(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                               GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                               params LayoutOptionValue[] options)
        {
            return BeginScrollGroup(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar,
                                    verticalScrollbar, Skin.scrollView, options);
        }
        public static Vector2 BeginScrollGroup(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                               GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                               GUIStyle background, params LayoutOptionValue[] options)
        {
            GUIUtility.RequireInsideGUI();
            ScrollLayoutGroup g =
                (ScrollLayoutGroup)GUIAutoLayoutCore.BeginLayoutGroup(background, null, typeof(ScrollLayoutGroup));
            if (Event.current.type == EventType.Layout)
            {
                g.resetCoords = true;
                g.isVertical = true;
                g.widthStretch = 1;
                g.heightStretch = 1;
                g.verticalScrollbarStyle = verticalScrollbar;
                g.horizontalScrollbarStyle = horizontalScrollbar;
                g.needsVerticalScrollbar = alwaysShowVertical;
                g.needsHorizontalScrollbar = alwaysShowHorizontal;
                g.ApplyOptions(options);
            }
            return GUI.BeginScrollArea(g.rect, scrollPosition, new Rect(0, 0, g.clientWidth, g.clientHeight),
                                       alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                       background);
        }

        public static void EndScrollGroup()
        {
            GUIAutoLayoutCore.EndLayoutGroup();
            GUI.EndScrollArea();
        }

        // Windows whose content is laid out.
        public static Rect LayoutWindow(int id, Rect screenRect, GUIWindowCallback func, string text, params LayoutOptionValue[] options) { return DoLayoutWindow(id, screenRect, func, GUIItemContent.Temp(text), Skin.window, options); }
        public static Rect LayoutWindow(int id, Rect screenRect, GUIWindowCallback func, Texture image, params LayoutOptionValue[] options) { return DoLayoutWindow(id, screenRect, func, GUIItemContent.Temp(image), Skin.window, options); }
        public static Rect LayoutWindow(int id, Rect screenRect, GUIWindowCallback func, GUIItemContent content, params LayoutOptionValue[] options) { return DoLayoutWindow(id, screenRect, func, content, Skin.window, options); }
        public static Rect LayoutWindow(int id, Rect screenRect, GUIWindowCallback func, string text, GUIStyle style, params LayoutOptionValue[] options) { return DoLayoutWindow(id, screenRect, func, GUIItemContent.Temp(text), style, options); }
        public static Rect LayoutWindow(int id, Rect screenRect, GUIWindowCallback func, Texture image, GUIStyle style, params LayoutOptionValue[] options) { return DoLayoutWindow(id, screenRect, func, GUIItemContent.Temp(image), style, options); }
        public static Rect LayoutWindow(int id, Rect screenRect, GUIWindowCallback func, GUIItemContent content, GUIStyle style, params LayoutOptionValue[] options) { return DoLayoutWindow(id, screenRect, func, content, style, options); }

        private static Rect DoLayoutWindow(int id, Rect screenRect, GUIWindowCallback func, GUIItemContent content,
                                           GUIStyle style, LayoutOptionValue[] options)
        {
            GUIUtility.RequireInsideGUI();
            GUIAutoLayoutWindow window = new GUIAutoLayoutWindow(func, screenRect, content, options);
            return GUI.Window(id, screenRect, window.RunWindow, content, style);
        }

        // Option factories.
        public static LayoutOptionValue FixedWidthOption(float width) { return new LayoutOptionValue(LayoutOptionType.FixedWidth, width); }
        public static LayoutOptionValue MinWidthOption(float width) { return new LayoutOptionValue(LayoutOptionType.MinWidth, width); }
        public static LayoutOptionValue MaxWidthOption(float width) { return new LayoutOptionValue(LayoutOptionType.MaxWidth, width); }
        public static LayoutOptionValue FixedHeightOption(float height) { return new LayoutOptionValue(LayoutOptionType.FixedHeight, height); }
        public static LayoutOptionValue MinHeightOption(float height) { return new LayoutOptionValue(LayoutOptionType.MinHeight, height); }
        public static LayoutOptionValue MaxHeightOption(float height) { return new LayoutOptionValue(LayoutOptionType.MaxHeight, height); }
        public static LayoutOptionValue StretchWidthOption(bool stretch) { return new LayoutOptionValue(LayoutOptionType.StretchWidth, stretch ? 1 : 0); }
        public static LayoutOptionValue StretchHeightOption(bool stretch) { return new LayoutOptionValue(LayoutOptionType.StretchHeight, stretch ? 1 : 0); }
    }
}
