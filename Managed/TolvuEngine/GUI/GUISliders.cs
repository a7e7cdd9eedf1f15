using System;
using System.Collections.Generic;

namespace TolvuEngine
{
    // The time paging and end buttons repeat by. It runs on the engine's real time since
    // start-up (virtual in headless runs, so repeats come out the same every run); tests set it.
    internal static class GUIClock
    {
        private static readonly DateTime s_Origin = new DateTime(2000, 1, 1);
        private static bool s_Fixed;
        private static double s_FixedSeconds;

        public static DateTime Now
        {
            get { return s_Origin.AddSeconds(s_Fixed ? s_FixedSeconds : (double)Time.realtimeSinceStartup); }
        }

        public static void SetSeconds(double seconds)
        {
            s_Fixed = true;
            s_FixedSeconds = seconds;
        }

        public static void Release() { s_Fixed = false; }
    }

    // A slider's drag, kept per control between events.
    internal class SliderDragState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;
    }

    // The geometry of one slider for one event, and what the event makes of its value.
    internal struct SliderHandler
    {
        private readonly Rect m_Position;
        private readonly float m_CurrentValue;
        private readonly float m_Size;
        private readonly float m_Start;
        private readonly float m_End;
        private readonly GUIStyle m_Slider;
        private readonly GUIStyle m_Thumb;
        private readonly bool m_Horizontal;
        private readonly int m_ID;
        private bool m_HasThumbRect;
        private Rect m_ThumbRect;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
                             GUIStyle thumb, bool horiz, int id)
        {
            m_Position = position;
            m_CurrentValue = currentValue;
            m_Size = size;
            m_Start = start;
            m_End = end;
            m_Slider = slider;
            m_Thumb = thumb;
            m_Horizontal = horiz;
            m_ID = id;
            m_HasThumbRect = false;
            m_ThumbRect = new Rect();
        }

        public float Handle()
        {
            Event current = Event.current;
            switch (current.TypeForControl(m_ID))
            {
                case EventType.MouseDown: return OnPress(current);
                case EventType.MouseDrag: return OnDrag(current);
                case EventType.MouseUp: return OnRelease(current);
                case EventType.Repaint: return OnRepaint(current);
                default: return m_CurrentValue;
            }
        }

        private float OnPress(Event current)
        {
            if (!m_Position.Contains(current.mousePosition) || m_Start == m_End)
                return m_CurrentValue;
            GUI.scrollTroughSide = 0;
            GUIUtility.hotControl = m_ID;
            current.Use();
            if (ThumbSelectionRect().Contains(current.mousePosition))
            {
                StartDragging(ClampedValue());
                return m_CurrentValue;
            }
            GUI.changed = true;
            if (SupportsPageMovements())
            {
                DragState().isDragging = false;
                GUI.nextScrollStepTime = GUIClock.Now.AddMilliseconds(250);
                GUI.scrollTroughSide = TroughSide(current);
                return PageMovementValue(current);
            }
            float value = ValueForMouse(current);
            StartDragging(value);
            return Clamp(value);
        }

        private float OnDrag(Event current)
        {
            if (GUIUtility.hotControl != m_ID)
                return m_CurrentValue;
            SliderDragState state = DragState();
            if (!state.isDragging)
                return m_CurrentValue;
            GUI.changed = true;
            current.Use();
            return Clamp(state.dragStartValue + (MousePosition(current) - state.dragStartPos) / PixelsPerValue());
        }

        private float OnRelease(Event current)
        {
            if (GUIUtility.hotControl == m_ID)
            {
                current.Use();
                GUIUtility.hotControl = 0;
            }
            return m_CurrentValue;
        }

        private float OnRepaint(Event current)
        {
            m_Slider.Draw(m_Position, GUIItemContent.none, m_ID);
            // With no range there is nowhere to place the thumb but the start.
            Rect thumb = m_Start == m_End ? StartThumbRect() : ThumbRect();
            m_Thumb.Draw(thumb, GUIItemContent.none, m_ID);
            if (GUIUtility.hotControl != m_ID || !m_Position.Contains(current.mousePosition) || m_Start == m_End)
                return m_CurrentValue;
            if (thumb.Contains(current.mousePosition))
            {
                if (GUI.scrollTroughSide != 0)
                    GUIUtility.hotControl = 0;
                return m_CurrentValue;
            }
            DateTime now = GUIClock.Now;
            if (now < GUI.nextScrollStepTime || TroughSide(current) != GUI.scrollTroughSide)
                return m_CurrentValue;
            GUI.nextScrollStepTime = now.AddMilliseconds(30);
            if (!SupportsPageMovements())
                return ClampedValue();
            DragState().isDragging = false;
            GUI.changed = true;
            return PageMovementValue(current);
        }

        private SliderDragState DragState()
        {
            return (SliderDragState)GUIUtility.StateObjectFor(typeof(SliderDragState), m_ID);
        }

        private void StartDragging(float value)
        {
            SliderDragState state = DragState();
            state.dragStartPos = MousePosition(Event.current);
            state.dragStartValue = value;
            state.isDragging = true;
        }

        private bool SupportsPageMovements() { return m_Size != 0 && GUI.usePageScrollbars; }

        private float PageMovementValue(Event current)
        {
            float value = m_CurrentValue;
            int direction = m_End >= m_Start ? 1 : -1;
            if (MousePosition(current) > PageBound())
                value += m_Size * direction * 0.9f;
            else
                value -= m_Size * direction * 0.9f;
            return Clamp(value);
        }

        private float PageBound()
        {
            Rect thumb = ThumbRect();
            return m_Horizontal ? thumb.xMax - m_Position.x : thumb.yMax - m_Position.y;
        }

        private float ValueForMouse(Event current)
        {
            Rect thumb = ThumbRect();
            float extent = m_Horizontal ? thumb.width : thumb.height;
            return (MousePosition(current) - extent * 0.5f) / PixelsPerValue() + m_Start - m_Size * 0.5f;
        }

        private int TroughSide(Event current)
        {
            Rect thumb = ThumbRect();
            Vector2 mouse = GUIClip.Unclip(current.mousePosition);
            Vector2 thumbStart = GUIClip.Unclip(new Vector2(thumb.x, thumb.y));
            if (m_Horizontal)
                return thumbStart.x >= mouse.x ? -1 : 1;
            return thumbStart.y >= mouse.y ? -1 : 1;
        }

        private Rect ThumbSelectionRect()
        {
            Rect rect = ThumbRect();
            const float least = 12;
            if (rect.width < least)
            {
                rect.x -= (least - rect.width) * 0.5f;
                rect.width = least;
            }
            if (rect.height < least)
            {
                rect.y -= (least - rect.height) * 0.5f;
                rect.height = least;
            }
            return rect;
        }

        private float ThumbSize()
        {
            if (m_Horizontal)
                return m_Thumb.fixedWidth != 0 ? m_Thumb.fixedWidth : m_Thumb.padding.horizontal;
            return m_Thumb.fixedHeight != 0 ? m_Thumb.fixedHeight : m_Thumb.padding.vertical;
        }

        private float PixelsPerValue()
        {
            float extent = m_Horizontal ? m_Position.width - m_Slider.padding.horizontal
                                        : m_Position.height - m_Slider.padding.vertical;
            return (extent - ThumbSize()) / (m_End - m_Start);
        }

        private float MinValue() { return Math.Min(m_Start, m_End); }
        private float MaxValue() { return Math.Max(m_Start, m_End) - m_Size; }
        private float Clamp(float value) { return Mathf.Clamp(value, MinValue(), MaxValue()); }
        private float ClampedValue() { return Clamp(m_CurrentValue); }

        private float MousePosition(Event current)
        {
            return m_Horizontal ? current.mousePosition.x - m_Position.x : current.mousePosition.y - m_Position.y;
        }

        internal Rect ThumbRect()
        {
            if (m_HasThumbRect)
                return m_ThumbRect;
            EdgeOffsets p = m_Slider.padding;
            float value = ClampedValue();
            float k = PixelsPerValue();
            float thumb = ThumbSize();
            float offset = m_Start < m_End ? (value - m_Start) * k : (value + m_Size - m_Start) * k;
            float length = (m_Start < m_End ? m_Size * k : m_Size * -k) + thumb;
            if (m_Horizontal)
                m_ThumbRect = new Rect(m_Position.x + p.left + offset, m_Position.y + p.top, length,
                                       m_Position.height - p.vertical);
            else
                m_ThumbRect = new Rect(m_Position.x + p.left, m_Position.y + p.top + offset,
                                       m_Position.width - p.horizontal, length);
            m_HasThumbRect = true;
            return m_ThumbRect;
        }

        private Rect StartThumbRect()
        {
            EdgeOffsets p = m_Slider.padding;
            float thumb = ThumbSize();
            if (m_Horizontal)
                return new Rect(m_Position.x + p.left, m_Position.y + p.top, thumb, m_Position.height - p.vertical);
            return new Rect(m_Position.x + p.left, m_Position.y + p.top, m_Position.width - p.horizontal, thumb);
        }
    }

    // Sliders and scrollbars.
    public partial class GUI
    {
        // Scrollbar parts are the skin's styles named after the scrollbar's style and these.
        internal const string kScrollbarThumb = "thumb";
        internal const string kScrollbarLeftButton = "leftbutton";
        internal const string kScrollbarRightButton = "rightbutton";
        internal const string kScrollbarUpButton = "upbutton";
        internal const string kScrollbarDownButton = "downbutton";

        // The one-style scrollbars' suffixed style names by style name, made once rather than in
        // every pass (thumb, left, right, up, down); dropped whole if scripts make too many.
        private static readonly Dictionary<string, string[]> s_ScrollerNames = new Dictionary<string, string[]>();
        private const int kMaxScrollerNames = 256;

        private static string[] ScrollerNames(string name)
        {
            name = name ?? "";
            string[] names;
            if (!s_ScrollerNames.TryGetValue(name, out names))
            {
                if (s_ScrollerNames.Count >= kMaxScrollerNames)
                    s_ScrollerNames.Clear();
                names = new[] { name + kScrollbarThumb, name + kScrollbarLeftButton, name + kScrollbarRightButton,
                                name + kScrollbarUpButton, name + kScrollbarDownButton };
                s_ScrollerNames[name] = names;
            }
            return names;
        }

        private static float s_ScrollStepSize = 10;
        private static int s_ScrollControl;
        // On the GUI clock, which every repeat compares with: the wall clock would also cost the
        // first GUI pass the time zone's loading.
        private static DateTime s_NextScrollStepTime = GUIClock.Now;
        private static int s_ScrollTroughSide;

        public static float scrollStepSize { get { return s_ScrollStepSize; } set { s_ScrollStepSize = value; } }
        internal static int scrollControl { get { return s_ScrollControl; } set { s_ScrollControl = value; } }
        internal static DateTime nextScrollStepTime { get { return s_NextScrollStepTime; } set { s_NextScrollStepTime = value; } }
        internal static int scrollTroughSide { get { return s_ScrollTroughSide; } set { s_ScrollTroughSide = value; } }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb);
        }
        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue,
                                             GUIStyle slider, GUIStyle thumb)
        {
            int id = GUIUtility.NextControlID(s_SliderHint, ControlFocusKind.Passive, position);
            return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true, id);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb);
        }
        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue,
                                           GUIStyle slider, GUIStyle thumb)
        {
            int id = GUIUtility.NextControlID(s_SliderHint, ControlFocusKind.Passive, position);
            return Slider(position, value, 0, topValue, bottomValue, slider, thumb, false, id);
        }

        internal static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                     GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.RequireInsideGUI();
            SliderHandler handler = new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id);
            return handler.Handle();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            GUISkin current = skin;
            return Scroller(position, value, size, leftValue, rightValue, current.horizontalScrollbar,
                            current.horizontalScrollbarThumb, current.horizontalScrollbarLeftButton,
                            current.horizontalScrollbarRightButton, true);
        }
        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                                GUIStyle style)
        {
            GUISkin current = skin;
            string[] names = ScrollerNames(style.name);
            return Scroller(position, value, size, leftValue, rightValue, style, current.GetStyle(names[0]),
                            current.GetStyle(names[1]), current.GetStyle(names[2]), true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            GUISkin current = skin;
            return Scroller(position, value, size, topValue, bottomValue, current.verticalScrollbar,
                            current.verticalScrollbarThumb, current.verticalScrollbarUpButton,
                            current.verticalScrollbarDownButton, false);
        }
        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                              GUIStyle style)
        {
            GUISkin current = skin;
            string[] names = ScrollerNames(style.name);
            return Scroller(position, value, size, topValue, bottomValue, style, current.GetStyle(names[0]),
                            current.GetStyle(names[3]), current.GetStyle(names[4]), false);
        }

        internal static bool ScrollerRepeatButton(int scrollerID, Rect position, GUIStyle style)
        {
            bool result = false;
            if (DoRepeatButton(position, GUIItemContent.none, style, ControlFocusKind.Native))
            {
                DateTime now = GUIClock.Now;
                bool first = s_ScrollControl != scrollerID;
                s_ScrollControl = scrollerID;
                if (first)
                {
                    result = true;
                    s_NextScrollStepTime = now.AddMilliseconds(250);
                }
                else if (now > s_NextScrollStepTime)
                {
                    result = true;
                    s_NextScrollStepTime = now.AddMilliseconds(30);
                }
                if (result)
                    s_Changed = true;
            }
            return result;
        }

        internal static float Scroller(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                       GUIStyle thumb, GUIStyle firstButton, GUIStyle secondButton, bool horiz)
        {
            GUIUtility.RequireInsideGUI();
            int id = GUIUtility.NextControlID(s_SliderHint, ControlFocusKind.Native, position);
            Rect first, second, trough;
            if (horiz)
            {
                first = new Rect(position.x, position.y, firstButton.fixedWidth, position.height);
                second = new Rect(position.xMax - secondButton.fixedWidth, position.y, secondButton.fixedWidth,
                                  position.height);
                trough = new Rect(position.x + firstButton.fixedWidth, position.y,
                                  position.width - firstButton.fixedWidth - secondButton.fixedWidth, position.height);
            }
            else
            {
                first = new Rect(position.x, position.y, position.width, firstButton.fixedHeight);
                second = new Rect(position.x, position.yMax - secondButton.fixedHeight, position.width,
                                  secondButton.fixedHeight);
                trough = new Rect(position.x, position.y + firstButton.fixedHeight, position.width,
                                  position.height - firstButton.fixedHeight - secondButton.fixedHeight);
            }
            value = Slider(trough, value, size, start, end, slider, thumb, horiz, id);
            Event current = Event.current;
            bool wasMouseUp = current.type == EventType.MouseUp;
            float direction = start < end ? 1 : -1;
            if (ScrollerRepeatButton(id, first, firstButton))
                value -= s_ScrollStepSize * direction;
            if (ScrollerRepeatButton(id, second, secondButton))
                value += s_ScrollStepSize * direction;
            if (wasMouseUp && current.type == EventType.Used)
                s_ScrollControl = 0;
            if (start < end)
                return Mathf.Clamp(value, start, end - size);
            return Mathf.Clamp(value, end, start - size);
        }
    }
}
