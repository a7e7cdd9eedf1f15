namespace TolvuEngine
{
    // The GUI clip stack: groups, scroll views and windows push rectangles; everything inside
    // works in the innermost one's local coordinates and is cut off at its edges.
    public sealed partial class GUIClip
    {
        public static void Push(Rect screenRect)
        {
            Push(screenRect, Vector2.zero, Vector2.zero, false);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset)
        {
            Push(screenRect, scrollOffset, Vector2.zero, false);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            Event evt = Event.current;
            INTERNAL_CALL_Push(evt, evt != null ? evt.type : EventType.Ignore, ref screenRect, ref scrollOffset,
                               ref renderOffset, resetOffset);
        }

        public static void Pop()
        {
            Event evt = Event.current;
            Pop(evt, evt != null ? evt.type : EventType.Ignore);
        }

        public static void Reapply()
        {
            Event evt = Event.current;
            Reapply(evt, evt != null ? evt.type : EventType.Ignore);
        }

        public static Matrix4x4 matrix
        {
            get { return GetMatrix(); }
            set
            {
                Event evt = Event.current;
                INTERNAL_CALL_SetMatrix(evt, evt != null ? evt.type : EventType.Ignore, ref value);
            }
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            Vector2 value;
            INTERNAL_CALL_Clip_Vector2(ref absolutePos, out value);
            return value;
        }

        public static Rect Clip(Rect absoluteRect)
        {
            Rect value;
            INTERNAL_CALL_Clip_Rect(ref absoluteRect, out value);
            return value;
        }

        public static Vector2 Unclip(Vector2 pos)
        {
            Vector2 value;
            INTERNAL_CALL_Unclip_Vector2(ref pos, out value);
            return value;
        }

        public static Rect Unclip(Rect rect)
        {
            Rect value;
            INTERNAL_CALL_Unclip_Rect(ref rect, out value);
            return value;
        }

        public static Vector2 GetAbsoluteMousePosition()
        {
            Vector2 output;
            INTERNAL_GetAbsoluteMousePosition(out output);
            return output;
        }

        public static void SetAbsoluteMousePosition(Vector2 absolutePos)
        {
            INTERNAL_CALL_SetAbsoluteMousePosition(ref absolutePos);
        }

        public static void SetAbsoluteGUIScroll(Vector2 scroll)
        {
            INTERNAL_CALL_SetAbsoluteGUIScroll(ref scroll);
        }

        public static void SetGUIClipRect(Rect r)
        {
            INTERNAL_CALL_SetGUIClipRect(ref r);
        }
    }
}
