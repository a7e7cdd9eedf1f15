using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace TolvuEngine
{
    // The text-editing settings of a skin.
    [Serializable]
    public sealed partial class GUISettings
    {
        [SerializeField] private bool m_DoubleClickSelectsWord = true;
        [SerializeField] private bool m_TripleClickSelectsLine = true;
        [SerializeField] private Color m_CursorColor = Color.white;
        [SerializeField] private float m_CursorFlashSpeed = -1;
        [SerializeField] private Color m_SelectionColor = new Color(0.5f, 0.5f, 1, 1);

        public bool doubleClickSelectsWord { get { return m_DoubleClickSelectsWord; } set { m_DoubleClickSelectsWord = value; } }
        public bool tripleClickSelectsLine { get { return m_TripleClickSelectsLine; } set { m_TripleClickSelectsLine = value; } }
        public Color cursorColor { get { return m_CursorColor; } set { m_CursorColor = value; } }

        // Seconds per blink; a negative value asks the platform.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0 ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
            set { m_CursorFlashSpeed = value; }
        }

        public Color selectionColor { get { return m_SelectionColor; } set { m_SelectionColor = value; } }
    }

    // The styles the GUI controls draw with, a default font and the text-editing settings.
    // Built-in styles are also found by name, with any extra styles, in the style table. The
    // stored fields are named apart from the engine's own ("m_") ones of the skin object.
    [Serializable]
    public sealed class GUISkin : ScriptableObject, IEnumerable
    {
        [SerializeField] private Font _font;
        [SerializeField] private GUIStyle _box;
        [SerializeField] private GUIStyle _button;
        [SerializeField] private GUIStyle _toggle;
        [SerializeField] private GUIStyle _label;
        [SerializeField] private GUIStyle _textField;
        [SerializeField] private GUIStyle _textArea;
        [SerializeField] private GUIStyle _window;
        [SerializeField] private GUIStyle _horizontalSlider;
        [SerializeField] private GUIStyle _horizontalSliderThumb;
        [SerializeField] private GUIStyle _verticalSlider;
        [SerializeField] private GUIStyle _verticalSliderThumb;
        [SerializeField] private GUIStyle _horizontalScrollbar;
        [SerializeField] private GUIStyle _horizontalScrollbarThumb;
        [SerializeField] private GUIStyle _horizontalScrollbarLeftButton;
        [SerializeField] private GUIStyle _horizontalScrollbarRightButton;
        [SerializeField] private GUIStyle _verticalScrollbar;
        [SerializeField] private GUIStyle _verticalScrollbarThumb;
        [SerializeField] private GUIStyle _verticalScrollbarUpButton;
        [SerializeField] private GUIStyle _verticalScrollbarDownButton;
        [SerializeField] private GUIStyle _scrollView;
        [SerializeField] private GUIStyle[] _customStyles;
        [SerializeField] private GUISettings _settings = new GUISettings();
        [NonSerialized] private Dictionary<string, GUIStyle> m_Styles;

        // The table names of the built-in styles, in field order; the controls look them up
        // by these names (and with suffixes).
        internal static readonly string[] kBuiltinNames = {
            "box", "button", "toggle", "label", "textfield", "textarea", "window",
            "horizontalslider", "horizontalsliderthumb", "verticalslider", "verticalsliderthumb",
            "horizontalscrollbar", "horizontalscrollbarthumb", "horizontalscrollbarleftbutton",
            "horizontalscrollbarrightbutton", "verticalscrollbar", "verticalscrollbarthumb",
            "verticalscrollbarupbutton", "verticalscrollbardownbutton", "scrollview"
        };

        internal static GUISkin current;
        private static GUIStyle s_Error;
        private static GUISettings s_DefaultSettings;

        static GUISkin()
        {
            s_Error = new GUIStyle();
        }

        public GUISkin()
        {
            _customStyles = new GUIStyle[1];
        }

        public Font font
        {
            get { return _font; }
            set
            {
                _font = value;
                GUI.s_SkinInPlaceMode = -1;
                if ((object)current == (object)this)
                    GUIStyle.SetDefaultFont(_font);
                Apply();
            }
        }

        public GUIStyle box { get { return _box; } set { _box = value; Apply(); } }
        public GUIStyle label { get { return _label; } set { _label = value; Apply(); } }
        public GUIStyle textField { get { return _textField; } set { _textField = value; Apply(); } }
        public GUIStyle textArea { get { return _textArea; } set { _textArea = value; Apply(); } }
        public GUIStyle button { get { return _button; } set { _button = value; Apply(); } }
        public GUIStyle toggle { get { return _toggle; } set { _toggle = value; Apply(); } }
        public GUIStyle window { get { return _window; } set { _window = value; Apply(); } }
        public GUIStyle horizontalSlider { get { return _horizontalSlider; } set { _horizontalSlider = value; Apply(); } }
        public GUIStyle horizontalSliderThumb { get { return _horizontalSliderThumb; } set { _horizontalSliderThumb = value; Apply(); } }
        public GUIStyle verticalSlider { get { return _verticalSlider; } set { _verticalSlider = value; Apply(); } }
        public GUIStyle verticalSliderThumb { get { return _verticalSliderThumb; } set { _verticalSliderThumb = value; Apply(); } }
        public GUIStyle horizontalScrollbar { get { return _horizontalScrollbar; } set { _horizontalScrollbar = value; Apply(); } }
        public GUIStyle horizontalScrollbarThumb { get { return _horizontalScrollbarThumb; } set { _horizontalScrollbarThumb = value; Apply(); } }
        public GUIStyle horizontalScrollbarLeftButton { get { return _horizontalScrollbarLeftButton; } set { _horizontalScrollbarLeftButton = value; Apply(); } }
        public GUIStyle horizontalScrollbarRightButton { get { return _horizontalScrollbarRightButton; } set { _horizontalScrollbarRightButton = value; Apply(); } }
        public GUIStyle verticalScrollbar { get { return _verticalScrollbar; } set { _verticalScrollbar = value; Apply(); } }
        public GUIStyle verticalScrollbarThumb { get { return _verticalScrollbarThumb; } set { _verticalScrollbarThumb = value; Apply(); } }
        public GUIStyle verticalScrollbarUpButton { get { return _verticalScrollbarUpButton; } set { _verticalScrollbarUpButton = value; Apply(); } }
        public GUIStyle verticalScrollbarDownButton { get { return _verticalScrollbarDownButton; } set { _verticalScrollbarDownButton = value; Apply(); } }
        public GUIStyle scrollView { get { return _scrollView; } set { _scrollView = value; Apply(); } }

        public GUIStyle[] customStyles { get { return _customStyles; } set { _customStyles = value; Apply(); } }

        public GUISettings settings
        {
            get
            {
                // A skin read from data without settings still has some.
                if (_settings == null)
                    _settings = new GUISettings();
                return _settings;
            }
        }

        public static GUIStyle errorStyle { get { return s_Error; } }

        internal void Apply()
        {
            BuildStyleTable();
        }

        private GUIStyle[] BuiltinStyles()
        {
            return new GUIStyle[] {
                _box, _button, _toggle, _label, _textField, _textArea, _window,
                _horizontalSlider, _horizontalSliderThumb, _verticalSlider, _verticalSliderThumb,
                _horizontalScrollbar, _horizontalScrollbarThumb, _horizontalScrollbarLeftButton,
                _horizontalScrollbarRightButton, _verticalScrollbar, _verticalScrollbarThumb,
                _verticalScrollbarUpButton, _verticalScrollbarDownButton, _scrollView
            };
        }

        private void StoreBuiltinStyle(int index, GUIStyle style)
        {
            switch (index)
            {
                case 0: _box = style; break;
                case 1: _button = style; break;
                case 2: _toggle = style; break;
                case 3: _label = style; break;
                case 4: _textField = style; break;
                case 5: _textArea = style; break;
                case 6: _window = style; break;
                case 7: _horizontalSlider = style; break;
                case 8: _horizontalSliderThumb = style; break;
                case 9: _verticalSlider = style; break;
                case 10: _verticalSliderThumb = style; break;
                case 11: _horizontalScrollbar = style; break;
                case 12: _horizontalScrollbarThumb = style; break;
                case 13: _horizontalScrollbarLeftButton = style; break;
                case 14: _horizontalScrollbarRightButton = style; break;
                case 15: _verticalScrollbar = style; break;
                case 16: _verticalScrollbarThumb = style; break;
                case 17: _verticalScrollbarUpButton = style; break;
                case 18: _verticalScrollbarDownButton = style; break;
                default: _scrollView = style; break;
            }
        }

        internal void BuildStyleTable()
        {
            GUIStyle[] builtins = BuiltinStyles();
            for (int i = 0; i < builtins.Length; ++i)
            {
                if (builtins[i] == null)
                {
                    builtins[i] = new GUIStyle();
                    StoreBuiltinStyle(i, builtins[i]);
                }
            }
            m_Styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            for (int i = 0; i < builtins.Length; ++i)
            {
                builtins[i].name = kBuiltinNames[i];
                builtins[i].AfterLoad();
                m_Styles[kBuiltinNames[i]] = builtins[i];
            }
            if (_customStyles != null)
            {
                foreach (GUIStyle style in _customStyles)
                {
                    if (style == null)
                        continue;
                    style.AfterLoad();
                    m_Styles[style.name ?? ""] = style;
                }
            }
            s_Error.stretchHeight = true;
            s_Error.normal.textColor = new Color(1, 0, 0, 1);
        }

        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Event evt = Event.current;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " +
                             (evt != null ? evt.type.ToString() : "without an event"));
            return s_Error;
        }

        public GUIStyle FindStyle(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("GUISkin is NULL");
                return null;
            }
            if (m_Styles == null)
                BuildStyleTable();
            GUIStyle style;
            if (styleName != null && m_Styles.TryGetValue(styleName, out style))
                return style;
            return null;
        }

        public void MakeCurrent()
        {
            GUI.s_SkinInPlaceMode = -1;
            current = this;
            if (m_Styles == null)
                BuildStyleTable();
            // Most skins have no font: the engine's default then stays none, as last sent.
            if ((object)_font != null || s_FontSent)
            {
                GUIStyle.SetDefaultFont(_font);
                s_FontSent = (object)_font != null;
            }
        }

        // Whether MakeCurrent would change nothing: this skin is current with its style table
        // built, and it has no font while the engine's default was last sent as none.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal bool IsCurrentAsMade()
        {
            return (object)current == (object)this && m_Styles != null && (object)_font == null && !s_FontSent;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal bool HasNoFont()
        {
            return (object)_font == null;
        }

        // Whether the last default font sent to the engine was a font.
        private static bool s_FontSent = true;

        // Reached as a script message of the skin object.
        private void OnEnable()
        {
            BuildStyleTable();
        }

        public IEnumerator GetEnumerator()
        {
            if (m_Styles == null)
                BuildStyleTable();
            return m_Styles.Values.GetEnumerator();
        }

        // The settings of the current skin, or defaults when there is none.
        internal static GUISettings CurrentSettings()
        {
            if ((object)current != null && current._settings != null)
                return current._settings;
            if (s_DefaultSettings == null)
                s_DefaultSettings = new GUISettings();
            return s_DefaultSettings;
        }
    }
}
