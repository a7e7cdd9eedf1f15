using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace TolvuEngine
{
    // A scroll view's memory between passes.
    internal class ScrollViewState
    {
        public Rect position;
        public Rect visibleRect;
        // The visible rect on the screen, for bringing screen rects into view.
        public Rect screenVisibleRect;
        public Vector2 scrollPosition;
        public bool apply;
        public bool hasScrollTo;
        public Rect scrollToRect;

        // Scrolls so that the screen rect is inside the visible area: its far edges first, then
        // its near ones, so a rect larger than the view shows its start.
        public void ScrollTo(Rect screenRect)
        {
            Rect visible = screenVisibleRect;
            Vector2 scroll = scrollPosition;
            if (screenRect.xMax > visible.xMax)
                scroll.x += screenRect.xMax - visible.xMax;
            if (screenRect.x < visible.x)
                scroll.x -= visible.x - screenRect.x;
            if (screenRect.yMax > visible.yMax)
                scroll.y += screenRect.yMax - visible.yMax;
            if (screenRect.y < visible.y)
                scroll.y -= visible.y - screenRect.y;
            scrollPosition = scroll;
            apply = true;
            hasScrollTo = false;
        }
    }

    // Groups and scroll views: clip rects that the controls inside are placed relative to.
    public partial class GUI
    {
        private static readonly List<ScrollViewState> s_ScrollViewStates = new List<ScrollViewState>();

        public static void BeginClipGroup(Rect position) { BeginClipGroup(position, GUIItemContent.none, GUIStyle.none); }
        public static void BeginClipGroup(Rect position, string text) { BeginClipGroup(position, GUIItemContent.Temp(text), GUIStyle.none); }
        public static void BeginClipGroup(Rect position, Texture image) { BeginClipGroup(position, GUIItemContent.Temp(image), GUIStyle.none); }
        public static void BeginClipGroup(Rect position, GUIItemContent content) { BeginClipGroup(position, content, GUIStyle.none); }
        public static void BeginClipGroup(Rect position, GUIStyle style) { BeginClipGroup(position, GUIItemContent.none, style); }
        public static void BeginClipGroup(Rect position, string text, GUIStyle style) { BeginClipGroup(position, GUIItemContent.Temp(text), style); }
        public static void BeginClipGroup(Rect position, Texture image, GUIStyle style) { BeginClipGroup(position, GUIItemContent.Temp(image), style); }
        public static void BeginClipGroup(Rect position, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUI();
            int id = GUIUtility.NextControlID(s_BeginGroupHint, ControlFocusKind.Native);
            if (content != GUIItemContent.none || style != GUIStyle.none)
            {
                Event current = Event.current;
                if (current.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(current.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position);
        }

        public static void EndClipGroup()
        {
            GUIClip.Pop();
        }

        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollArea(position, scrollPosition, viewRect, false, false, skin.horizontalScrollbar,
                                   skin.verticalScrollbar, skin.scrollView);
        }
        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            return BeginScrollArea(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView);
        }
        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollArea(position, scrollPosition, viewRect, false, false, horizontalScrollbar,
                                   verticalScrollbar, skin.scrollView);
        }
        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollArea(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   horizontalScrollbar, verticalScrollbar, null);
        }
        public static Vector2 BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background)
        {
            GUIUtility.RequireInsideGUI();
            int id = GUIUtility.NextControlID(s_ScrollViewHint, ControlFocusKind.Native);
            ScrollViewState state = (ScrollViewState)GUIUtility.StateObjectFor(typeof(ScrollViewState), id);
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.visibleRect = new Rect(position.x, position.y,
                                         position.width - (verticalScrollbar.fixedWidth + verticalScrollbar.margin.left),
                                         position.height -
                                             (horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top));
            state.screenVisibleRect = GUIClip.Unclip(state.visibleRect);
            s_ScrollViewStates.Add(state);

            Rect clip = position;
            Event current = Event.current;
            switch (current.type)
            {
                case EventType.Layout:
                    TakeScrollbarIDs();
                    TakeScrollbarIDs();
                    break;
                case EventType.Used:
                    break;
                default:
                {
                    bool needsHorizontal = alwaysShowHorizontal, needsVertical = alwaysShowVertical;
                    float barHeight = horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                    if (needsHorizontal || viewRect.width > clip.width)
                    {
                        clip.height -= barHeight;
                        needsHorizontal = true;
                    }
                    if (needsVertical || viewRect.height > clip.height)
                    {
                        clip.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                        needsVertical = true;
                        if (!needsHorizontal && viewRect.width > clip.width)
                        {
                            clip.height -= barHeight;
                            needsHorizontal = true;
                        }
                    }
                    if (current.type == EventType.Repaint && background != null && background != GUIStyle.none)
                        background.Draw(position, position.Contains(current.mousePosition), false,
                                        needsHorizontal && needsVertical, false);
                    if (needsHorizontal && horizontalScrollbar != GUIStyle.none)
                        scrollPosition.x = HorizontalScrollbar(
                            new Rect(position.x, position.yMax - horizontalScrollbar.fixedHeight, clip.width,
                                     horizontalScrollbar.fixedHeight),
                            scrollPosition.x, clip.width, 0, viewRect.width, horizontalScrollbar);
                    else
                    {
                        scrollPosition.x = 0;
                        TakeScrollbarIDs();
                    }
                    if (needsVertical)
                        scrollPosition.y = VerticalScrollbar(
                            new Rect(clip.x + clip.width + verticalScrollbar.margin.left, clip.y,
                                     verticalScrollbar.fixedWidth, clip.height),
                            scrollPosition.y, clip.height, 0, viewRect.height, verticalScrollbar);
                    else
                    {
                        scrollPosition.y = 0;
                        TakeScrollbarIDs();
                    }
                    break;
                }
            }
            GUIClip.Push(clip, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x),
                                           Mathf.Round(-scrollPosition.y - viewRect.y)),
                         Vector2.zero, false);
            return scrollPosition;
        }

        // A scrollbar's IDs (its own and its two buttons'), so that the IDs after it stay put.
        private static void TakeScrollbarIDs()
        {
            GUIUtility.NextControlID(s_SliderHint, ControlFocusKind.Native);
            GUIUtility.NextControlID(s_RepeatButtonHint, ControlFocusKind.Native);
            GUIUtility.NextControlID(s_RepeatButtonHint, ControlFocusKind.Native);
        }

        public static void EndScrollArea()
        {
            if (s_ScrollViewStates.Count == 0)
            {
                Debug.LogError("EndScrollArea was called without an open scroll area");
                return;
            }
            ScrollViewState state = s_ScrollViewStates[s_ScrollViewStates.Count - 1];
            GUIUtility.RequireInsideGUI();
            GUIClip.Pop();
            s_ScrollViewStates.RemoveAt(s_ScrollViewStates.Count - 1);
            Event current = Event.current;
            if (current.type == EventType.ScrollWheel && state.position.Contains(current.mousePosition))
            {
                state.scrollPosition += current.delta * 20;
                state.apply = true;
                current.Use();
            }
        }

        // Brings a rect inside the innermost open scroll view into its visible area, from the
        // next pass on.
        public static void ScrollTo(Rect position)
        {
            ScrollViewState state = CurrentScrollView();
            if (state != null)
                state.ScrollTo(GUIClip.Unclip(position));
        }

        internal static ScrollViewState CurrentScrollView()
        {
            return s_ScrollViewStates.Count != 0 ? s_ScrollViewStates[s_ScrollViewStates.Count - 1] : null;
        }

        // A pass that ended early leaves no scroll view open for the next (most passes open
        // none: an empty list is left as it is).
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void ClearScrollViews()
        {
            if (s_ScrollViewStates.Count != 0)
                s_ScrollViewStates.Clear();
        }
    }
}
