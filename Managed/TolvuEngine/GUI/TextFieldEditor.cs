using System.Collections;

namespace TolvuEngine
{
    // The editing commands a key combination can stand for. 8, 9, 24 and 25 have no operation.
    public enum EditorCommand
    {
        CaretLeft = 0,
        CaretRight = 1,
        CaretUp = 2,
        CaretDown = 3,
        CaretLineStart = 4,
        CaretLineEnd = 5,
        CaretTextStart = 6,
        CaretTextEnd = 7,
        CaretPageUp = 8,
        CaretPageDown = 9,
        CaretVisualLineStart = 10,
        CaretVisualLineEnd = 11,
        CaretWordLeft = 12,
        CaretWordRight = 13,
        CaretParagraphDown = 14,
        CaretParagraphUp = 15,
        CaretNextBoundary = 16,
        CaretPreviousBoundary = 17,
        ExtendLeft = 18,
        ExtendRight = 19,
        ExtendUp = 20,
        ExtendDown = 21,
        ExtendTextStart = 22,
        ExtendTextEnd = 23,
        ExtendPageUp = 24,
        ExtendPageDown = 25,
        GrowToVisualLineStart = 26,
        GrowToVisualLineEnd = 27,
        ExtendVisualLineStart = 28,
        ExtendVisualLineEnd = 29,
        ExtendWordLeft = 30,
        ExtendWordRight = 31,
        ExtendPreviousBoundary = 32,
        ExtendNextBoundary = 33,
        ExtendParagraphUp = 34,
        ExtendParagraphDown = 35,
        DeleteForward = 36,
        DeleteBackward = 37,
        DeleteBoundaryBackward = 38,
        DeleteBoundaryForward = 39,
        Cut = 40,
        Copy = 41,
        Paste = 42,
        SelectAll = 43,
        SelectNone = 44
    }

    // The editing state of one text field: its text and style, the selection between the caret
    // and the anchor, the scroll of the text inside the field, a drop cursor for moving the
    // selection, a backup, and the class-wide key bindings.
    public class TextFieldEditor : KeyboardFocusListener
    {
        public iPhoneKeyboard keyboard;
        public GUIItemContent content = new GUIItemContent();
        public GUIStyle style = GUIStyle.none;
        public string backupText;
        public int caretIndex;
        public int anchorIndex;
        public int controlID;
        public Rect position;
        public bool multiline;
        public bool isPassword;
        public Vector2 textScroll = Vector2.zero;
        public Vector2 caretPixelPosition;
        public Vector2 anchorPixelPosition;
        public bool dragSnapping;
        public int snapOrigin;
        public byte snapUnit;
        public bool wordSelected;
        public int dropCursorIndex = -1;
        public int backupCaretIndex;
        public int backupAnchorIndex;

        private static Hashtable s_KeyBindings;

        private string text { get { return content.text; } set { content.text = value; } }
        private int earlier { get { return caretIndex < anchorIndex ? caretIndex : anchorIndex; } }
        private int later { get { return caretIndex > anchorIndex ? caretIndex : anchorIndex; } }

        private void SetBoth(int index)
        {
            caretIndex = anchorIndex = index;
        }

        public void ClearDropCursor() { dropCursorIndex = -1; }

        public void KeyboardFocusGained()
        {
            if (multiline)
                SetBoth(0);
            else
                SelectAll();
        }

        public void KeyboardFocusLost() { textScroll = Vector2.zero; }

        public void UpdatePixelPositions()
        {
            caretPixelPosition = style.GetCursorPixelPosition(position, content, caretIndex);
            anchorPixelPosition = style.GetCursorPixelPosition(position, content, anchorIndex);
        }

        public bool HandleKey(Event e)
        {
            BuildKeyBindings();
            EventModifiers modifiers = e.modifiers;
            e.modifiers &= ~EventModifiers.Modifier32;
            object command = s_KeyBindings[e];
            e.modifiers = modifiers;
            if (command == null)
                return false;
            Perform((EditorCommand)command);
            return true;
        }

        public bool DeleteBoundaryBackward()
        {
            if (hasSelection)
                return DeleteSelection();
            int boundary = PreviousBoundary(caretIndex);
            if (boundary == caretIndex)
                return false;
            text = text.Remove(boundary, caretIndex - boundary);
            SetBoth(boundary);
            return true;
        }

        public bool DeleteBoundaryForward()
        {
            if (hasSelection)
                return DeleteSelection();
            int boundary = NextBoundary(caretIndex);
            if (caretIndex >= text.Length)
                return false;
            text = text.Remove(caretIndex, boundary - caretIndex);
            return true;
        }

        public bool DeleteForward()
        {
            if (hasSelection)
                return DeleteSelection();
            if (caretIndex >= text.Length)
                return false;
            text = text.Remove(caretIndex, 1);
            return true;
        }

        public bool CanPaste() { return GUIUtility.systemCopyBuffer.Length != 0; }

        public bool DeleteBackward()
        {
            dropCursorIndex = -1;
            if (hasSelection)
                return DeleteSelection();
            if (caretIndex < 1)
                return false;
            text = text.Remove(caretIndex - 1, 1);
            SetBoth(caretIndex - 1);
            return true;
        }

        public void SelectAll()
        {
            caretIndex = 0;
            anchorIndex = text.Length;
            dropCursorIndex = -1;
        }

        public void SelectNone()
        {
            anchorIndex = caretIndex;
            dropCursorIndex = -1;
        }

        public bool hasSelection { get { return caretIndex != anchorIndex; } }

        // Ends past the text come back to its end first.
        private void LowerEndsToLength()
        {
            int length = text.Length;
            if (caretIndex > length)
                caretIndex = length;
            if (anchorIndex > length)
                anchorIndex = length;
        }

        public string selectedText
        {
            get
            {
                LowerEndsToLength();
                if (caretIndex == anchorIndex)
                    return "";
                return text.Substring(earlier, later - earlier);
            }
        }

        public bool DeleteSelection()
        {
            LowerEndsToLength();
            if (caretIndex == anchorIndex)
                return false;
            int start = earlier;
            text = text.Remove(start, later - start);
            SetBoth(start);
            dropCursorIndex = -1;
            return true;
        }

        public void ReplaceSelection(string replacement)
        {
            DeleteSelection();
            text = text.Insert(caretIndex, replacement);
            SetBoth(caretIndex + replacement.Length);
            dropCursorIndex = -1;
        }

        public void InsertCharacter(char c) { ReplaceSelection(c.ToString()); }

        public void MoveSelectionToDropCursor()
        {
            if (dropCursorIndex == -1)
                return;
            int drop = dropCursorIndex;
            string moved = selectedText;
            text = text.Insert(drop, moved);
            if (drop < caretIndex)
            {
                caretIndex += moved.Length;
                anchorIndex += moved.Length;
            }
            DeleteSelection();
            SetBoth(drop);
            dropCursorIndex = -1;
        }

        public void CaretRight()
        {
            if (hasSelection)
                caretIndex = later;
            else
            {
                ++caretIndex;
                ClampIndices();
            }
            anchorIndex = caretIndex;
            dropCursorIndex = -1;
        }

        public void CaretLeft()
        {
            if (hasSelection)
                caretIndex = earlier;
            else if (caretIndex > 0)
                --caretIndex;
            anchorIndex = caretIndex;
            dropCursorIndex = -1;
        }

        public void CaretUp()
        {
            SetBoth(later);
            UpdatePixelPositions();
            caretPixelPosition.y -= 1;
            SetBoth(style.GetCursorStringIndex(position, content, caretPixelPosition));
            if (caretIndex <= 0)
                dropCursorIndex = -1;
        }

        public void CaretDown()
        {
            SetBoth(earlier);
            UpdatePixelPositions();
            caretPixelPosition.y += style.lineHeight + 5;
            SetBoth(style.GetCursorStringIndex(position, content, caretPixelPosition));
            if (caretIndex == text.Length)
                dropCursorIndex = -1;
        }

        public void CaretLineStart()
        {
            int index = earlier;
            while (index > 0 && text[index - 1] != '\n')
                --index;
            SetBoth(index);
        }

        public void CaretLineEnd()
        {
            int index = text.IndexOf('\n', later);
            SetBoth(index < 0 ? text.Length : index);
        }

        public void CaretVisualLineStart() { SetBoth(VisualLineStartOf(earlier)); }
        public void CaretVisualLineEnd() { SetBoth(VisualLineEndOf(later)); }
        public void CaretTextStart() { SetBoth(0); }
        public void CaretTextEnd() { SetBoth(text.Length); }

        public void CaretParagraphDown()
        {
            caretIndex = later;
            if (caretIndex < text.Length)
                SetBoth(LineFeedFrom(caretIndex + 1));
        }

        public void CaretParagraphUp() { SetBoth(LineStartBefore(earlier)); }

        // The first line feed at or after the index, or the length.
        private int LineFeedFrom(int index)
        {
            if (index >= text.Length)
                return text.Length;
            int found = text.IndexOf('\n', index);
            return found < 0 ? text.Length : found;
        }

        // One past the last line feed at or before the index, or 0.
        private int PastLineFeedAtOrBefore(int index)
        {
            if (index < 0)
                return 0;
            return text.LastIndexOf('\n', index) + 1;
        }

        private int LineStartBefore(int p)
        {
            return p < 2 ? 0 : PastLineFeedAtOrBefore(p - 2);
        }

        public void MoveCaretToPoint(Vector2 point)
        {
            anchorIndex = IndexAtPoint(point);
            if ((Event.current.modifiers & EventModifiers.Shift) == 0)
                caretIndex = anchorIndex;
            ClampIndices();
        }

        public void MoveDropCursorToPoint(Vector2 point)
        {
            dropCursorIndex = IndexAtPoint(point);
            ClampIndices();
        }

        public bool IsOverSelection(Vector2 point)
        {
            int index = IndexAtPoint(point);
            return earlier < index && index < later;
        }

        public void ExtendToPoint(Vector2 point)
        {
            int index = IndexAtPoint(point);
            if (!dragSnapping)
            {
                caretIndex = index;
                return;
            }
            if (snapUnit == 0)
            {
                if (index < snapOrigin)
                {
                    caretIndex = ClassRunEnd(index, -1);
                    anchorIndex = ClassRunEnd(snapOrigin, 1);
                }
                else
                {
                    if (index >= text.Length)
                        index = text.Length - 1;
                    caretIndex = ClassRunEnd(index, 1);
                    anchorIndex = ClassRunEnd(snapOrigin - 1, -1);
                }
            }
            else if (index < snapOrigin)
            {
                // Upwards the selection runs from the line under the point to the end of the
                // origin's line, as the word case keeps the origin's word.
                caretIndex = LineStartBefore(index);
                anchorIndex = snapOrigin >= text.Length ? text.Length : PastLineFeedAfter(snapOrigin);
            }
            else
            {
                caretIndex = index >= text.Length ? text.Length : PastLineFeedAfter(index + 1);
                anchorIndex = LineStartBefore(snapOrigin);
            }
        }

        // One past the first line feed searched from the index, or the length.
        private int PastLineFeedAfter(int index)
        {
            int found = LineFeedFrom(index);
            return found < text.Length ? found + 1 : text.Length;
        }

        private int IndexAtPoint(Vector2 point)
        {
            return style.GetCursorStringIndex(position, content, point + textScroll);
        }

        public void ExtendLeft()
        {
            if (wordSelected && anchorIndex < caretIndex)
                SwapEnds();
            wordSelected = false;
            if (caretIndex > 0)
                --caretIndex;
        }

        public void ExtendRight()
        {
            if (wordSelected && caretIndex < anchorIndex)
                SwapEnds();
            wordSelected = false;
            if (caretIndex < text.Length)
                ++caretIndex;
        }

        private void SwapEnds()
        {
            int caret = caretIndex;
            caretIndex = anchorIndex;
            anchorIndex = caret;
        }

        public void ExtendUp()
        {
            UpdatePixelPositions();
            caretPixelPosition.y -= 1;
            caretIndex = style.GetCursorStringIndex(position, content, caretPixelPosition);
        }

        public void ExtendDown()
        {
            UpdatePixelPositions();
            caretPixelPosition.y += style.lineHeight + 5;
            caretIndex = style.GetCursorStringIndex(position, content, caretPixelPosition);
        }

        public void ExtendTextEnd() { caretIndex = text.Length; }
        public void ExtendTextStart() { caretIndex = 0; }

        public void SetDragSnapping(bool on)
        {
            dragSnapping = on;
            snapOrigin = caretIndex;
        }

        public void SetSnapUnit(byte unit) { snapUnit = unit; }

        public int VisualLineStartOf(int i)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, i);
            point.x = 0;
            return style.GetCursorStringIndex(position, content, point);
        }

        public int VisualLineEndOf(int i)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, i);
            point.x += 5000;
            return style.GetCursorStringIndex(position, content, point);
        }

        public int NextWordEnd(int p)
        {
            string t = text;
            while (p < t.Length && !IsWordCharacter(t[p]))
                ++p;
            while (p < t.Length && IsWordCharacter(t[p]))
                ++p;
            return p;
        }

        public bool IsWordCharacter(char c) { return char.IsLetterOrDigit(c) || c == '\''; }

        public int PreviousWordStart(int p)
        {
            string t = text;
            int a = p - 1;
            while (a > 0 && !IsWordCharacter(t[a]))
                --a;
            while (a >= 0 && IsWordCharacter(t[a]))
                --a;
            return a + 1;
        }

        public void CaretWordRight()
        {
            SetBoth(NextWordEnd(later));
            dropCursorIndex = -1;
        }

        public void CaretNextBoundary()
        {
            if (hasSelection)
                CaretRight();
            else
                SetBoth(NextBoundary(caretIndex));
            dropCursorIndex = -1;
        }

        public void CaretPreviousBoundary()
        {
            if (hasSelection)
                CaretLeft();
            else
                SetBoth(PreviousBoundary(caretIndex));
            dropCursorIndex = -1;
        }

        public void ExtendNextBoundary()
        {
            caretIndex = NextBoundary(caretIndex);
            dropCursorIndex = -1;
        }

        public void ExtendPreviousBoundary()
        {
            caretIndex = PreviousBoundary(caretIndex);
            dropCursorIndex = -1;
        }

        // White space is 3; only equality of the other classes matters.
        public int ClassifyCharacter(char c)
        {
            if (char.IsWhiteSpace(c))
                return 3;
            return IsWordCharacter(c) ? 0 : 1;
        }

        public int NextBoundary(int i)
        {
            string t = text;
            if (i == t.Length)
                return i;
            char c = t[i];
            int kind = ClassifyCharacter(c);
            int scan = i;
            if (kind == 3)
            {
                if (c == '\t' || c == '\n')
                    return i + 1;
            }
            else
            {
                scan = i + 1;
                while (scan < t.Length && ClassifyCharacter(t[scan]) == kind)
                    ++scan;
            }
            if (scan < t.Length && t[scan] == ' ')
            {
                while (scan < t.Length && char.IsWhiteSpace(t[scan]))
                    ++scan;
            }
            return scan;
        }

        public int PreviousBoundary(int i)
        {
            if (i == 0)
                return 0;
            string t = text;
            int a = i - 1;
            while (a > 0 && t[a] == ' ')
                --a;
            if (!char.IsWhiteSpace(t[a]))
            {
                int kind = ClassifyCharacter(t[a]);
                while (a > 0 && ClassifyCharacter(t[a - 1]) == kind)
                    --a;
            }
            return a;
        }

        public void CaretWordLeft() { SetBoth(PreviousWordStart(earlier)); }

        public void ExtendWordRight()
        {
            int a = anchorIndex;
            anchorIndex = caretIndex;
            if (caretIndex < a)
            {
                CaretWordRight();
                anchorIndex = a;
                caretIndex = caretIndex < a ? caretIndex : a;
            }
            else
            {
                CaretWordRight();
                anchorIndex = a;
            }
            dropCursorIndex = -1;
        }

        public void ExtendWordLeft()
        {
            int a = anchorIndex;
            anchorIndex = caretIndex;
            if (a < caretIndex)
            {
                CaretWordLeft();
                anchorIndex = a;
                caretIndex = caretIndex > a ? caretIndex : a;
            }
            else
            {
                CaretWordLeft();
                anchorIndex = a;
            }
            dropCursorIndex = -1;
        }

        public void GrowToVisualLineStart()
        {
            if (caretIndex < anchorIndex)
                caretIndex = VisualLineStartOf(caretIndex);
            else
            {
                int caret = caretIndex;
                caretIndex = VisualLineStartOf(anchorIndex);
                anchorIndex = caret;
            }
            dropCursorIndex = -1;
        }

        public void GrowToVisualLineEnd()
        {
            if (anchorIndex < caretIndex)
                caretIndex = VisualLineEndOf(caretIndex);
            else
            {
                int caret = caretIndex;
                caretIndex = VisualLineEndOf(anchorIndex);
                anchorIndex = caret;
            }
            dropCursorIndex = -1;
        }

        public void ExtendVisualLineStart()
        {
            caretIndex = VisualLineStartOf(caretIndex);
            dropCursorIndex = -1;
        }

        public void ExtendVisualLineEnd()
        {
            caretIndex = VisualLineEndOf(caretIndex);
            dropCursorIndex = -1;
        }

        public void ExtendParagraphDown()
        {
            int c = caretIndex;
            if (c < text.Length)
            {
                caretIndex = LineFeedFrom(c + 1);
                if (c < anchorIndex && anchorIndex < caretIndex)
                    caretIndex = anchorIndex;
            }
            dropCursorIndex = -1;
        }

        public void ExtendParagraphUp()
        {
            int c = caretIndex;
            if (c < 2)
                SetBoth(0);
            else
            {
                caretIndex = LineStartBefore(c);
                if (anchorIndex < c && caretIndex < anchorIndex)
                    caretIndex = anchorIndex;
            }
            dropCursorIndex = -1;
        }

        public void SelectWordAtCaret()
        {
            dropCursorIndex = -1;
            anchorIndex = caretIndex;
            int length = text.Length;
            if (length == 0)
                return;
            if (caretIndex >= length)
                caretIndex = length - 1;
            if (anchorIndex >= length)
                anchorIndex = length - 1;
            caretIndex = ClassRunEnd(caretIndex, 1);
            anchorIndex = ClassRunEnd(anchorIndex, -1);
            wordSelected = true;
        }

        public int ClassRunEnd(int index, int direction)
        {
            string t = text;
            if (index < 0 || index >= t.Length)
                return index;
            int kind = ClassifyCharacter(t[index]);
            while (true)
            {
                index += direction;
                if (index < 0)
                    return 0;
                if (index >= t.Length)
                {
                    index = t.Length;
                    break;
                }
                if (ClassifyCharacter(t[index]) != kind)
                    break;
            }
            return direction > 0 ? index : index + 1;
        }

        public void SelectParagraphAtCaret()
        {
            dropCursorIndex = -1;
            if (caretIndex < text.Length)
                caretIndex = PastLineFeedAfter(caretIndex);
            if (anchorIndex != 0)
                anchorIndex = PastLineFeedAtOrBefore(anchorIndex - 1);
        }

        public void DrawField(string fieldText)
        {
            string saved = text;
            string composition = GUIUtility.compositionString;
            bool composing = !string.IsNullOrEmpty(composition);
            // The composition takes the selection's place: spliced between its earlier and its
            // later end, so a selection made backwards is not shown twice.
            int start = earlier;
            if (composing)
                text = fieldText.Substring(0, start) + composition + fieldText.Substring(later);
            else
                text = fieldText;
            Rect local = new Rect(0, 0, position.width, position.height);
            caretPixelPosition = style.GetCursorPixelPosition(local, content, caretIndex);
            GUIUtility.textFieldCursorPos = caretPixelPosition + new Vector2(position.x, position.y + style.lineHeight);
            EdgeOffsets padding = style.padding;
            Rect inner = padding.Remove(position);
            Vector2 size = style.CalcSize(content);
            float lineHeight = style.lineHeight;

            if (size.x < inner.width)
                textScroll.x = 0;
            else
            {
                if (textScroll.x + inner.width < caretPixelPosition.x + 1)
                    textScroll.x = caretPixelPosition.x - inner.width;
                if (caretPixelPosition.x < textScroll.x + padding.left)
                    textScroll.x = caretPixelPosition.x - padding.left;
            }
            if (size.y < inner.height)
                textScroll.y = 0;
            else
            {
                if (textScroll.y + inner.height + padding.top < caretPixelPosition.y + lineHeight)
                    textScroll.y = caretPixelPosition.y - inner.height - padding.top + lineHeight;
                if (caretPixelPosition.y < textScroll.y + padding.top)
                    textScroll.y = caretPixelPosition.y - padding.top;
            }
            if (textScroll.y > 0 && size.y - textScroll.y < inner.height)
                textScroll.y = size.y - inner.height - padding.top - padding.bottom;
            if (textScroll.y < 0)
                textScroll.y = 0;

            style.contentOffset = -textScroll;
            style.clipOffset = textScroll;
            if (composing)
                style.DrawWithTextSelection(position, content, controlID, start, start + composition.Length, true);
            else
                style.DrawWithTextSelection(position, content, controlID, caretIndex, anchorIndex);
            if (dropCursorIndex != -1)
                style.DrawCursor(position, content, controlID, dropCursorIndex);
            style.contentOffset = Vector2.zero;
            style.clipOffset = Vector2.zero;
            text = saved;
        }

        public bool Perform(EditorCommand command)
        {
            switch (command)
            {
                case EditorCommand.CaretLeft: CaretLeft(); return false;
                case EditorCommand.CaretRight: CaretRight(); return false;
                case EditorCommand.CaretUp: CaretUp(); return false;
                case EditorCommand.CaretDown: CaretDown(); return false;
                case EditorCommand.CaretLineStart: CaretLineStart(); return false;
                case EditorCommand.CaretLineEnd: CaretLineEnd(); return false;
                case EditorCommand.CaretTextStart: CaretTextStart(); return false;
                case EditorCommand.CaretTextEnd: CaretTextEnd(); return false;
                case EditorCommand.CaretVisualLineStart: CaretVisualLineStart(); return false;
                case EditorCommand.CaretVisualLineEnd: CaretVisualLineEnd(); return false;
                case EditorCommand.CaretWordLeft: CaretWordLeft(); return false;
                case EditorCommand.CaretWordRight: CaretWordRight(); return false;
                case EditorCommand.CaretParagraphDown: CaretParagraphDown(); return false;
                case EditorCommand.CaretParagraphUp: CaretParagraphUp(); return false;
                case EditorCommand.CaretNextBoundary: CaretNextBoundary(); return false;
                case EditorCommand.CaretPreviousBoundary: CaretPreviousBoundary(); return false;
                case EditorCommand.ExtendLeft: ExtendLeft(); return false;
                case EditorCommand.ExtendRight: ExtendRight(); return false;
                case EditorCommand.ExtendUp: ExtendUp(); return false;
                case EditorCommand.ExtendDown: ExtendDown(); return false;
                case EditorCommand.ExtendTextStart: ExtendTextStart(); return false;
                case EditorCommand.ExtendTextEnd: ExtendTextEnd(); return false;
                case EditorCommand.GrowToVisualLineStart: GrowToVisualLineStart(); return false;
                case EditorCommand.GrowToVisualLineEnd: GrowToVisualLineEnd(); return false;
                case EditorCommand.ExtendVisualLineStart: ExtendVisualLineStart(); return false;
                case EditorCommand.ExtendVisualLineEnd: ExtendVisualLineEnd(); return false;
                case EditorCommand.ExtendWordLeft: ExtendWordLeft(); return false;
                case EditorCommand.ExtendWordRight: ExtendWordRight(); return false;
                case EditorCommand.ExtendPreviousBoundary: ExtendPreviousBoundary(); return false;
                case EditorCommand.ExtendNextBoundary: ExtendNextBoundary(); return false;
                case EditorCommand.ExtendParagraphUp: ExtendParagraphUp(); return false;
                case EditorCommand.ExtendParagraphDown: ExtendParagraphDown(); return false;
                case EditorCommand.DeleteForward: return DeleteForward();
                case EditorCommand.DeleteBackward: return DeleteBackward();
                case EditorCommand.DeleteBoundaryBackward: return DeleteBoundaryBackward();
                case EditorCommand.DeleteBoundaryForward: return DeleteBoundaryForward();
                case EditorCommand.Cut: return Cut();
                case EditorCommand.Copy: Copy(); return false;
                case EditorCommand.Paste: return Paste();
                case EditorCommand.SelectAll: SelectAll(); return false;
                case EditorCommand.SelectNone: SelectNone(); return false;
                default:
                    Debug.Log("The text field editor has no operation for the command " + command);
                    return false;
            }
        }

        public void SaveBackup()
        {
            backupText = text;
            backupCaretIndex = caretIndex;
            backupAnchorIndex = anchorIndex;
        }

        public void RestoreBackup()
        {
            text = backupText;
            caretIndex = backupCaretIndex;
            anchorIndex = backupAnchorIndex;
        }

        public bool Cut()
        {
            if (isPassword)
                return false;
            Copy();
            return DeleteSelection();
        }

        public void Copy()
        {
            if (!hasSelection || isPassword)
                return;
            GUIUtility.systemCopyBuffer = text.Substring(earlier, later - earlier);
        }

        public bool Paste()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        // Binds a key combination (as Event.KeyEventFromString reads it); a bound one is rebound.
        public static void BindKey(string keys, EditorCommand command)
        {
            s_KeyBindings[Event.KeyEventFromString(keys)] = command;
        }

        // The common bindings, then those of the platform: the second set on the platforms
        // numbered 2, 5 and 7.
        public void BuildKeyBindings()
        {
            if (s_KeyBindings != null)
                return;
            s_KeyBindings = new Hashtable();
            string[] common = { "left", "right", "up", "down", "#left", "#right", "#up", "#down", "delete",
                                "backspace", "#backspace" };
            EditorCommand[] commonCommands = { EditorCommand.CaretLeft, EditorCommand.CaretRight, EditorCommand.CaretUp,
                                               EditorCommand.CaretDown, EditorCommand.ExtendLeft, EditorCommand.ExtendRight,
                                               EditorCommand.ExtendUp, EditorCommand.ExtendDown, EditorCommand.DeleteForward,
                                               EditorCommand.DeleteBackward, EditorCommand.DeleteBackward };
            BindAll(common, commonCommands);
            int platform = (int)Application.platform;
            if (platform == 2 || platform == 5 || platform == 7)
                BindAll(s_SecondSetKeys, s_SecondSetCommands);
            else
                BindAll(s_FirstSetKeys, s_FirstSetCommands);
        }

        private static void BindAll(string[] keys, EditorCommand[] commands)
        {
            for (int i = 0; i < keys.Length; ++i)
                BindKey(keys[i], commands[i]);
        }

        private static readonly string[] s_FirstSetKeys = {
            "home", "end", "^left", "^right", "^up", "^down", "&left", "&right", "&up", "&down", "#home", "#end",
            "#&left", "#&right", "#&up", "#&down", "#^left", "#^right", "#^up", "#^down", "#%left", "#%right", "#%up",
            "#%down", "^a", "^x", "^c", "^v", "^d", "^h", "^b", "^f", "%a", "%e", "^delete", "^backspace" };
        private static readonly EditorCommand[] s_FirstSetCommands = {
            EditorCommand.CaretVisualLineStart, EditorCommand.CaretVisualLineEnd, EditorCommand.CaretWordLeft,
            EditorCommand.CaretWordRight, EditorCommand.CaretParagraphUp, EditorCommand.CaretParagraphDown,
            EditorCommand.CaretVisualLineStart, EditorCommand.CaretVisualLineEnd, EditorCommand.CaretTextStart,
            EditorCommand.CaretTextEnd, EditorCommand.ExtendTextStart, EditorCommand.ExtendTextEnd,
            EditorCommand.GrowToVisualLineStart, EditorCommand.GrowToVisualLineEnd, EditorCommand.ExtendParagraphUp,
            EditorCommand.ExtendParagraphDown, EditorCommand.ExtendWordLeft, EditorCommand.ExtendWordRight,
            EditorCommand.ExtendParagraphUp, EditorCommand.ExtendParagraphDown, EditorCommand.GrowToVisualLineStart,
            EditorCommand.GrowToVisualLineEnd, EditorCommand.ExtendTextStart, EditorCommand.ExtendTextEnd,
            EditorCommand.SelectAll, EditorCommand.Cut, EditorCommand.Copy, EditorCommand.Paste,
            EditorCommand.DeleteForward, EditorCommand.DeleteBackward, EditorCommand.CaretLeft, EditorCommand.CaretRight,
            EditorCommand.CaretLineStart, EditorCommand.CaretLineEnd, EditorCommand.DeleteBoundaryForward,
            EditorCommand.DeleteBoundaryBackward };
        private static readonly string[] s_SecondSetKeys = {
            "%left", "%right", "&left", "&right", "&up", "&down", "home", "end", "%up", "%down", "#&left", "#&right",
            "#&up", "#&down", "#home", "#end", "&delete", "&backspace", "%a", "%x", "%c", "%v", "#delete", "^insert",
            "#insert" };
        private static readonly EditorCommand[] s_SecondSetCommands = {
            EditorCommand.CaretVisualLineStart, EditorCommand.CaretVisualLineEnd, EditorCommand.CaretWordLeft,
            EditorCommand.CaretWordRight, EditorCommand.CaretParagraphUp, EditorCommand.CaretParagraphDown,
            EditorCommand.CaretPreviousBoundary, EditorCommand.CaretNextBoundary, EditorCommand.CaretParagraphUp,
            EditorCommand.CaretParagraphDown, EditorCommand.ExtendPreviousBoundary, EditorCommand.ExtendNextBoundary,
            EditorCommand.ExtendParagraphUp, EditorCommand.ExtendParagraphDown, EditorCommand.ExtendVisualLineStart,
            EditorCommand.ExtendVisualLineEnd, EditorCommand.DeleteBoundaryForward, EditorCommand.DeleteBoundaryBackward,
            EditorCommand.SelectAll, EditorCommand.Cut, EditorCommand.Copy, EditorCommand.Paste, EditorCommand.Cut,
            EditorCommand.Copy, EditorCommand.Paste };

        public void ClampIndices()
        {
            int length = text.Length;
            if (caretIndex < 0)
                caretIndex = 0;
            if (caretIndex > length)
                caretIndex = length;
            if (anchorIndex < 0)
                anchorIndex = 0;
            if (anchorIndex > length)
                anchorIndex = length;
            if (dropCursorIndex > length)
                dropCursorIndex = length;
        }
    }
}
