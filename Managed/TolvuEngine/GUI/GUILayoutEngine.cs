using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;

namespace TolvuEngine
{
    internal enum LayoutOptionType
    {
        FixedWidth = 0,
        FixedHeight = 1,
        MinWidth = 2,
        MaxWidth = 3,
        MinHeight = 4,
        MaxHeight = 5,
        StretchWidth = 6,
        StretchHeight = 7,
        Spacing = 13
    }

    // One layout option: its kind and its boxed value (a float for sizes, an int otherwise).
    public sealed class LayoutOptionValue
    {
        internal object value;
        internal LayoutOptionType type;

        internal LayoutOptionValue(LayoutOptionType type, object value)
        {
            this.value = value;
            this.type = type;
        }
    }

    // One entry of the layout tree: its size limits, stretch shares and computed rect.
    internal class LayoutElement
    {
        internal static readonly Rect fallbackRect = new Rect(0, 0, 1, 1);
        internal static int debugIndent;

        public float minWidth, maxWidth, minHeight, maxHeight;
        public Rect rect = new Rect(0, 0, 0, 0);
        public int widthStretch, heightStretch;
        private GUIStyle m_Style;

        public GUIStyle style
        {
            get { return m_Style; }
            set { SetStyle(value); }
        }

        public LayoutElement(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            SetStyle(style ?? GUIStyle.none);
        }

        public LayoutElement(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                             LayoutOptionValue[] options)
            : this(minWidth, maxWidth, minHeight, maxHeight, style)
        {
            ApplyOptions(options);
        }

        // A plain element as new, from the ones a discarded layout tree gave back when there are any.
        internal static LayoutElement Make(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                           LayoutOptionValue[] options)
        {
            int count = s_Spare.Count;
            if (count == 0)
                return new LayoutElement(minWidth, maxWidth, minHeight, maxHeight, style, options);
            LayoutElement element = s_Spare[count - 1];
            s_Spare.RemoveAt(count - 1);
            element.minWidth = minWidth;
            element.maxWidth = maxWidth;
            element.minHeight = minHeight;
            element.maxHeight = maxHeight;
            element.rect = new Rect(0, 0, 0, 0);
            element.SetStyle(style ?? GUIStyle.none);
            element.ApplyOptions(options);
            return element;
        }

        // Gives a discarded tree's plain elements back for Make, through its nested groups.
        internal static void GiveBack(LayoutGroup group)
        {
            List<LayoutElement> entries = group.entries;
            for (int i = 0; i < entries.Count; i++)
            {
                LayoutElement entry = entries[i];
                if (entry.GetType() == typeof(LayoutElement))
                {
                    if (s_Spare.Count < MaxSpare)
                        s_Spare.Add(entry);
                }
                else if (entry.GetType() == typeof(WrappedTextElement))
                {
                    WrappedTextElement.GiveBack((WrappedTextElement)entry);
                }
                else
                {
                    LayoutGroup inner = entry as LayoutGroup;
                    if (inner != null)
                        GiveBack(inner);
                }
            }
            entries.Clear();
        }

        internal const int MaxSpare = 4096;
        private static readonly List<LayoutElement> s_Spare = new List<LayoutElement>();

        public void SetStyle(GUIStyle newStyle)
        {
            ApplyStyleSettings(newStyle ?? GUIStyle.none);
        }

        public virtual void ApplyOptions(LayoutOptionValue[] options)
        {
            if (options == null)
                return;
            foreach (LayoutOptionValue option in options)
            {
                switch (option.type)
                {
                    case LayoutOptionType.FixedWidth:
                        minWidth = maxWidth = (float)option.value;
                        widthStretch = 0;
                        break;
                    case LayoutOptionType.FixedHeight:
                        minHeight = maxHeight = (float)option.value;
                        heightStretch = 0;
                        break;
                    case LayoutOptionType.MinWidth:
                        minWidth = (float)option.value;
                        if (maxWidth < minWidth)
                            maxWidth = minWidth;
                        break;
                    case LayoutOptionType.MaxWidth:
                        maxWidth = (float)option.value;
                        if (minWidth > maxWidth)
                            minWidth = maxWidth;
                        widthStretch = 0;
                        break;
                    case LayoutOptionType.MinHeight:
                        minHeight = (float)option.value;
                        if (maxHeight < minHeight)
                            maxHeight = minHeight;
                        break;
                    case LayoutOptionType.MaxHeight:
                        maxHeight = (float)option.value;
                        if (minHeight > maxHeight)
                            minHeight = maxHeight;
                        heightStretch = 0;
                        break;
                    case LayoutOptionType.StretchWidth:
                        widthStretch = (int)option.value;
                        break;
                    case LayoutOptionType.StretchHeight:
                        heightStretch = (int)option.value;
                        break;
                }
            }
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        public virtual void ApplyStyleSettings(GUIStyle newStyle)
        {
            widthStretch = newStyle.fixedWidth == 0 && newStyle.stretchWidth ? 1 : 0;
            heightStretch = newStyle.fixedHeight == 0 && newStyle.stretchHeight ? 1 : 0;
            m_Style = newStyle;
        }

        public virtual void SetVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        public virtual void SetHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void CalcHeight() { }
        public virtual void CalcWidth() { }

        public virtual EdgeOffsets margin { get { return m_Style.margin; } }

        public override string ToString()
        {
            return string.Format("{0}{1} {2} - W: {3}-{4} H: {5}-{6}", new string(' ', debugIndent), m_Style.name, rect,
                                 minWidth, maxWidth, minHeight, maxHeight);
        }

        internal bool IsSpace() { return m_Style == GUIAutoLayoutCore.s_SpaceStyle; }
    }

    // A column or a row of entries.
    internal class LayoutGroup : LayoutElement
    {
        public List<LayoutElement> entries = new List<LayoutElement>();
        public EdgeOffsets groupMargin = new EdgeOffsets();
        public bool isVertical = true;
        public bool resetCoords;
        public float spacing;
        public bool isWindow;
        public int windowID = -1;
        public int cursor;
        public int stretchableCountX, stretchableCountY;
        public bool heightOptionGiven, widthOptionGiven;
        public float childMinWidth, childMaxWidth, childMinHeight, childMaxHeight;

        public LayoutGroup() : base(0, 0, 0, 0, GUIStyle.none) { }

        // Whether a reference to the group ever left the layout core: read or set through a
        // cache's accessors or taken off a group stack. Its holder may change it at any time,
        // so it is never cleared.
        internal bool m_Shared;
        // GUIStyle.none's change count when the renewal last found or made the group as new;
        // -1 when the core itself wrote it since. A group not shared and still at that count
        // is as new without a look at its fields.
        internal int m_AsNewFor = -1;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static LayoutGroup Share(LayoutGroup group)
        {
            if ((object)group != null)
                group.m_Shared = true;
            return group;
        }

        // Back to the state of a new group, for a layout cache's own groups, which every
        // layout pass rebuilds: rebuilt in place they make no garbage.
        internal void ResetToNew()
        {
            minWidth = maxWidth = minHeight = maxHeight = 0;
            rect = new Rect(0, 0, 0, 0);
            entries.Clear();
            isVertical = true;
            resetCoords = false;
            spacing = 0;
            isWindow = false;
            windowID = -1;
            cursor = 0;
            stretchableCountX = stretchableCountY = 0;
            heightOptionGiven = widthOptionGiven = false;
            childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 0;
            SetStyle(GUIStyle.none);
        }

        // Whether ResetToNew would change nothing, to the bit: a plain group that a pass left
        // empty (an empty layout pass leaves it so), which a new pass then need not renew.
        internal bool IsAsNew()
        {
            if (GetType() != typeof(LayoutGroup) || entries.Count != 0 || !isVertical || resetCoords || isWindow ||
                windowID != -1 || cursor != 0 || stretchableCountX != 0 || stretchableCountY != 0 || heightOptionGiven ||
                widthOptionGiven)
                return false;
            if (!SizesArePlusZero())
                return false;
            // What SetStyle (GUIStyle.none) writes, from that style as it is now.
            GUIStyle none = GUIStyle.none;
            int stretch = none.LayoutStretch();
            if ((object)style != none || widthStretch != (stretch & 1) || heightStretch != stretch >> 1)
                return false;
            EdgeOffsets m = none.margin;
            return groupMargin != null && groupMargin.owner == null && groupMargin.left == m.left &&
                   groupMargin.right == m.right && groupMargin.top == m.top && groupMargin.bottom == m.bottom;
        }

        // The sizes and the rect are +0, to the bit.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal unsafe bool SizedAsNothing()
        {
            fixed (float* a = &minWidth, b = &maxWidth, c = &minHeight, d = &maxHeight)
            fixed (Rect* r = &rect)
            {
                int* corners = (int*)r;
                return (*(int*)a | *(int*)b | *(int*)c | *(int*)d | corners[0] | corners[1] | corners[2] | corners[3]) == 0;
            }
        }

        // Every size, position and spacing is +0, to the bit (read as ints: the runtime would
        // widen each float to a double to compare it, which costs several times more).
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private unsafe bool SizesArePlusZero()
        {
            fixed (float* a = &minWidth, b = &maxWidth, c = &minHeight, d = &maxHeight, e = &spacing, f = &childMinWidth,
                   g = &childMaxWidth, h = &childMinHeight, i = &childMaxHeight)
            fixed (Rect* r = &rect)
            {
                int* corners = (int*)r;
                return (*(int*)a | *(int*)b | *(int*)c | *(int*)d | *(int*)e | *(int*)f | *(int*)g | *(int*)h | *(int*)i |
                        corners[0] | corners[1] | corners[2] | corners[3]) == 0;
            }
        }

        public override void ApplyOptions(LayoutOptionValue[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            foreach (LayoutOptionValue option in options)
            {
                switch (option.type)
                {
                    case LayoutOptionType.FixedWidth:
                    case LayoutOptionType.MinWidth:
                    case LayoutOptionType.MaxWidth:
                        widthOptionGiven = true;
                        break;
                    case LayoutOptionType.FixedHeight:
                    case LayoutOptionType.MinHeight:
                    case LayoutOptionType.MaxHeight:
                        heightOptionGiven = true;
                        break;
                    case LayoutOptionType.Spacing:
                        spacing = (int)option.value;
                        break;
                }
            }
        }

        public override void ApplyStyleSettings(GUIStyle newStyle)
        {
            base.ApplyStyleSettings(newStyle);
            // A copy of the style's margin, which the sizing changes; set in place.
            EdgeOffsets m = newStyle.margin;
            if (groupMargin == null)
                groupMargin = new EdgeOffsets();
            groupMargin.left = m.left;
            groupMargin.right = m.right;
            groupMargin.top = m.top;
            groupMargin.bottom = m.bottom;
        }

        public override EdgeOffsets margin { get { return groupMargin; } }

        public void Add(LayoutElement entry) { entries.Add(entry); }

        public LayoutElement GetNext()
        {
            if (cursor >= entries.Count)
                throw new ArgumentException(string.Format(
                    "Getting control {0}'s position in a group with only {1} controls when doing {2}", cursor,
                    entries.Count, Event.current != null ? Event.current.type.ToString() : "no event"));
            return entries[cursor++];
        }

        public Rect GetLastRect()
        {
            if (cursor == 0)
            {
                Debug.LogError("You cannot call GetLastRect immediately after beginning a group.");
                return fallbackRect;
            }
            if (cursor <= entries.Count)
                return entries[cursor - 1].rect;
            Debug.LogError(string.Format("Getting control {0}'s position in a group with only {1} controls when doing {2}",
                                         cursor, entries.Count,
                                         Event.current != null ? Event.current.type.ToString() : "no event"));
            return fallbackRect;
        }

        public void ResetCursor() { cursor = 0; }

        private bool HasStyle() { return style != GUIStyle.none; }

        public override void CalcWidth()
        {
            if (entries.Count == 0)
            {
                maxWidth = minWidth = style.padding.horizontal;
                return;
            }
            childMinWidth = childMaxWidth = 0;
            stretchableCountX = 0;
            int leftMargin = 0, rightMargin = 0;
            bool first = true;
            if (isVertical)
            {
                foreach (LayoutElement child in entries)
                {
                    child.CalcWidth();
                    EdgeOffsets m = child.margin;
                    if (!child.IsSpace())
                    {
                        if (first)
                        {
                            leftMargin = m.left;
                            rightMargin = m.right;
                            first = false;
                        }
                        else
                        {
                            leftMargin = Math.Min(m.left, leftMargin);
                            rightMargin = Math.Min(m.right, rightMargin);
                        }
                        childMinWidth = Math.Max(child.minWidth + m.horizontal, childMinWidth);
                        childMaxWidth = Math.Max(child.maxWidth + m.horizontal, childMaxWidth);
                    }
                    stretchableCountX += child.widthStretch;
                }
                childMinWidth -= leftMargin + rightMargin;
                childMaxWidth -= leftMargin + rightMargin;
            }
            else
            {
                int lastRight = 0;
                foreach (LayoutElement child in entries)
                {
                    child.CalcWidth();
                    EdgeOffsets m = child.margin;
                    if (!child.IsSpace())
                    {
                        int gap = first ? 0 : Math.Max(lastRight, m.left);
                        first = false;
                        childMinWidth += child.minWidth + spacing + gap;
                        childMaxWidth += child.maxWidth + spacing + gap;
                        lastRight = m.right;
                    }
                    else
                    {
                        childMinWidth += child.minWidth;
                        childMaxWidth += child.maxWidth;
                    }
                    stretchableCountX += child.widthStretch;
                }
                childMinWidth -= spacing;
                childMaxWidth -= spacing;
                leftMargin = entries[0].margin.left;
                rightMargin = lastRight;
            }
            float padLeft, padRight;
            if (HasStyle() || heightOptionGiven)
            {
                padLeft = Math.Max(style.padding.left, leftMargin);
                padRight = Math.Max(style.padding.right, rightMargin);
            }
            else
            {
                groupMargin.left = leftMargin;
                groupMargin.right = rightMargin;
                padLeft = padRight = 0;
            }
            minWidth = Math.Max(minWidth, childMinWidth + padLeft + padRight);
            if (maxWidth == 0)
            {
                widthStretch += stretchableCountX + (style.stretchWidth ? 1 : 0);
                maxWidth = childMaxWidth + padLeft + padRight;
            }
            else
            {
                widthStretch = 0;
            }
            maxWidth = Math.Max(maxWidth, minWidth);
            if (style.fixedWidth != 0)
            {
                maxWidth = minWidth = style.fixedWidth;
                widthStretch = 0;
            }
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            if (entries.Count == 0)
                return;
            if (resetCoords)
                x = 0;
            EdgeOffsets padding = style.padding;
            if (isVertical)
            {
                if (HasStyle())
                {
                    foreach (LayoutElement child in entries)
                    {
                        EdgeOffsets m = child.margin;
                        float left = Math.Max(m.left, padding.left);
                        float childX = x + left;
                        float childWidth = width - Math.Max(m.right, padding.right) - left;
                        PlaceAcross(child, childX, childWidth);
                    }
                }
                else
                {
                    float x2 = x - groupMargin.left;
                    float width2 = width + groupMargin.horizontal;
                    foreach (LayoutElement child in entries)
                    {
                        EdgeOffsets m = child.margin;
                        PlaceAcross(child, x2 + m.left, width2 - m.left - m.right);
                    }
                }
                return;
            }
            if (HasStyle())
            {
                float padLeft = padding.left, padRight = padding.right;
                if (entries.Count != 0)
                {
                    padLeft = Math.Max(padLeft, entries[0].margin.left);
                    padRight = Math.Max(padRight, entries[entries.Count - 1].margin.right);
                }
                x += padLeft;
                width -= padLeft + padRight;
            }
            float available = width - spacing * (entries.Count - 1);
            float t = 0;
            if (childMinWidth != childMaxWidth)
                t = Mathf.Clamp((available - childMinWidth) / (childMaxWidth - childMinWidth), 0, 1);
            float extra = 0;
            if (available > childMaxWidth && stretchableCountX > 0)
                extra = (available - childMaxWidth) / stretchableCountX;
            int lastRight = 0;
            bool first = true;
            foreach (LayoutElement child in entries)
            {
                float w = Mathf.Lerp(child.minWidth, child.maxWidth, t) + extra * child.widthStretch;
                if (!child.IsSpace())
                {
                    int ml = first ? 0 : child.margin.left;
                    first = false;
                    x += Math.Max(lastRight, ml);
                    lastRight = child.margin.right;
                }
                child.SetHorizontal(Mathf.Round(x), Mathf.Round(w));
                x += w + spacing;
            }
        }

        private static void PlaceAcross(LayoutElement child, float x, float width)
        {
            if (child.widthStretch != 0)
                child.SetHorizontal(x, width);
            else
                child.SetHorizontal(x, Mathf.Clamp(width, child.minWidth, child.maxWidth));
        }

        public override void CalcHeight()
        {
            if (entries.Count == 0)
            {
                maxHeight = minHeight = style.padding.vertical;
                return;
            }
            childMinHeight = childMaxHeight = 0;
            stretchableCountY = 0;
            int topMargin = 0, bottomMargin = 0;
            bool first = true;
            if (!isVertical)
            {
                foreach (LayoutElement child in entries)
                {
                    child.CalcHeight();
                    EdgeOffsets m = child.margin;
                    if (!child.IsSpace())
                    {
                        if (first)
                        {
                            topMargin = m.top;
                            bottomMargin = m.bottom;
                            first = false;
                        }
                        else
                        {
                            topMargin = Math.Min(m.top, topMargin);
                            bottomMargin = Math.Min(m.bottom, bottomMargin);
                        }
                        childMinHeight = Math.Max(child.minHeight, childMinHeight);
                        childMaxHeight = Math.Max(child.maxHeight, childMaxHeight);
                    }
                    stretchableCountY += child.heightStretch;
                }
            }
            else
            {
                int lastBottom = 0;
                foreach (LayoutElement child in entries)
                {
                    child.CalcHeight();
                    EdgeOffsets m = child.margin;
                    if (!child.IsSpace())
                    {
                        int gap = first ? 0 : Math.Max(lastBottom, m.top);
                        first = false;
                        childMinHeight += child.minHeight + spacing + gap;
                        childMaxHeight += child.maxHeight + spacing + gap;
                        lastBottom = m.bottom;
                    }
                    else
                    {
                        childMinHeight += child.minHeight;
                        childMaxHeight += child.maxHeight;
                    }
                    stretchableCountY += child.heightStretch;
                }
                childMinHeight -= spacing;
                childMaxHeight -= spacing;
                topMargin = entries[0].margin.top;
                bottomMargin = lastBottom;
            }
            float padTop, padBottom;
            if (HasStyle() || widthOptionGiven)
            {
                padTop = Math.Max(style.padding.top, topMargin);
                padBottom = Math.Max(style.padding.bottom, bottomMargin);
            }
            else
            {
                groupMargin.top = topMargin;
                groupMargin.bottom = bottomMargin;
                padTop = padBottom = 0;
            }
            minHeight = Math.Max(minHeight, childMinHeight + padTop + padBottom);
            if (maxHeight == 0)
            {
                heightStretch += stretchableCountY + (style.stretchHeight ? 1 : 0);
                maxHeight = childMaxHeight + padTop + padBottom;
            }
            else
            {
                heightStretch = 0;
            }
            maxHeight = Math.Max(maxHeight, minHeight);
            if (style.fixedHeight != 0)
            {
                maxHeight = minHeight = style.fixedHeight;
                heightStretch = 0;
            }
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            if (entries.Count == 0)
                return;
            if (resetCoords)
                y = 0;
            EdgeOffsets padding = style.padding;
            if (!isVertical)
            {
                if (HasStyle())
                {
                    foreach (LayoutElement child in entries)
                    {
                        EdgeOffsets m = child.margin;
                        float top = Math.Max(m.top, padding.top);
                        float childY = y + top;
                        float childHeight = height - Math.Max(m.bottom, padding.bottom) - top;
                        PlaceDown(child, childY, childHeight);
                    }
                }
                else
                {
                    float y2 = y - groupMargin.top;
                    float height2 = height + groupMargin.vertical;
                    foreach (LayoutElement child in entries)
                    {
                        EdgeOffsets m = child.margin;
                        PlaceDown(child, y2 + m.top, height2 - m.top - m.bottom);
                    }
                }
                return;
            }
            if (HasStyle())
            {
                float padTop = padding.top, padBottom = padding.bottom;
                padTop = Math.Max(padTop, entries[0].margin.top);
                padBottom = Math.Max(padBottom, entries[entries.Count - 1].margin.bottom);
                y += padTop;
                height -= padTop + padBottom;
            }
            float available = height - spacing * (entries.Count - 1);
            float t = 0;
            if (childMinHeight != childMaxHeight)
                t = Mathf.Clamp((available - childMinHeight) / (childMaxHeight - childMinHeight), 0, 1);
            float extra = 0;
            if (available > childMaxHeight && stretchableCountY > 0)
                extra = (available - childMaxHeight) / stretchableCountY;
            int lastBottom = 0;
            bool first = true;
            foreach (LayoutElement child in entries)
            {
                float h = Mathf.Lerp(child.minHeight, child.maxHeight, t) + extra * child.heightStretch;
                if (!child.IsSpace())
                {
                    int mt = first ? 0 : child.margin.top;
                    first = false;
                    y += Math.Max(lastBottom, mt);
                    lastBottom = child.margin.bottom;
                }
                child.SetVertical(Mathf.Round(y), Mathf.Round(h));
                y += h + spacing;
            }
        }

        private static void PlaceDown(LayoutElement child, float y, float height)
        {
            if (child.heightStretch != 0)
                child.SetVertical(y, height);
            else
                child.SetVertical(y, Mathf.Clamp(height, child.minHeight, child.maxHeight));
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            text.Append(base.ToString()).Append(" {\n");
            debugIndent += 4;
            foreach (LayoutElement entry in entries)
                text.Append(entry).Append('\n');
            debugIndent -= 4;
            return text.Append(new string(' ', debugIndent)).Append('}').ToString();
        }
    }

    // The group of a scroll view: its content may be larger than the space it is given.
    internal sealed class ScrollLayoutGroup : LayoutGroup
    {
        public GUIStyle horizontalScrollbarStyle, verticalScrollbarStyle;
        public float calcMinWidth, calcMaxWidth, calcMinHeight, calcMaxHeight;
        public float clientWidth, clientHeight;
        public bool needsHorizontalScrollbar, needsVerticalScrollbar;

        private float HorizontalBarSpace()
        {
            return horizontalScrollbarStyle.fixedHeight + horizontalScrollbarStyle.margin.top;
        }

        private float VerticalBarSpace()
        {
            return verticalScrollbarStyle.fixedWidth + verticalScrollbarStyle.margin.left;
        }

        public override void CalcWidth()
        {
            float oldMin = minWidth, oldMax = maxWidth;
            minWidth = maxWidth = 0;
            base.CalcWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            if (minWidth > 32)
                minWidth = 32;
            if (oldMin != 0)
                minWidth = oldMin;
            if (oldMax != 0)
            {
                maxWidth = oldMax;
                widthStretch = 0;
            }
        }

        public override void SetHorizontal(float x, float width)
        {
            float available = needsVerticalScrollbar ? width - VerticalBarSpace() : width;
            if (available < calcMinWidth)
            {
                needsHorizontalScrollbar = true;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.SetHorizontal(x, calcMinWidth);
                rect.width = width;
                clientWidth = calcMinWidth;
            }
            else
            {
                needsHorizontalScrollbar = false;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.SetHorizontal(x, available);
                rect.width = width;
                clientWidth = available;
            }
        }

        public override void CalcHeight()
        {
            float oldMin = minHeight, oldMax = maxHeight;
            minHeight = maxHeight = 0;
            base.CalcHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                minHeight += HorizontalBarSpace();
                maxHeight += HorizontalBarSpace();
            }
            if (minHeight > 32)
                minHeight = 32;
            if (oldMin != 0)
                minHeight = oldMin;
            if (oldMax != 0)
            {
                maxHeight = oldMax;
                heightStretch = 0;
            }
        }

        public override void SetVertical(float y, float height)
        {
            float available = needsHorizontalScrollbar ? height - HorizontalBarSpace() : height;
            if (available < calcMinHeight)
            {
                if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
                {
                    clientWidth = Math.Max(rect.width - VerticalBarSpace(), calcMinWidth);
                    float oldWidth = rect.width;
                    SetHorizontal(rect.x, clientWidth);
                    CalcHeight();
                    rect.width = oldWidth;
                }
                float oldMin = minHeight, oldMax = maxHeight;
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.SetVertical(y, calcMinHeight);
                minHeight = oldMin;
                maxHeight = oldMax;
                rect.height = height;
                clientHeight = calcMinHeight;
            }
            else
            {
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.SetVertical(y, available);
                rect.height = height;
                clientHeight = available;
            }
        }
    }

    // Text whose height depends on the width it is given.
    internal sealed class WrappedTextElement : LayoutElement
    {
        public GUIItemContent content;
        public float forcedMinHeight, forcedMaxHeight;

        public WrappedTextElement(GUIStyle style, GUIItemContent content, LayoutOptionValue[] options)
            : base(0, 0, 0, 0, style)
        {
            this.content = new GUIItemContent(content);
            ApplyOptions(options);
            forcedMinHeight = minHeight;
            forcedMaxHeight = maxHeight;
        }

        // As new, from the ones a discarded layout tree gave back when there are any.
        internal static WrappedTextElement Make(GUIStyle style, GUIItemContent content, LayoutOptionValue[] options)
        {
            int count = s_Spare.Count;
            if (count == 0)
                return new WrappedTextElement(style, content, options);
            WrappedTextElement element = s_Spare[count - 1];
            s_Spare.RemoveAt(count - 1);
            element.minWidth = element.maxWidth = element.minHeight = element.maxHeight = 0;
            element.rect = new Rect(0, 0, 0, 0);
            element.SetStyle(style ?? GUIStyle.none);
            element.content.text = content.text;
            element.content.image = content.image;
            element.content.tooltip = content.tooltip;
            element.ApplyOptions(options);
            element.forcedMinHeight = element.minHeight;
            element.forcedMaxHeight = element.maxHeight;
            return element;
        }

        internal static void GiveBack(WrappedTextElement element)
        {
            if (s_Spare.Count < LayoutElement.MaxSpare)
                s_Spare.Add(element);
        }

        private static readonly List<WrappedTextElement> s_Spare = new List<WrappedTextElement>();

        public override void CalcWidth()
        {
            if (minWidth != 0 && maxWidth != 0)
                return;
            float least, most;
            style.CalcMinMaxWidth(content, out least, out most);
            if (minWidth == 0)
                minWidth = least;
            if (maxWidth == 0)
                maxWidth = most;
        }

        public override void CalcHeight()
        {
            float h = 0;
            if (forcedMinHeight == 0 || forcedMaxHeight == 0)
                h = style.CalcHeight(content, rect.width);
            minHeight = forcedMinHeight != 0 ? forcedMinHeight : h;
            maxHeight = forcedMaxHeight != 0 ? forcedMaxHeight : h;
        }
    }

    // An entry whose height follows its width.
    internal sealed class AspectRatioElement : LayoutElement
    {
        public float aspect;

        public AspectRatioElement(float aspect, LayoutOptionValue[] options) : base(0, 0, 0, 0, GUIStyle.none)
        {
            this.aspect = aspect;
            ApplyOptions(options);
        }

        public override void CalcHeight()
        {
            minHeight = maxHeight = rect.width / aspect;
        }
    }

    // A grid of equal cells.
    internal sealed class GridLayoutSizer : LayoutElement
    {
        public int count;
        public int columns;
        public float minButtonWidth = -1, maxButtonWidth = -1, minButtonHeight = -1, maxButtonHeight = -1;

        public int rows { get { return columns == 0 ? 0 : count / columns + (count % columns != 0 ? 1 : 0); } }

        public GridLayoutSizer(GUIItemContent[] contents, int columns, GUIStyle buttonStyle, LayoutOptionValue[] options)
            : base(0, 0, 0, 0, GUIStyle.none)
        {
            count = contents == null ? 0 : contents.Length;
            this.columns = columns;
            ApplyStyleSettings(buttonStyle);
            ApplyOptions(options);
            if (columns <= 0 || count == 0)
                return;
            EdgeOffsets m = buttonStyle.margin;
            float hSpacing = Math.Max(m.left, m.right) * (columns - 1);
            float vSpacing = Math.Max(m.top, m.bottom) * (rows - 1);
            if (buttonStyle.fixedWidth != 0)
                minButtonWidth = maxButtonWidth = buttonStyle.fixedWidth;
            if (buttonStyle.fixedHeight != 0)
                minButtonHeight = maxButtonHeight = buttonStyle.fixedHeight;
            if (minButtonWidth == -1)
            {
                if (minWidth != 0)
                    minButtonWidth = (minWidth - hSpacing) / columns;
                if (maxWidth != 0)
                    maxButtonWidth = (maxWidth - hSpacing) / columns;
            }
            if (minButtonHeight == -1)
            {
                if (minHeight != 0)
                    minButtonHeight = (minHeight - vSpacing) / rows;
                if (maxHeight != 0)
                    maxButtonHeight = (maxHeight - vSpacing) / rows;
            }
            if (minButtonWidth == -1 || maxButtonWidth == -1 || minButtonHeight == -1 || maxButtonHeight == -1)
            {
                float w = 0, h = 0;
                foreach (GUIItemContent content in contents)
                {
                    Vector2 size = buttonStyle.CalcSize(content);
                    w = Math.Max(w, size.x);
                    h = Math.Max(h, size.y);
                }
                if (minButtonWidth == -1)
                    minButtonWidth = maxButtonWidth != -1 ? Math.Min(w, maxButtonWidth) : w;
                if (maxButtonWidth == -1)
                    maxButtonWidth = minButtonWidth != -1 ? Math.Max(w, minButtonWidth) : w;
                if (minButtonHeight == -1)
                    minButtonHeight = maxButtonHeight != -1 ? Math.Min(h, maxButtonHeight) : h;
                if (maxButtonHeight == -1)
                    maxButtonHeight = minButtonHeight != -1 ? Math.Max(h, minButtonHeight) : h;
            }
            minWidth = minButtonWidth * columns + hSpacing;
            maxWidth = maxButtonWidth * columns + hSpacing;
            minHeight = minButtonHeight * rows + vSpacing;
            maxHeight = maxButtonHeight * rows + vSpacing;
        }

        public static Rect GetGridRect(GUIItemContent[] contents, int columns, GUIStyle style, LayoutOptionValue[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    GUIAutoLayoutCore.s_Current.activeGroup.Add(new GridLayoutSizer(contents, columns, style, options));
                    return new Rect(0, 0, 0, 0);
                case EventType.Used:
                    return fallbackRect;
                default:
                    return GUIAutoLayoutCore.s_Current.activeGroup.GetNext().rect;
            }
        }
    }

    // The layout state of one script or window. Its groups handed out through the accessors
    // are marked shared; the core's own steps that keep track of what they write (selecting,
    // renewing, sizing an empty pass) use the fields.
    internal sealed class GUIAutoLayoutCache
    {
        internal LayoutGroup m_ActiveGroup = new LayoutGroup();
        internal GenericStack m_GroupStack = new GenericStack();
        internal LayoutGroup m_AreaGroup = new LayoutGroup();

        public GUIAutoLayoutCache()
        {
            m_GroupStack.Push(m_ActiveGroup);
        }

        public LayoutGroup activeGroup
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return LayoutGroup.Share(m_ActiveGroup); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { m_ActiveGroup = LayoutGroup.Share(value); }
        }

        // Its groups are marked as they are taken off it.
        public GenericStack groupStack
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return m_GroupStack; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { m_GroupStack = value; }
        }

        public LayoutGroup areaGroup
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return LayoutGroup.Share(m_AreaGroup); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { m_AreaGroup = LayoutGroup.Share(value); }
        }
    }

    // A stack over a list (the class library's own stack lives in an assembly not loaded here).
    // Over an array of its own, read in place: every layout pass resets a stack.
    internal sealed class GenericStack
    {
        private LayoutGroup[] m_Items = new LayoutGroup[8];
        private int m_Count;

        public int Count { get { return m_Count; } }

        public void Push(LayoutGroup group)
        {
            if (m_Count == m_Items.Length)
                Array.Resize(ref m_Items, m_Count * 2);
            m_Items[m_Count++] = group;
        }

        // The groups are let go, as a list lets its elements go.
        public void Clear()
        {
            Array.Clear(m_Items, 0, m_Count);
            m_Count = 0;
        }

        // Leaves the group alone on the stack.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Reset(LayoutGroup group)
        {
            if (m_Count == 1 && (object)m_Items[0] == (object)group)
                return;
            Clear();
            Push(group);
        }

        public LayoutGroup Pop()
        {
            if (m_Count == 0)
                throw new InvalidOperationException("The layout group stack is empty: an end call has no begin");
            LayoutGroup top = m_Items[--m_Count];
            m_Items[m_Count] = null;
            return LayoutGroup.Share(top);
        }

        public LayoutGroup Peek()
        {
            if (m_Count == 0)
                throw new InvalidOperationException("The layout group stack is empty: an end call has no begin");
            return LayoutGroup.Share(m_Items[m_Count - 1]);
        }
    }

    // What a window pass saves of the working cache and puts back, as it was: the groups are
    // not handed out (only RestoreCache reads them).
    internal struct GUIAutoLayoutCacheState
    {
        internal LayoutGroup m_ActiveGroup;
        internal GenericStack m_GroupStack;
        internal LayoutGroup m_AreaGroup;
    }

    // The automatic layout engine: trees of entries built in the layout pass and walked after.
    public static class GUIAutoLayoutCore
    {
        // By instance or window ID (the keys are not boxed).
        private static readonly Dictionary<int, GUIAutoLayoutCache> s_ScriptCaches = new Dictionary<int, GUIAutoLayoutCache>();
        private static readonly Dictionary<int, GUIAutoLayoutCache> s_WindowCaches = new Dictionary<int, GUIAutoLayoutCache>();
        internal static readonly GUIAutoLayoutCache s_Current = new GUIAutoLayoutCache();
        internal static readonly Rect placeholderRect = new Rect(0, 0, 1, 1);
        internal static readonly GUIStyle s_SpaceStyle = new GUIStyle();

        public static GUIStyle spaceStyle
        {
            get
            {
                s_SpaceStyle.stretchWidth = false;
                return s_SpaceStyle;
            }
        }

        internal static GUIAutoLayoutCacheState SaveCache()
        {
            GUIAutoLayoutCacheState state;
            state.m_ActiveGroup = s_Current.m_ActiveGroup;
            state.m_GroupStack = s_Current.m_GroupStack;
            state.m_AreaGroup = s_Current.m_AreaGroup;
            return state;
        }

        internal static void RestoreCache(GUIAutoLayoutCacheState state)
        {
            s_Current.m_ActiveGroup = state.m_ActiveGroup;
            s_Current.m_GroupStack = state.m_GroupStack;
            s_Current.m_AreaGroup = state.m_AreaGroup;
        }

        // A pass selects its owner's cache several times in a row; caches are never removed, so
        // the last one found stays valid.
        private static GUIAutoLayoutCache s_LastCache;
        private static int s_LastCacheID;
        private static bool s_LastCacheIsWindow;

        // A script's cache already found (the one of that instance ID). This and the small
        // steps below are inlined: every pass selects caches several times.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void SelectCache(GUIAutoLayoutCache cache, int id)
        {
            MakeCurrent(cache, id, false);
        }

        internal static GUIAutoLayoutCache SelectCache(int id, bool isWindow)
        {
            GUIAutoLayoutCache cache = s_LastCache;
            if (cache == null || s_LastCacheID != id || s_LastCacheIsWindow != isWindow)
            {
                Dictionary<int, GUIAutoLayoutCache> table = isWindow ? s_WindowCaches : s_ScriptCaches;
                if (!table.TryGetValue(id, out cache))
                {
                    cache = new GUIAutoLayoutCache();
                    table[id] = cache;
                }
            }
            MakeCurrent(cache, id, isWindow);
            return cache;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static void MakeCurrent(GUIAutoLayoutCache cache, int id, bool isWindow)
        {
            s_LastCache = cache;
            s_LastCacheID = id;
            s_LastCacheIsWindow = isWindow;
            s_Current.m_ActiveGroup = cache.m_ActiveGroup;
            s_Current.m_GroupStack = cache.m_GroupStack;
            s_Current.m_AreaGroup = cache.m_AreaGroup;
        }

        internal static void BeginScriptLayout(int instanceID)
        {
            GUIAutoLayoutCache cache = SelectCache(instanceID, false);
            Begin(cache, null);
        }

        // The script's cache already selected and current, as SelectCache (its instance ID,
        // false) would leave it.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void BeginScriptLayout(GUIAutoLayoutCache selected)
        {
            Begin(selected, null);
        }

        internal static void BeginWindowLayout(int windowID, GUIStyle style, LayoutOptionValue[] options)
        {
            GUIAutoLayoutCache cache = SelectCache(windowID, true);
            LayoutGroup top = new LayoutGroup();
            top.SetStyle(style);
            top.windowID = windowID;
            if (options != null)
                top.ApplyOptions(options);
            Begin(cache, top);
        }

        private static void Begin(GUIAutoLayoutCache cache, LayoutGroup top)
        {
            // The filtered type never hides a layout event, so the stored one answers.
            if (Event.current.unfilteredType == EventType.Layout)
            {
                int noneChanges = GUIStyle.none.m_Changes;
                LayoutGroup active = cache.m_ActiveGroup;
                if (top != null)
                {
                    if (active != null)
                        LayoutElement.GiveBack(active);
                    active = top;
                }
                else if (!IsUntouched(active, noneChanges))
                    active = Renewed(active);
                cache.m_ActiveGroup = active;
                cache.m_GroupStack.Reset(active);
                LayoutGroup areas = cache.m_AreaGroup;
                if (!IsUntouched(areas, noneChanges))
                    cache.m_AreaGroup = Renewed(areas);
            }
            s_Current.m_ActiveGroup = cache.m_ActiveGroup;
            s_Current.m_GroupStack = cache.m_GroupStack;
            s_Current.m_AreaGroup = cache.m_AreaGroup;
        }

        // A script's top group or area group for a new layout pass: the cache's plain group of
        // the last pass, reset (a window's group is made anew with the window's style).
        // A group nobody else holds, found or made as new while GUIStyle.none stood as it stands
        // (its change count given), is as new still.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static bool IsUntouched(LayoutGroup group, int noneChanges)
        {
            return (object)group != null && !group.m_Shared && group.m_AsNewFor == noneChanges && s_SkipUntouchedRenewal;
        }

        // Only the check that knows every field is skipped for an untouched group.
        internal static LayoutGroup Renewed(LayoutGroup group)
        {
            if (group == null)
                return new LayoutGroup();
            int noneChanges = GUIStyle.none.m_Changes;
            if (IsUntouched(group, noneChanges))
                return group;
            if (!group.IsAsNew())
            {
                LayoutElement.GiveBack(group);
                if (group.GetType() != typeof(LayoutGroup) || group.windowID != -1)
                    return new LayoutGroup();
                group.ResetToNew();
            }
            group.m_AsNewFor = noneChanges;
            return group;
        }

        // Off only for the tests that compare the skipped check with the full one.
        internal static bool s_SkipUntouchedRenewal = true;

        internal static void BeginWindowLayout(GUIWindowRecord window)
        {
            LayoutOptionValue[] options = null;
            if (window.sizeFromRect)
            {
                // Kept with the window while its size stays.
                if (window.layoutOptions == null || window.layoutOptionsWidth != window.rect.width ||
                    window.layoutOptionsHeight != window.rect.height)
                {
                    window.layoutOptions = new LayoutOptionValue[] { GUIAutoLayout.FixedWidthOption(window.rect.width),
                                                                     GUIAutoLayout.FixedHeightOption(window.rect.height) };
                    window.layoutOptionsWidth = window.rect.width;
                    window.layoutOptionsHeight = window.rect.height;
                }
                options = window.layoutOptions;
            }
            BeginWindowLayout(window.id, window.style, options);
        }

        internal static void EndScriptLayout()
        {
            if (Event.current.unfilteredType == EventType.Layout)
                LayoutCurrent();
        }

        // The screen's size is read with one call (Screen.Internal_GetSize) where it is read as ints.
        internal static void LayoutCurrent()
        {
            // Read past the accessors: the empty pass below writes the top group only where it
            // says so, and the full layout marks both groups.
            LayoutGroup top = s_Current.m_ActiveGroup;
            LayoutGroup areas = s_Current.m_AreaGroup;
            GUIStyle none = GUIStyle.none;
            int noneChanges = none.m_Changes;
            if (IsUntouched(top, noneChanges) && IsUntouched(areas, noneChanges))
            {
                // Both as new: the case below on a plain empty group of GUIStyle.none, sized as
                // nothing, beside an area group with no entries and its cursor at 0.
                EdgeOffsets nonePadding = none.padding;
                int noneAcross = nonePadding.horizontal, noneDown = nonePadding.vertical;
                long fullSize = Screen.Internal_GetSize();
                int fullWidth = (int)fullSize, fullHeight = (int)(fullSize >> 32);
                int shownWidth = fullWidth < noneAcross ? fullWidth : noneAcross;
                int shownHeight = fullHeight < noneDown ? fullHeight : noneDown;
                if ((noneAcross | noneDown | shownWidth | shownHeight) != 0)
                {
                    top.m_AsNewFor = -1;
                    top.maxWidth = top.minWidth = noneAcross;
                    top.rect.x = 0;
                    top.rect.width = shownWidth;
                    top.maxHeight = top.minHeight = noneDown;
                    top.rect.y = 0;
                    top.rect.height = shownHeight;
                }
                return;
            }
            if (top.windowID == -1 && top.entries.Count == 0 && areas.entries.Count == 0 &&
                top.GetType() == typeof(LayoutGroup))
            {
                // A pass that asked for nothing: what the sizing of a plain empty group comes to,
                // its padding against the screen. Both are ints, so the smaller is chosen as ints
                // (two ints that become the same float give that float either way).
                // Sizes that come to +0 and are there already (the usual case) are not written
                // again: each float the runtime writes costs several times an int.
                EdgeOffsets padding = top.style.padding;
                int across = padding.horizontal, down = padding.vertical;
                long screenSize = Screen.Internal_GetSize();
                int screenWidth = (int)screenSize, screenHeight = (int)(screenSize >> 32);
                int width = screenWidth < across ? screenWidth : across;
                int height = screenHeight < down ? screenHeight : down;
                if ((across | down | width | height) != 0 || !top.SizedAsNothing())
                {
                    top.m_AsNewFor = -1;
                    top.maxWidth = top.minWidth = across;
                    top.rect.x = 0;
                    top.rect.width = width;
                    top.maxHeight = top.minHeight = down;
                    top.rect.y = 0;
                    top.rect.height = height;
                }
                areas.cursor = 0;
                return;
            }
            LayoutGroup.Share(top);
            LayoutGroup.Share(areas);
            if (top.windowID == -1)
            {
                // The screen's size is never NaN: the smaller, or a NaN maximum, as Math.Min.
                top.CalcWidth();
                float width = Screen.width;
                top.SetHorizontal(0, width < top.maxWidth ? width : top.maxWidth);
                top.CalcHeight();
                float height = Screen.height;
                top.SetVertical(0, height < top.maxHeight ? height : top.maxHeight);
                LayoutAreas(s_Current.areaGroup);
            }
            else
            {
                LayoutSingleGroup(top);
                LayoutAreas(s_Current.areaGroup);
            }
        }

        internal static void LayoutCurrentFullScreen()
        {
            LayoutGroup top = s_Current.activeGroup;
            top.CalcWidth();
            top.SetHorizontal(0, Screen.width);
            top.CalcHeight();
            top.SetVertical(0, Screen.height);
            LayoutAreas(s_Current.areaGroup);
        }

        internal static float LayoutForWidth(float width)
        {
            LayoutGroup top = s_Current.activeGroup;
            if (top == null)
                return 0;
            if (top.windowID != -1)
            {
                LayoutSingleGroup(top);
                return 0;
            }
            top.CalcWidth();
            top.SetHorizontal(0, width);
            top.CalcHeight();
            top.SetVertical(0, Math.Min(Screen.height, top.maxHeight));
            float height = top.minHeight;
            LayoutAreas(s_Current.areaGroup);
            return height;
        }

        private static void LayoutAreas(LayoutGroup areas)
        {
            List<LayoutElement> entries = areas.entries;
            for (int i = 0; i < entries.Count; i++)
                LayoutSingleGroup((LayoutGroup)entries[i]);
            areas.cursor = 0;
        }

        internal static void LayoutSingleGroup(LayoutGroup g)
        {
            if (!g.isWindow)
            {
                float least = g.minWidth, most = g.maxWidth;
                g.CalcWidth();
                g.SetHorizontal(g.rect.x, Mathf.Clamp(g.maxWidth, least, most));
                least = g.minHeight;
                most = g.maxHeight;
                g.CalcHeight();
                g.SetVertical(g.rect.y, Mathf.Clamp(g.maxHeight, least, most));
                return;
            }
            GUIWindowRecord record = GUIWindowRegistry.current.Get(g.windowID);
            if (record == null)
                return;
            g.CalcWidth();
            g.SetHorizontal(record.rect.x, Mathf.Clamp(record.rect.width, g.minWidth, g.maxWidth));
            g.CalcHeight();
            g.SetVertical(record.rect.y, Mathf.Clamp(record.rect.height, g.minHeight, g.maxHeight));
            if (g.rect != record.rect)
            {
                record.rect = g.rect;
                record.moved = true;
            }
        }

        internal static LayoutGroup BeginLayoutGroup(GUIStyle style, LayoutOptionValue[] options, Type layoutType)
        {
            LayoutGroup g;
            EventType type = Event.current.type;
            if (type == EventType.Layout || type == EventType.Used)
            {
                g = CreateGroup(layoutType);
                g.SetStyle(style);
                if (options != null)
                    g.ApplyOptions(options);
                s_Current.activeGroup.Add(g);
            }
            else
            {
                g = s_Current.activeGroup.GetNext() as LayoutGroup;
                if (g == null)
                    throw new ArgumentException(
                        "A group was asked for where the layout pass had a control; make the same calls in every pass when doing " +
                        Event.current.type);
                g.ResetCursor();
            }
            s_Current.groupStack.Push(g);
            s_Current.activeGroup = g;
            return g;
        }

        internal static void EndLayoutGroup()
        {
            s_Current.groupStack.Pop();
            s_Current.activeGroup = s_Current.groupStack.Peek();
        }

        internal static LayoutGroup BeginLayoutArea(GUIStyle style, Type layoutType)
        {
            LayoutGroup g;
            EventType type = Event.current.type;
            if (type == EventType.Layout || type == EventType.Used)
            {
                g = CreateGroup(layoutType);
                g.SetStyle(style);
                s_Current.areaGroup.Add(g);
            }
            else
            {
                g = s_Current.areaGroup.GetNext() as LayoutGroup;
                if (g == null)
                    throw new ArgumentException(
                        "An area was asked for where the layout pass had a control; make the same calls in every pass when doing " +
                        Event.current.type);
                g.ResetCursor();
            }
            s_Current.groupStack.Push(g);
            s_Current.activeGroup = g;
            return g;
        }

        private static LayoutGroup CreateGroup(Type layoutType)
        {
            if (!typeof(LayoutGroup).IsAssignableFrom(layoutType))
                throw new ArgumentException("A layout group must derive from LayoutGroup, not " + layoutType);
            return (LayoutGroup)Activator.CreateInstance(layoutType);
        }

        internal static LayoutGroup CurrentGroup() { return s_Current.activeGroup; }

        public static Rect GetRect(GUIItemContent content, GUIStyle style, LayoutOptionValue[] options)
        {
            GUIUtility.RequireInsideGUI();
            switch (Event.current.type)
            {
                case EventType.Layout:
                    if (style.heightDependsOnWidth)
                    {
                        s_Current.activeGroup.Add(WrappedTextElement.Make(style, content, options));
                    }
                    else
                    {
                        Vector2 size = style.CalcSize(content);
                        s_Current.activeGroup.Add(LayoutElement.Make(size.x, size.x, size.y, size.y, style, options));
                    }
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return s_Current.activeGroup.GetNext().rect;
            }
        }

        public static Rect GetRect(float width, float height, GUIStyle style, LayoutOptionValue[] options)
        {
            return GetRect(width, width, height, height, style, options);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                   LayoutOptionValue[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    s_Current.activeGroup.Add(LayoutElement.Make(minWidth, maxWidth, minHeight, maxHeight, style, options));
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return s_Current.activeGroup.GetNext().rect;
            }
        }

        public static Rect GetAspectRect(float aspect, LayoutOptionValue[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    s_Current.activeGroup.Add(new AspectRatioElement(aspect, options));
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return s_Current.activeGroup.GetNext().rect;
            }
        }

        public static Rect GetLastRect()
        {
            EventType type = Event.current.type;
            if (type == EventType.Layout || type == EventType.Used)
                return placeholderRect;
            return s_Current.activeGroup.GetLastRect();
        }
    }
}
