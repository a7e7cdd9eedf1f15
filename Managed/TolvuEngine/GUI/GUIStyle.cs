using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace TolvuEngine
{
    // What a control shows: a text, an image and a tooltip.
    [Serializable]
    public class GUIItemContent
    {
        [SerializeField] private string m_Text = "";
        [SerializeField] private Texture m_Image;
        [SerializeField] private string m_Tooltip = "";

        private static readonly GUIItemContent s_Text = new GUIItemContent();
        private static readonly GUIItemContent s_Image = new GUIItemContent();
        private static readonly GUIItemContent s_TextImage = new GUIItemContent();
        public static GUIItemContent none = new GUIItemContent("");

        public GUIItemContent() { }
        public GUIItemContent(string text) : this(text, null, "") { }
        public GUIItemContent(Texture image) : this("", image, "") { }
        public GUIItemContent(string text, Texture image) : this(text, image, "") { }
        public GUIItemContent(string text, string tooltip) : this(text, null, tooltip) { }
        public GUIItemContent(Texture image, string tooltip) : this("", image, tooltip) { }

        public GUIItemContent(string text, Texture image, string tooltip)
        {
            m_Text = text;
            m_Image = image;
            m_Tooltip = tooltip;
        }

        public GUIItemContent(GUIItemContent src)
        {
            m_Text = src.m_Text;
            m_Image = src.m_Image;
            m_Tooltip = src.m_Tooltip;
        }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

        public override int GetHashCode()
        {
            return string.IsNullOrEmpty(m_Text) ? 0 : m_Text.GetHashCode() * 37;
        }

        // Shared temporaries: the controls call styles with them without allocating.
        public static GUIItemContent Temp(string t)
        {
            s_Text.m_Text = t;
            return s_Text;
        }

        public static GUIItemContent Temp(Texture i)
        {
            s_Image.m_Image = i;
            return s_Image;
        }

        public static GUIItemContent Temp(string t, Texture i)
        {
            s_TextImage.m_Text = t;
            s_TextImage.m_Image = i;
            return s_TextImage;
        }

        public static GUIItemContent[] Temp(string[] texts)
        {
            GUIItemContent[] contents = new GUIItemContent[texts.Length];
            for (int i = 0; i < texts.Length; ++i)
                contents[i] = new GUIItemContent(texts[i]);
            return contents;
        }

        public static GUIItemContent[] Temp(Texture[] images)
        {
            GUIItemContent[] contents = new GUIItemContent[images.Length];
            for (int i = 0; i < images.Length; ++i)
                contents[i] = new GUIItemContent(images[i]);
            return contents;
        }
    }

    // One look of a style: its background and text colour.
    [Serializable]
    public sealed class GUIStyleLook
    {
        [SerializeField] private Texture2D m_Background;
        [SerializeField] private Color m_TextColor = new Color(0, 0, 0, 1);
        [NonSerialized] internal GUIStyle owner;

        public Texture2D background
        {
            get { return m_Background; }
            set
            {
                m_Background = value;
                Reapply();
            }
        }

        public Color textColor
        {
            get { return m_TextColor; }
            set
            {
                m_TextColor = value;
                Reapply();
            }
        }

        public void Assign(GUIStyleLook other)
        {
            m_Background = other.m_Background;
            m_TextColor = other.m_TextColor;
            Reapply();
        }

        private void Reapply()
        {
            if (owner != null)
                owner.Apply();
        }

        internal void Fill(ref GUIStyleLookRecord record)
        {
            // A destroyed texture keeps its ID: the engine finds nothing under it and draws none.
            record.background = (object)m_Background != null ? m_Background.GetInstanceID() : 0;
            record.textColor = m_TextColor;
        }
    }

    // Four integer edge offsets (borders, paddings, margins, overflows).
    [Serializable]
    public sealed class EdgeOffsets
    {
        [SerializeField] private int m_Left;
        [SerializeField] private int m_Right;
        [SerializeField] private int m_Top;
        [SerializeField] private int m_Bottom;
        [NonSerialized] internal GUIStyle owner;

        public EdgeOffsets() { }

        public EdgeOffsets(int left, int right, int top, int bottom)
        {
            m_Left = left;
            m_Right = right;
            m_Top = top;
            m_Bottom = bottom;
        }

        public int left { get { return m_Left; } set { m_Left = value; Reapply(); } }
        public int right { get { return m_Right; } set { m_Right = value; Reapply(); } }
        public int top { get { return m_Top; } set { m_Top = value; Reapply(); } }
        public int bottom { get { return m_Bottom; } set { m_Bottom = value; Reapply(); } }
        public int horizontal { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return m_Left + m_Right; } }
        public int vertical { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return m_Top + m_Bottom; } }

        public Rect Add(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right, rect.height + m_Top + m_Bottom);
        }

        public Rect Remove(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right, rect.height - m_Top - m_Bottom);
        }

        public void Assign(EdgeOffsets other)
        {
            m_Left = other.m_Left;
            m_Right = other.m_Right;
            m_Top = other.m_Top;
            m_Bottom = other.m_Bottom;
            Reapply();
        }

        public override string ToString()
        {
            return string.Format("EdgeOffsets (l:{0} r:{1} t:{2} b:{3})", m_Left, m_Right, m_Top, m_Bottom);
        }

        private void Reapply()
        {
            if (owner != null)
                owner.Apply();
        }

        internal void Fill(ref GUIEdgeOffsetsRecord record)
        {
            record.left = m_Left;
            record.right = m_Right;
            record.top = m_Top;
            record.bottom = m_Bottom;
        }
    }

    // The engine's copy of a style, field for field (its native record has this layout).
    [StructLayout(LayoutKind.Sequential)]
    internal struct GUIStyleLookRecord
    {
        public int background;
        public Color textColor;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GUIEdgeOffsetsRecord
    {
        public int left, right, top, bottom;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GUIStyleRecord
    {
        public GUIStyleLookRecord normal, hover, active, focused, onNormal, onHover, onActive, onFocused;
        public GUIEdgeOffsetsRecord border, margin, padding, overflow;
        public int font;
        public int alignment;
        public byte wordWrap;
        public int clipping;
        public int imagePosition;
        public Vector2 contentOffset;
        public Vector2 clipOffset;
        public float fixedWidth, fixedHeight;
        public int fontSize;
        public int fontStyle;
    }

    // How a control looks: its looks for each state, edge offsets, font, alignment and the rest.
    // Every change reaches the engine's record of the style at once, where drawing and measuring
    // happen.
    [Serializable]
    public sealed partial class GUIStyle
    {
        [NonSerialized] internal IntPtr m_Ptr;
        [SerializeField] private string m_Name = "";
        [SerializeField] private GUIStyleLook m_Normal = new GUIStyleLook();
        [SerializeField] private GUIStyleLook m_Hover = new GUIStyleLook();
        [SerializeField] private GUIStyleLook m_Active = new GUIStyleLook();
        [SerializeField] private GUIStyleLook m_Focused = new GUIStyleLook();
        [SerializeField] private GUIStyleLook m_OnNormal = new GUIStyleLook();
        [SerializeField] private GUIStyleLook m_OnHover = new GUIStyleLook();
        [SerializeField] private GUIStyleLook m_OnActive = new GUIStyleLook();
        [SerializeField] private GUIStyleLook m_OnFocused = new GUIStyleLook();
        [SerializeField] private EdgeOffsets m_Border = new EdgeOffsets();
        [SerializeField] private EdgeOffsets m_Padding = new EdgeOffsets();
        [SerializeField] private EdgeOffsets m_Margin = new EdgeOffsets();
        [SerializeField] private EdgeOffsets m_Overflow = new EdgeOffsets();
        [SerializeField] private Font m_Font;
        [SerializeField] private int m_ImagePosition;
        [SerializeField] private int m_Alignment;
        [SerializeField] private bool m_WordWrap;
        [SerializeField] private int m_Clipping = 1;
        [SerializeField] private Vector2 m_ContentOffset;
        [SerializeField] private Vector2 m_ClipOffset;
        [SerializeField] private float m_FixedWidth;
        [SerializeField] private float m_FixedHeight;
        [SerializeField] private int m_FontSize;
        [SerializeField] private int m_FontStyle;
        [SerializeField] private bool m_StretchWidth = true;
        [SerializeField] private bool m_StretchHeight;

        public static bool showKeyboardFocus;
        private static GUIStyle s_None;
        private static GUIStyleRecord s_Record;

        static GUIStyle()
        {
            showKeyboardFocus = true;
            s_None = new GUIStyle();
        }

        public GUIStyle()
        {
            Init();
            AttachParts();
            Apply();
        }

        public GUIStyle(GUIStyle other)
        {
            Init();
            m_Normal.Assign(other.m_Normal);
            m_Hover.Assign(other.m_Hover);
            m_Active.Assign(other.m_Active);
            m_Focused.Assign(other.m_Focused);
            m_OnNormal.Assign(other.m_OnNormal);
            m_OnHover.Assign(other.m_OnHover);
            m_OnActive.Assign(other.m_OnActive);
            m_OnFocused.Assign(other.m_OnFocused);
            m_Border.Assign(other.m_Border);
            m_Padding.Assign(other.m_Padding);
            m_Margin.Assign(other.m_Margin);
            m_Overflow.Assign(other.m_Overflow);
            m_Name = other.m_Name;
            m_Font = other.m_Font;
            m_ImagePosition = other.m_ImagePosition;
            m_Alignment = other.m_Alignment;
            m_WordWrap = other.m_WordWrap;
            m_Clipping = other.m_Clipping;
            m_ContentOffset = other.m_ContentOffset;
            m_ClipOffset = other.m_ClipOffset;
            m_FixedWidth = other.m_FixedWidth;
            m_FixedHeight = other.m_FixedHeight;
            m_FontSize = other.m_FontSize;
            m_FontStyle = other.m_FontStyle;
            m_StretchWidth = other.m_StretchWidth;
            m_StretchHeight = other.m_StretchHeight;
            AttachParts();
            Apply();
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        private void AttachParts()
        {
            m_Normal.owner = m_Hover.owner = m_Active.owner = m_Focused.owner = this;
            m_OnNormal.owner = m_OnHover.owner = m_OnActive.owner = m_OnFocused.owner = this;
            m_Border.owner = m_Padding.owner = m_Margin.owner = m_Overflow.owner = this;
        }

        // After loading, where the stored fields were written past the setters: missing parts
        // become defaults, and the engine's record is made (when the object was made without
        // its constructor) and brought up to date.
        internal void AfterLoad()
        {
            if (m_Name == null) m_Name = "";
            if (m_Normal == null) m_Normal = new GUIStyleLook();
            if (m_Hover == null) m_Hover = new GUIStyleLook();
            if (m_Active == null) m_Active = new GUIStyleLook();
            if (m_Focused == null) m_Focused = new GUIStyleLook();
            if (m_OnNormal == null) m_OnNormal = new GUIStyleLook();
            if (m_OnHover == null) m_OnHover = new GUIStyleLook();
            if (m_OnActive == null) m_OnActive = new GUIStyleLook();
            if (m_OnFocused == null) m_OnFocused = new GUIStyleLook();
            if (m_Border == null) m_Border = new EdgeOffsets();
            if (m_Padding == null) m_Padding = new EdgeOffsets();
            if (m_Margin == null) m_Margin = new EdgeOffsets();
            if (m_Overflow == null) m_Overflow = new EdgeOffsets();
            if (m_Ptr == IntPtr.Zero)
                Init();
            AttachParts();
            Apply();
        }

        public string name { get { return m_Name; } set { m_Name = value; } }

        public GUIStyleLook normal { get { return m_Normal; } set { m_Normal.Assign(value); } }
        public GUIStyleLook hover { get { return m_Hover; } set { m_Hover.Assign(value); } }
        public GUIStyleLook active { get { return m_Active; } set { m_Active.Assign(value); } }
        public GUIStyleLook onNormal { get { return m_OnNormal; } set { m_OnNormal.Assign(value); } }
        public GUIStyleLook onHover { get { return m_OnHover; } set { m_OnHover.Assign(value); } }
        public GUIStyleLook onActive { get { return m_OnActive; } set { m_OnActive.Assign(value); } }
        public GUIStyleLook focused { get { return m_Focused; } set { m_Focused.Assign(value); } }
        public GUIStyleLook onFocused { get { return m_OnFocused; } set { m_OnFocused.Assign(value); } }

        public EdgeOffsets border { get { return m_Border; } set { m_Border.Assign(value); } }
        public EdgeOffsets margin { get { return m_Margin; } set { m_Margin.Assign(value); } }
        public EdgeOffsets padding { get { return m_Padding; } set { m_Padding.Assign(value); } }
        public EdgeOffsets overflow { get { return m_Overflow; } set { m_Overflow.Assign(value); } }

        public Font font { get { return m_Font; } set { m_Font = value; Apply(); } }
        public ImagePosition imagePosition { get { return (ImagePosition)m_ImagePosition; } set { m_ImagePosition = (int)value; Apply(); } }
        public TextAnchor alignment { get { return (TextAnchor)m_Alignment; } set { m_Alignment = (int)value; Apply(); } }
        public bool wordWrap { get { return m_WordWrap; } set { m_WordWrap = value; Apply(); } }
        public TextClipping clipping { get { return (TextClipping)m_Clipping; } set { m_Clipping = (int)value; Apply(); } }
        public Vector2 contentOffset { get { return m_ContentOffset; } set { m_ContentOffset = value; Apply(); } }
        public Vector2 clipOffset { get { return m_ClipOffset; } set { m_ClipOffset = value; Apply(); } }
        // The older name of clipOffset.
        public Vector2 Internal_clipOffset { get { return m_ClipOffset; } set { m_ClipOffset = value; Apply(); } }
        // What a layout element takes of the style, as ApplyStyleSettings reads it: bit 0 when it
        // stretches across (no fixed width, stretchWidth), bit 1 when it stretches down. The
        // sizes are tested as ints (either zero), which the runtime does without widening them.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal unsafe int LayoutStretch()
        {
            fixed (float* width = &m_FixedWidth, height = &m_FixedHeight)
            {
                int across = (*(int*)width & 0x7fffffff) == 0 && m_StretchWidth ? 1 : 0;
                int down = (*(int*)height & 0x7fffffff) == 0 && m_StretchHeight ? 2 : 0;
                return across | down;
            }
        }

        public float fixedWidth { get { return m_FixedWidth; } set { m_FixedWidth = value; Apply(); } }
        public int fontSize { get { return m_FontSize; } set { m_FontSize = value; Apply(); } }
        public FontStyle fontStyle { get { return (FontStyle)m_FontStyle; } set { m_FontStyle = (int)value; Apply(); } }
        public float fixedHeight { get { return m_FixedHeight; } set { m_FixedHeight = value; Apply(); } }
        public bool stretchWidth { get { return m_StretchWidth; } set { m_StretchWidth = value; Apply(); } }
        public bool stretchHeight { get { return m_StretchHeight; } set { m_StretchHeight = value; Apply(); } }

        // How often the style was changed: every setter, and every change of one of its parts,
        // comes through Apply. The layout knows by GUIStyle.none's count that a group renewed
        // from it is still as new.
        [NonSerialized] internal int m_Changes;

        // Sends the whole style to its engine record.
        public void Apply()
        {
            ++m_Changes;
            if (m_Ptr == IntPtr.Zero)
                return;
            m_Normal.Fill(ref s_Record.normal);
            m_Hover.Fill(ref s_Record.hover);
            m_Active.Fill(ref s_Record.active);
            m_Focused.Fill(ref s_Record.focused);
            m_OnNormal.Fill(ref s_Record.onNormal);
            m_OnHover.Fill(ref s_Record.onHover);
            m_OnActive.Fill(ref s_Record.onActive);
            m_OnFocused.Fill(ref s_Record.onFocused);
            m_Border.Fill(ref s_Record.border);
            m_Padding.Fill(ref s_Record.padding);
            m_Margin.Fill(ref s_Record.margin);
            m_Overflow.Fill(ref s_Record.overflow);
            s_Record.font = (object)m_Font != null ? m_Font.GetInstanceID() : 0;
            s_Record.imagePosition = m_ImagePosition;
            s_Record.alignment = m_Alignment;
            s_Record.wordWrap = m_WordWrap ? (byte)1 : (byte)0;
            s_Record.clipping = m_Clipping;
            s_Record.contentOffset = m_ContentOffset;
            s_Record.clipOffset = m_ClipOffset;
            s_Record.fixedWidth = m_FixedWidth;
            s_Record.fixedHeight = m_FixedHeight;
            s_Record.fontSize = m_FontSize;
            s_Record.fontStyle = m_FontStyle;
            Internal_ApplyToCache(m_Ptr, ref s_Record);
        }

        public float lineHeight
        {
            get { return (float)Math.Round(Internal_GetLineHeight(m_Ptr), MidpointRounding.ToEven); }
        }

        public static GUIStyle none { get { return s_None; } }

        // Plain draws: the flags as given.
        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_Draw(m_Ptr, ref position, null, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_Draw(m_Ptr, ref position, text, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_Draw(m_Ptr, ref position, null, image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIItemContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_Draw(m_Ptr, ref position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIItemContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        // The form every interactive control draws with: the flags come from the GUI state.
        public void Draw(Rect position, GUIItemContent content, int controlID, bool on)
        {
            string text = content.text;
            Texture image = content.image;
            Event current = Event.current;
            bool inside = position.Contains(current.mousePosition);
            bool inClip = inside && GUIClip.enabled;
            int hot = GUIUtility.hotControl;
            bool isHover = inClip && (hot == controlID || hot == 0);
            if (inClip)
                GUIUtility.mouseUsed = true;
            bool isActive = hot == controlID && GUI.enabled && inside;
            bool hasKeyboardFocus = GUIUtility.keyboardControl == controlID && GUI.enabled && showKeyboardFocus;
            Internal_Draw(m_Ptr, ref position, text, image, isHover, isActive, on, hasKeyboardFocus);
        }

        // The cursor shows for the first half of each blink period after the last press or key;
        // it is still drawn, invisibly, in the other half.
        private static Color CursorColor()
        {
            GUISettings settings = GUISkin.CurrentSettings();
            double elapsed = (double)Time.realtimeSinceStartup - (double)Internal_GetCursorFlashOffset();
            return CursorShows(elapsed, settings.cursorFlashSpeed) ? settings.cursorColor : new Color(0, 0, 0, 0);
        }

        internal static bool CursorShows(double elapsed, float speed)
        {
            if (speed == 0)
                return true;
            double phase = (elapsed % speed) / speed;
            if (phase < 0)
                phase += 1;
            return phase < 0.5;
        }

        public void DrawCursor(Rect position, GUIItemContent content, int controlID, int character)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            Apply();
            Color cursor = CursorColor();
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content.text, content.image, character, ref cursor);
        }

        public void DrawWithTextSelection(Rect position, GUIItemContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter, bool drawAsComposition)
        {
            Color cursor = CursorColor();
            Color selection = GUISkin.CurrentSettings().selectionColor;
            string text = content.text;
            Texture image = content.image;
            bool isHover = position.Contains(Event.current.mousePosition);
            bool isActive = GUIUtility.hotControl == controlID;
            bool hasKeyboardFocus = GUIUtility.keyboardControl == controlID && showKeyboardFocus;
            Internal_DrawWithTextSelection(m_Ptr, ref position, text, image, isHover, isActive, false, hasKeyboardFocus,
                                           drawAsComposition, firstSelectedCharacter, lastSelectedCharacter,
                                           ref cursor, ref selection);
        }

        public void DrawWithTextSelection(Rect position, GUIItemContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIItemContent content, int cursorStringIndex)
        {
            Apply();
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content.text, content.image, cursorStringIndex, out result);
            return result;
        }

        public int GetCursorStringIndex(Rect position, GUIItemContent content, Vector2 cursorPixelPosition)
        {
            Apply();
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content.text, content.image, ref cursorPixelPosition);
        }

        public Vector2 CalcSize(GUIItemContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_Ptr, content.text, content.image, out size);
            return size;
        }

        public Vector2 CalcScreenSize(Vector2 contentSize)
        {
            return new Vector2(
                m_FixedWidth != 0 ? m_FixedWidth : Mathf.Ceil(contentSize.x + m_Padding.left + m_Padding.right),
                m_FixedHeight != 0 ? m_FixedHeight : Mathf.Ceil(contentSize.y + m_Padding.top + m_Padding.bottom));
        }

        public float CalcHeight(GUIItemContent content, float width)
        {
            return Internal_CalcHeight(m_Ptr, content.text, content.image, width);
        }

        public bool heightDependsOnWidth
        {
            get { return m_FixedHeight == 0 && m_WordWrap && m_ImagePosition != (int)ImagePosition.ImageOnly; }
        }

        public void CalcMinMaxWidth(GUIItemContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content.text, content.image, out minWidth, out maxWidth);
        }

        public override string ToString()
        {
            return string.Format("GUIStyle '{0}'", m_Name);
        }

        public static implicit operator GUIStyle(string str)
        {
            GUISkin skin = GUISkin.current;
            if (skin == null)
            {
                Debug.LogError("Unable to use a named GUIStyle without a current skin. Most likely you need to move " +
                               "your GUIStyle initialization code to OnGUI");
                return GUISkin.errorStyle;
            }
            return skin.GetStyle(str);
        }
    }
}
