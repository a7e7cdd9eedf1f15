using System;

namespace TolvuEngine
{
    // Toolbars and selection grids: rows of buttons of which one is selected.
    public partial class GUI
    {
        // The segment style suffixes; the outer two are the names of the arrow keys.
        internal const string kSegmentFirst = "left";
        internal const string kSegmentMiddle = "mid";
        internal const string kSegmentLast = "right";

        public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIItemContent.Temp(texts), skin.button); }
        public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIItemContent.Temp(images), skin.button); }
        public static int Toolbar(Rect position, int selected, GUIItemContent[] contents) { return Toolbar(position, selected, contents, skin.button); }
        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIItemContent.Temp(texts), style); }
        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIItemContent.Temp(images), style); }
        public static int Toolbar(Rect position, int selected, GUIItemContent[] contents, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            GUIStyle first, middle, last;
            FindSegmentStyles(ref style, out first, out middle, out last);
            return DoButtonGrid(position, selected, contents, contents.Length, style, first, middle, last);
        }

        public static int ButtonGrid(Rect position, int selected, string[] texts, int columns) { return ButtonGrid(position, selected, GUIItemContent.Temp(texts), columns, null); }
        public static int ButtonGrid(Rect position, int selected, Texture[] images, int columns) { return ButtonGrid(position, selected, GUIItemContent.Temp(images), columns, null); }
        public static int ButtonGrid(Rect position, int selected, GUIItemContent[] contents, int columns) { return ButtonGrid(position, selected, contents, columns, null); }
        public static int ButtonGrid(Rect position, int selected, string[] texts, int columns, GUIStyle style) { return ButtonGrid(position, selected, GUIItemContent.Temp(texts), columns, style); }
        public static int ButtonGrid(Rect position, int selected, Texture[] images, int columns, GUIStyle style) { return ButtonGrid(position, selected, GUIItemContent.Temp(images), columns, style); }
        public static int ButtonGrid(Rect position, int selected, GUIItemContent[] contents, int columns, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            if (style == null)
                style = skin.button;
            return DoButtonGrid(position, selected, contents, columns, style, style, style, style);
        }

        // The skin's styles named after the base style with the segment suffixes; the middle one
        // falls back to the base style, the outer ones to the middle one.
        internal static void FindSegmentStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle middle,
                                               out GUIStyle last)
        {
            if (style == null)
                style = skin.button;
            GUISkin current = skin;
            string name = style.name;
            middle = current.FindStyle(name + kSegmentMiddle) ?? style;
            first = current.FindStyle(name + kSegmentFirst) ?? middle;
            last = current.FindStyle(name + kSegmentLast) ?? middle;
        }

        internal static float CalcTotalHorizSpacing(int columns, GUIStyle style, GUIStyle first, GUIStyle middle,
                                                    GUIStyle last)
        {
            if (columns < 2)
                return 0;
            if (columns == 2)
                return Math.Max(first.margin.right, last.margin.left);
            int inner = Math.Max(middle.margin.left, middle.margin.right);
            return Math.Max(first.margin.right, middle.margin.left) + Math.Max(middle.margin.right, last.margin.left) +
                   inner * (columns - 3);
        }

        private static GUIStyle SegmentStyle(int index, int count, GUIStyle style, GUIStyle first, GUIStyle middle,
                                             GUIStyle last)
        {
            if (count == 1)
                return style;
            if (index == 0)
                return first;
            if (index == count - 1)
                return last;
            return middle;
        }

        // Each button's rect from the grid's corner, snapped to whole pixels (halves to even).
        internal static Rect[] CalcMouseRects(Rect position, int count, int columns, float elementWidth,
                                              float elementHeight, GUIStyle style, GUIStyle first, GUIStyle middle,
                                              GUIStyle last, bool addMargins)
        {
            Rect[] rects = new Rect[count];
            float x = position.x, y = position.y;
            int column = 0;
            float rowStep = elementHeight + Math.Max(style.margin.top, style.margin.bottom);
            for (int i = 0; i < count; ++i)
            {
                GUIStyle own = SegmentStyle(i, count, style, first, middle, last);
                Rect r = new Rect(x, y, elementWidth, elementHeight);
                if (addMargins)
                    r = own.margin.Add(r);
                float left = (float)Math.Round(r.x, MidpointRounding.ToEven);
                float right = (float)Math.Round(r.x + r.width, MidpointRounding.ToEven);
                rects[i] = new Rect(left, r.y, right - left, r.height);
                if (++column == columns)
                {
                    column = 0;
                    x = position.x;
                    y += rowStep;
                }
                else
                {
                    GUIStyle next = SegmentStyle(i + 1, count, style, first, middle, last);
                    x += elementWidth + Math.Max(own.margin.right, next.margin.left);
                }
            }
            return rects;
        }

        // The button under the point; with nearest, else the one whose edge is closest.
        internal static int GetButtonGridMouseSelection(Rect[] rects, Vector2 point, bool nearest)
        {
            for (int i = 0; i < rects.Length; ++i)
            {
                if (rects[i].Contains(point))
                    return i;
            }
            if (!nearest)
                return -1;
            float best = 10000000;
            int found = -1;
            for (int i = 0; i < rects.Length; ++i)
            {
                Rect r = rects[i];
                float cx = Mathf.Clamp(point.x, r.xMin, r.xMax) - point.x;
                float cy = Mathf.Clamp(point.y, r.yMin, r.yMax) - point.y;
                float distance = cx * cx + cy * cy;
                if (distance < best)
                {
                    best = distance;
                    found = i;
                }
            }
            return found;
        }

        internal static int DoButtonGrid(Rect position, int selected, GUIItemContent[] contents, int columns,
                                         GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIUtility.RequireInsideGUI();
            int count = contents == null ? 0 : contents.Length;
            if (count == 0)
                return selected;
            if (columns <= 0)
            {
                Debug.LogError("A selection grid needs at least one column, not " + columns);
                return selected;
            }
            int id = GUIUtility.NextControlID(s_ButtonGridHint, ControlFocusKind.Passive, position);
            Event current = Event.current;
            switch (current.TypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(current.mousePosition) &&
                        GetButtonGridMouseSelection(LayOutButtonGrid(position, count, columns, style, first, middle, last),
                                                    current.mousePosition, true) != -1)
                    {
                        GUIUtility.hotControl = id;
                        current.Use();
                    }
                    return selected;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        current.Use();
                    return selected;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return selected;
                    GUIUtility.hotControl = 0;
                    current.Use();
                    s_Changed = true;
                    return GetButtonGridMouseSelection(LayOutButtonGrid(position, count, columns, style, first, middle, last),
                                                       current.mousePosition, true);
                case EventType.Repaint:
                    PaintButtonGrid(position, id, selected, contents, columns, style, first, middle, last, current);
                    return selected;
                default:
                    return selected;
            }
        }

        // The buttons' rects in a grid at the position: the spacing between them is the larger
        // of the facing margins, the rest shared out evenly unless the style fixes a size.
        internal static Rect[] LayOutButtonGrid(Rect position, int count, int columns, GUIStyle style, GUIStyle first,
                                                GUIStyle middle, GUIStyle last)
        {
            int rows = count / columns + (count % columns != 0 ? 1 : 0);
            float horizontal = CalcTotalHorizSpacing(columns, style, first, middle, last);
            float vertical = Math.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float elementWidth = (position.width - horizontal) / columns;
            float elementHeight = (position.height - vertical) / rows;
            if (style.fixedWidth != 0)
                elementWidth = style.fixedWidth;
            if (style.fixedHeight != 0)
                elementHeight = style.fixedHeight;
            return CalcMouseRects(position, count, columns, elementWidth, elementHeight, style, first, middle, last,
                                  false);
        }
        private static void PaintButtonGrid(Rect position, int id, int selected, GUIItemContent[] contents, int columns,
                                            GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last,
                                            Event current)
        {
            int count = contents.Length;
            bool inside = position.Contains(current.mousePosition);
            GUIClip.Push(position);
            Rect local = new Rect(0, 0, position.width, position.height);
            Rect[] rects = LayOutButtonGrid(local, count, columns, style, first, middle, last);
            bool hot = GUIUtility.hotControl == id;
            int under = GetButtonGridMouseSelection(rects, current.mousePosition, hot);
            if (inside)
                GUIUtility.mouseUsed = true;
            bool hoverAllowed = (GUIClip.enabled || hot) && (hot || GUIUtility.hotControl == 0);
            bool active = hot && s_Enabled;
            for (int i = 0; i < count; ++i)
            {
                if (i == selected)
                    continue;
                GUIStyle own = SegmentStyle(i, count, style, first, middle, last);
                own.Draw(rects[i], contents[i], i == under && hoverAllowed, active, false, false);
            }
            if (selected >= 0 && selected < count)
            {
                GUIStyle own = SegmentStyle(selected, count, style, first, middle, last);
                own.Draw(rects[selected], contents[selected], selected == under && hoverAllowed, active, true, false);
            }
            GUIClip.Pop();
        }
    }
}
