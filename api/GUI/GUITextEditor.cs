using System;
using System.Collections;
using System.Globalization;

namespace TovakEngine
{
    // Editing operations; the unnamed values are valid and do nothing.
    public enum GUITextEditOp
    {
        CursorLeft = 0,
        CursorRight = 1,
        CursorUp = 2,
        CursorDown = 3,
        CursorLineStart = 4,
        CursorLineEnd = 5,
        CursorTextStart = 6,
        CursorTextEnd = 7,
        NoAction8 = 8,
        NoAction9 = 9,
        CursorVisualLineStart = 10,
        CursorVisualLineEnd = 11,
        CursorWordLeft = 12,
        CursorWordRight = 13,
        CursorParagraphNext = 14,
        CursorParagraphPrevious = 15,
        CursorNextWordStart = 16,
        CursorPreviousWordStart = 17,
        ExtendLeft = 18,
        ExtendRight = 19,
        ExtendUp = 20,
        ExtendDown = 21,
        ExtendTextStart = 22,
        ExtendTextEnd = 23,
        NoAction24 = 24,
        NoAction25 = 25,
        GrowToVisualLineStart = 26,
        GrowToVisualLineEnd = 27,
        ExtendVisualLineStart = 28,
        ExtendVisualLineEnd = 29,
        ExtendWordLeft = 30,
        ExtendWordRight = 31,
        ExtendPreviousWordStart = 32,
        ExtendNextWordStart = 33,
        ExtendParagraphPrevious = 34,
        ExtendParagraphNext = 35,
        DeleteForward = 36,
        DeleteBackward = 37,
        DeleteWordBackward = 38,
        DeleteWordForward = 39,
        CutText = 40,
        CopyText = 41,
        PasteText = 42,
        SelectEverything = 43,
        CollapseSelection = 44,
    }

    public enum GUITextDragUnit : byte
    {
        Words = 0,
        Paragraphs = 1,
    }

    internal enum GUICharClass
    {
        WordChar = 0,
        SpaceChar = 1,
        OtherChar = 2,
    }

    // The state of a text control between GUI passes: the text, cursor and selection, scroll
    // position, undo backup, drag selection, drop position and the on-screen keyboard.
    public class GUITextEditor : GUIFocusListener
    {
        // The on-screen keyboard opened for this control, or null.
        internal TouchScreenKeyboard screenKeyboard;
        public GUIControlContent content;
        public GUIStyle style;
        internal string backupText;
        public int cursorIndex;
        public int selectIndex;
        public int controlID;
        public Rect position;
        public bool multiLineMode;
        public bool isSecret;
        public Vector2 textScroll;
        internal Vector2 cursorPixelPos;
        internal bool dragByUnits;
        internal int dragAnchor;
        internal GUITextDragUnit m_DragUnit;
        internal bool wordJustSelected;
        internal int dropIndex;
        internal int backupCursor;
        internal int backupSelect;

        // Key events to boxed operations; built at the first key event and kept.
        static Hashtable s_KeyOps;

        public GUITextEditor()
        {
            content = new GUIControlContent();
            style = GUIStyle.GUIStyleNone;
            m_DragUnit = GUITextDragUnit.Words;
            dropIndex = -1;
        }

        string Text
        {
            get { return content.text ?? ""; }
            set { content.text = value; }
        }

        int Low { get { return Math.Min(cursorIndex, selectIndex); } }
        int High { get { return Math.Max(cursorIndex, selectIndex); } }

        public void FocusGained()
        {
            if (multiLineMode)
            {
                cursorIndex = 0;
                selectIndex = 0;
            }
            else
            {
                RunOp(GUITextEditOp.SelectEverything);
            }
        }

        public void FocusLost()
        {
            textScroll = Vector2.zero;
        }

        // --- Operations ----------------------------------------------------------------------

        public bool RunOp(GUITextEditOp op)
        {
            string text = Text;
            int length = text.Length;
            int old = cursorIndex;
            int anchor = selectIndex;
            int index;
            switch (op)
            {
            case GUITextEditOp.CursorLeft:
                if (HasSelection())
                    cursorIndex = selectIndex = Low;
                else
                    selectIndex = cursorIndex = Math.Max(cursorIndex - 1, 0);
                dropIndex = -1;
                return false;
            case GUITextEditOp.CursorRight:
                if (HasSelection())
                {
                    cursorIndex = selectIndex = High;
                }
                else
                {
                    ++cursorIndex;
                    ClampIndices();
                    selectIndex = cursorIndex;
                }
                dropIndex = -1;
                return false;
            case GUITextEditOp.CursorUp:
                cursorIndex = selectIndex = High;
                index = LineAbove();
                cursorIndex = selectIndex = index;
                if (index <= 0)
                    dropIndex = -1;
                return false;
            case GUITextEditOp.CursorDown:
                cursorIndex = selectIndex = Low;
                index = LineBelow();
                cursorIndex = selectIndex = index;
                if (index >= length)
                    dropIndex = -1;
                return false;
            case GUITextEditOp.CursorLineStart:
                index = Clamp(Low, length) - 1;
                cursorIndex = selectIndex = index >= 0 ? text.LastIndexOf('\n', index) + 1 : 0;
                return false;
            case GUITextEditOp.CursorLineEnd:
                index = text.IndexOf('\n', Clamp(High, length));
                cursorIndex = selectIndex = index >= 0 ? index : length;
                return false;
            case GUITextEditOp.CursorTextStart:
                cursorIndex = selectIndex = 0;
                return false;
            case GUITextEditOp.CursorTextEnd:
                cursorIndex = selectIndex = length;
                return false;
            case GUITextEditOp.CursorVisualLineStart:
                cursorIndex = selectIndex = VisualLineStart(Low);
                return false;
            case GUITextEditOp.CursorVisualLineEnd:
                cursorIndex = selectIndex = VisualLineEnd(High);
                return false;
            case GUITextEditOp.CursorWordLeft:
                cursorIndex = selectIndex = PreviousWordStart(Low);
                return false;
            case GUITextEditOp.CursorWordRight:
                cursorIndex = selectIndex = NextWordEnd(High);
                dropIndex = -1;
                return false;
            case GUITextEditOp.CursorParagraphNext:
                cursorIndex = High;
                if (cursorIndex < length)
                    cursorIndex = selectIndex = LineBreakFrom(text, cursorIndex + 1, length);
                return false;
            case GUITextEditOp.CursorParagraphPrevious:
                cursorIndex = selectIndex = ParagraphStart(Low);
                return false;
            case GUITextEditOp.CursorNextWordStart:
                if (HasSelection())
                    return RunOp(GUITextEditOp.CursorRight);
                cursorIndex = selectIndex = NextWordStart(cursorIndex);
                dropIndex = -1;
                return false;
            case GUITextEditOp.CursorPreviousWordStart:
                if (HasSelection())
                    return RunOp(GUITextEditOp.CursorLeft);
                cursorIndex = selectIndex = PreviousRunStart(cursorIndex);
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendLeft:
                if (wordJustSelected && cursorIndex > selectIndex)
                    Swap();
                wordJustSelected = false;
                cursorIndex = Math.Max(cursorIndex - 1, 0);
                return false;
            case GUITextEditOp.ExtendRight:
                if (wordJustSelected && cursorIndex < selectIndex)
                    Swap();
                wordJustSelected = false;
                cursorIndex = Math.Min(cursorIndex + 1, length);
                return false;
            case GUITextEditOp.ExtendUp:
                cursorIndex = LineAbove();
                return false;
            case GUITextEditOp.ExtendDown:
                cursorIndex = LineBelow();
                return false;
            case GUITextEditOp.ExtendTextStart:
                cursorIndex = 0;
                return false;
            case GUITextEditOp.ExtendTextEnd:
                cursorIndex = length;
                return false;
            case GUITextEditOp.GrowToVisualLineStart:
                if (cursorIndex < selectIndex)
                {
                    cursorIndex = VisualLineStart(cursorIndex);
                }
                else
                {
                    cursorIndex = VisualLineStart(selectIndex);
                    selectIndex = old;
                }
                dropIndex = -1;
                return false;
            case GUITextEditOp.GrowToVisualLineEnd:
                if (cursorIndex > selectIndex)
                {
                    cursorIndex = VisualLineEnd(cursorIndex);
                }
                else
                {
                    cursorIndex = VisualLineEnd(selectIndex);
                    selectIndex = old;
                }
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendVisualLineStart:
                cursorIndex = VisualLineStart(cursorIndex);
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendVisualLineEnd:
                cursorIndex = VisualLineEnd(cursorIndex);
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendWordLeft:
                cursorIndex = PreviousWordStart(cursorIndex);
                selectIndex = anchor;
                if (old > anchor && cursorIndex < anchor)
                    cursorIndex = anchor;
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendWordRight:
                cursorIndex = NextWordEnd(cursorIndex);
                selectIndex = anchor;
                if (old < anchor && cursorIndex > anchor)
                    cursorIndex = anchor;
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendPreviousWordStart:
                cursorIndex = PreviousRunStart(cursorIndex);
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendNextWordStart:
                cursorIndex = NextWordStart(cursorIndex);
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendParagraphPrevious:
                cursorIndex = ParagraphStart(cursorIndex);
                if (old > selectIndex && cursorIndex < selectIndex)
                    cursorIndex = selectIndex;
                dropIndex = -1;
                return false;
            case GUITextEditOp.ExtendParagraphNext:
                if (cursorIndex < length)
                    cursorIndex = LineBreakFrom(text, Math.Max(cursorIndex + 1, 0), length);
                if (old < selectIndex && cursorIndex > selectIndex)
                    cursorIndex = selectIndex;
                dropIndex = -1;
                return false;
            case GUITextEditOp.DeleteForward:
                if (HasSelection())
                    return DeleteSelected();
                if (cursorIndex >= 0 && cursorIndex < length)
                {
                    Text = text.Remove(cursorIndex, 1);
                    return true;
                }
                return false;
            case GUITextEditOp.DeleteBackward:
                if (HasSelection())
                    return DeleteSelected();
                if (cursorIndex > 0 && cursorIndex <= length)
                {
                    Text = text.Remove(cursorIndex - 1, 1);
                    cursorIndex = selectIndex = cursorIndex - 1;
                    dropIndex = -1;
                    return true;
                }
                return false;
            case GUITextEditOp.DeleteWordBackward:
                if (HasSelection())
                    return DeleteSelected();
                index = PreviousRunStart(cursorIndex);
                if (index != cursorIndex && cursorIndex <= length)
                {
                    Text = text.Remove(index, cursorIndex - index);
                    cursorIndex = selectIndex = index;
                    return true;
                }
                return false;
            case GUITextEditOp.DeleteWordForward:
                if (HasSelection())
                    return DeleteSelected();
                index = NextWordStart(cursorIndex);
                if (cursorIndex >= 0 && cursorIndex < length)
                {
                    Text = text.Remove(cursorIndex, index - cursorIndex);
                    return true;
                }
                return false;
            case GUITextEditOp.CutText:
                if (isSecret)
                    return false;
                RunOp(GUITextEditOp.CopyText);
                return DeleteSelected();
            case GUITextEditOp.CopyText:
                if (HasSelection() && !isSecret)
                    GUIUtility.systemCopyBuffer = SelectionText();
                return false;
            case GUITextEditOp.PasteText:
                if (!CopyBufferHasText())
                    return false;
                ReplaceSelected(GUIUtility.systemCopyBuffer);
                return true;
            case GUITextEditOp.SelectEverything:
                cursorIndex = 0;
                selectIndex = length;
                dropIndex = -1;
                return false;
            case GUITextEditOp.CollapseSelection:
                selectIndex = cursorIndex;
                dropIndex = -1;
                return false;
            default:
                Debug.LogObjectToString("GUITextEditor: operation " + ((int)op).ToString(CultureInfo.InvariantCulture) +
                                        " has no action");
                return false;
            }
        }

        void Swap()
        {
            int index = cursorIndex;
            cursorIndex = selectIndex;
            selectIndex = index;
        }

        static int Clamp(int index, int length)
        {
            return index < 0 ? 0 : (index > length ? length : index);
        }

        // The first line break at or after the index, or the end of the text.
        static int LineBreakFrom(string text, int index, int length)
        {
            int found = index <= length ? text.IndexOf('\n', index) : -1;
            return found >= 0 ? found : length;
        }

        // --- Key events ----------------------------------------------------------------------

        // Both platform sets bind by the key strings below; entries sharing a key within a set
        // do not occur.
        static readonly string[] kCommonKeys = { "left", "right", "up", "down", "#left", "#right", "#up", "#down",
                                                 "delete", "backspace", "#backspace" };
        static readonly GUITextEditOp[] kCommonOps = { (GUITextEditOp)0, (GUITextEditOp)1, (GUITextEditOp)2,
                                                       (GUITextEditOp)3, (GUITextEditOp)18, (GUITextEditOp)19,
                                                       (GUITextEditOp)20, (GUITextEditOp)21, (GUITextEditOp)36,
                                                       (GUITextEditOp)37, (GUITextEditOp)37 };
        internal static readonly string[] kSetBKeys = {
            "home", "end", "&left", "&right", "&up", "&down", "%left", "%right", "%up", "%down", "#home", "#end",
            "#%left", "#%right", "#&up", "#&down", "#&left", "#&right", "#^up", "#^down", "#^left", "#^right",
            "#%up", "#%down", "%a", "%x", "%c", "%v", "^d", "^h", "^b", "^f", "^a", "^e", "&delete", "&backspace" };
        internal static readonly int[] kSetBOps = { 10, 11, 12, 13, 15, 14, 10, 11, 6, 7, 22, 23, 26, 27, 34, 35, 30, 31,
                                                    34, 35, 26, 27, 22, 23, 43, 40, 41, 42, 36, 37, 0, 1, 4, 5, 39, 38 };
        static readonly string[] kSetAKeys = {
            "&home", "&end", "%left", "%right", "%up", "%down", "home", "end", "^up", "^down", "#%left", "#%right",
            "#&up", "#&down", "#home", "#end", "^delete", "^backspace", "^a", "^x", "^c", "^v", "#delete",
            "^insert", "#insert" };
        static readonly int[] kSetAOps = { 10, 11, 12, 13, 15, 14, 17, 16, 15, 14, 32, 33, 34, 35, 28, 29, 39, 38, 43,
                                           40, 41, 42, 40, 41, 42 };

        public bool ApplyKeyEvent(Event e)
        {
            BuildKeyTable();
            KeyModifiers modifiers = e.modifiers;
            e.modifiers = modifiers & ~KeyModifiers.Modifier32;
            object op = s_KeyOps[e];
            if (op != null)
                RunOp((GUITextEditOp)op);
            e.modifiers = modifiers;
            return op != null;
        }

        static void BuildKeyTable()
        {
            if (s_KeyOps != null)
                return;
            s_KeyOps = new Hashtable();
            for (int i = 0; i < kCommonKeys.Length; ++i)
                BindKey(kCommonKeys[i], kCommonOps[i]);
            int platform = Application.platform;
            bool setA = platform == 2 || platform == 5 || platform == 7;
            string[] keys = setA ? kSetAKeys : kSetBKeys;
            int[] ops = setA ? kSetAOps : kSetBOps;
            for (int i = 0; i < keys.Length; ++i)
                BindKey(keys[i], (GUITextEditOp)ops[i]);
        }

        static void BindKey(string key, GUITextEditOp op)
        {
            s_KeyOps[Event.FromKeyString(key)] = op;
        }

        // --- Selection and editing primitives ------------------------------------------------

        public bool HasSelection()
        {
            return cursorIndex != selectIndex;
        }

        public string SelectionText()
        {
            string text = Text;
            LowerToLength(text.Length);
            if (cursorIndex == selectIndex)
                return "";
            return text.Substring(Low, High - Low);
        }

        void LowerToLength(int length)
        {
            if (cursorIndex > length)
                cursorIndex = length;
            if (selectIndex > length)
                selectIndex = length;
        }

        public bool DeleteSelected()
        {
            string text = Text;
            LowerToLength(text.Length);
            if (cursorIndex == selectIndex)
                return false;
            int low = Math.Max(Low, 0);
            Text = text.Remove(low, High - low);
            cursorIndex = selectIndex = low;
            dropIndex = -1;
            return true;
        }

        public void ReplaceSelected(string replace)
        {
            DeleteSelected();
            string text = Text;
            int at = Clamp(cursorIndex, text.Length);
            Text = text.Insert(at, replace);
            cursorIndex = selectIndex = at + replace.Length;
            dropIndex = -1;
        }

        public void InsertChar(char c)
        {
            ReplaceSelected(c.ToString());
        }

        public bool CopyBufferHasText()
        {
            return !string.IsNullOrEmpty(GUIUtility.systemCopyBuffer);
        }

        public void TakeBackup()
        {
            backupText = content.text;
            backupCursor = cursorIndex;
            backupSelect = selectIndex;
        }

        public void RestoreBackup()
        {
            content.text = backupText;
            cursorIndex = backupCursor;
            selectIndex = backupSelect;
        }

        public void ClampIndices()
        {
            int length = Text.Length;
            cursorIndex = Clamp(cursorIndex, length);
            selectIndex = Clamp(selectIndex, length);
            if (dropIndex > length)
                dropIndex = length;
        }

        public void ForgetDrop()
        {
            dropIndex = -1;
        }

        public void MoveSelectionToDrop()
        {
            if (dropIndex == -1)
                return;
            int drop = Clamp(dropIndex, Text.Length);
            string moved = SelectionText();
            Text = Text.Insert(drop, moved);
            if (drop < cursorIndex)
            {
                cursorIndex += moved.Length;
                selectIndex += moved.Length;
            }
            DeleteSelected();
            cursorIndex = selectIndex = drop;
            dropIndex = -1;
        }

        // --- Pointer selection ---------------------------------------------------------------

        int IndexAt(Vector2 point)
        {
            return style.GetCursorStringIndex(position, content, point);
        }

        public void PlaceCursorAt(Vector2 point)
        {
            selectIndex = IndexAt(point + textScroll);
            Event evt = Event.current;
            if (evt == null || (evt.modifiers & KeyModifiers.Shift) == 0)
                cursorIndex = selectIndex;
            ClampIndices();
        }

        public void SetDropIndexAt(Vector2 point)
        {
            dropIndex = IndexAt(point + textScroll);
            ClampIndices();
        }

        public bool PointInSelection(Vector2 point)
        {
            int index = IndexAt(point + textScroll);
            return Low < index && index < High;
        }

        public void ExtendToPoint(Vector2 point)
        {
            int index = IndexAt(point + textScroll);
            string text = Text;
            int length = text.Length;
            if (!dragByUnits)
            {
                cursorIndex = index;
                return;
            }
            if (m_DragUnit == GUITextDragUnit.Words)
            {
                if (index < dragAnchor)
                {
                    cursorIndex = RunEdge(index, -1);
                    selectIndex = RunEdge(dragAnchor, 1);
                }
                else
                {
                    if (index >= length)
                        index = length - 1;
                    cursorIndex = RunEdge(index, 1);
                    selectIndex = RunEdge(dragAnchor - 1, -1);
                }
                return;
            }
            if (index < dragAnchor)
            {
                cursorIndex = ParagraphStart(index);
                // Without a line break at or before the anchor the selection runs to the start.
                int from = Math.Min(dragAnchor, length - 1);
                selectIndex = Clamp(from >= 0 ? text.LastIndexOf('\n', from) : -1, length);
            }
            else
            {
                cursorIndex = index < length && index >= -1 ? LineBreakAfter(text, index + 1, length) : length;
                selectIndex = Clamp(ParagraphStart(dragAnchor), length);
            }
        }

        // Just past the first line break at or after the index; the end without one.
        static int LineBreakAfter(string text, int index, int length)
        {
            int found = text.IndexOf('\n', Clamp(index, length));
            return found >= 0 ? found + 1 : length;
        }

        public void BeginUnitDrag(bool byUnits)
        {
            dragByUnits = byUnits;
            dragAnchor = cursorIndex;
        }

        public GUITextDragUnit dragUnit
        {
            set { m_DragUnit = value; }
        }

        public void SelectRunAtCursor()
        {
            dropIndex = -1;
            selectIndex = cursorIndex;
            int length = Text.Length;
            if (length == 0)
                return;
            if (cursorIndex >= length)
                cursorIndex = length - 1;
            if (selectIndex >= length)
                selectIndex -= 1;
            if (cursorIndex < selectIndex)
            {
                cursorIndex = RunEdge(cursorIndex, -1);
                selectIndex = RunEdge(selectIndex, 1);
            }
            else
            {
                cursorIndex = RunEdge(cursorIndex, 1);
                selectIndex = RunEdge(selectIndex, -1);
            }
            wordJustSelected = true;
        }

        public void SelectParagraphAtCursor()
        {
            dropIndex = -1;
            string text = Text;
            int length = text.Length;
            if (cursorIndex < length)
                cursorIndex = LineBreakAfter(text, cursorIndex, length);
            if (selectIndex != 0)
            {
                int from = Math.Min(selectIndex - 1, length - 1);
                selectIndex = from >= 0 ? text.LastIndexOf('\n', from) + 1 : 0;
            }
        }

        public void RefreshCursorPixelPos()
        {
            cursorPixelPos = style.GetCursorPixelPosition(position, content, cursorIndex);
        }

        int LineAbove()
        {
            RefreshCursorPixelPos();
            cursorPixelPos.y -= 1.0f;
            return IndexAt(cursorPixelPos);
        }

        int LineBelow()
        {
            RefreshCursorPixelPos();
            cursorPixelPos.y += style.lineHeight + 5.0f;
            return IndexAt(cursorPixelPos);
        }

        // --- Drawing -------------------------------------------------------------------------

        public void ScrollAndDraw(string shownText)
        {
            string remembered = content.text;
            string shown = shownText ?? "";
            string composition = Input.compositionString;
            // The composition replaces the selection of the shown text, which may be shorter
            // than the edited one (cut or masked), and the selection may run backwards.
            int low = Clamp(Low, shown.Length), high = Clamp(High, shown.Length);
            bool composing = !string.IsNullOrEmpty(composition);
            try
            {
                content.text = composing ? shown.Substring(0, low) + composition + shown.Substring(high) : shown;
                cursorPixelPos = style.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content,
                                                              cursorIndex);
                Input.compositionCursorPos = cursorPixelPos + new Vector2(position.x, position.y + style.lineHeight);
                GUIEdgeInsets padding = style.padding;
                Rect inner = padding.Shrink(position);
                Vector2 size = style.CalcSize(content);
                ScrollTo(size, inner, padding);
                style.contentShift = -textScroll;
                style.clipShift = textScroll;
                if (composing)
                    style.DrawWithTextSelection(position, content, controlID, low, low + composition.Length, true);
                else
                    style.DrawWithTextSelection(position, content, controlID, cursorIndex, selectIndex);
                if (dropIndex != -1)
                    style.DrawCursor(position, content, controlID, dropIndex);
            }
            finally
            {
                style.contentShift = Vector2.zero;
                style.clipShift = Vector2.zero;
                content.text = remembered;
            }
        }

        // Keeps the cursor inside the padded rectangle.
        void ScrollTo(Vector2 size, Rect inner, GUIEdgeInsets padding)
        {
            float lineHeight = style.lineHeight;
            if (size.x < inner.width)
            {
                textScroll.x = 0;
            }
            else
            {
                if (textScroll.x + inner.width < cursorPixelPos.x + 1)
                    textScroll.x = cursorPixelPos.x - inner.width;
                if (cursorPixelPos.x < textScroll.x + padding.left)
                    textScroll.x = cursorPixelPos.x - padding.left;
            }
            if (size.y < inner.height)
            {
                textScroll.y = 0;
            }
            else
            {
                if (textScroll.y + inner.height + padding.top < cursorPixelPos.y + lineHeight)
                    textScroll.y = cursorPixelPos.y - inner.height - padding.top + lineHeight;
                if (cursorPixelPos.y < textScroll.y + padding.top)
                    textScroll.y = cursorPixelPos.y - padding.top;
            }
            if (textScroll.y > 0 && size.y - textScroll.y < inner.height)
                textScroll.y = size.y - inner.height - padding.top - padding.bottom;
            if (textScroll.y < 0)
                textScroll.y = 0;
        }

        // --- Index functions -----------------------------------------------------------------

        internal static bool IsWordLetter(char c)
        {
            return char.IsLetterOrDigit(c) || c == '\'';
        }

        internal static GUICharClass ClassOf(char c)
        {
            if (char.IsWhiteSpace(c))
                return GUICharClass.SpaceChar;
            if (IsWordLetter(c))
                return GUICharClass.WordChar;
            return GUICharClass.OtherChar;
        }

        internal int NextWordEnd(int index)
        {
            string text = Text;
            int i = Clamp(index, text.Length);
            while (i < text.Length && !IsWordLetter(text[i]))
                ++i;
            while (i < text.Length && IsWordLetter(text[i]))
                ++i;
            return i;
        }

        internal int PreviousWordStart(int index)
        {
            string text = Text;
            int i = Clamp(index, text.Length) - 1;
            while (i > 0 && !IsWordLetter(text[i]))
                --i;
            while (i >= 0 && IsWordLetter(text[i]))
                --i;
            return i + 1;
        }

        internal int NextWordStart(int index)
        {
            string text = Text;
            int length = text.Length;
            int i = Clamp(index, length);
            if (i >= length)
                return length;
            char c = text[i];
            if (!char.IsWhiteSpace(c))
            {
                GUICharClass kind = ClassOf(c);
                while (i < length && ClassOf(text[i]) == kind)
                    ++i;
            }
            else if (c == '\t' || c == '\n')
            {
                return i + 1;
            }
            if (i >= length)
                return length;
            if (text[i] != ' ')
                return i;
            while (i < length && char.IsWhiteSpace(text[i]))
                ++i;
            return i;
        }

        internal int PreviousRunStart(int index)
        {
            string text = Text;
            int i = Clamp(index, text.Length);
            if (i == 0)
                return 0;
            --i;
            while (i > 0 && text[i] == ' ')
                --i;
            if (char.IsWhiteSpace(text[i]))
                return i;
            GUICharClass kind = ClassOf(text[i]);
            while (i > 0 && ClassOf(text[i - 1]) == kind)
                --i;
            return i;
        }

        internal int RunEdge(int index, int direction)
        {
            string text = Text;
            int length = text.Length;
            if (index < 0 || index >= length)
                return index;
            GUICharClass kind = ClassOf(text[index]);
            for (int i = index + direction;; i += direction)
            {
                if (i < 0)
                    return 0;
                if (i >= length)
                    return length;
                if (ClassOf(text[i]) != kind)
                    return direction > 0 ? i : i + 1;
            }
        }

        internal int ParagraphStart(int index)
        {
            string text = Text;
            int i = Clamp(index, text.Length);
            if (i < 2)
                return 0;
            return text.LastIndexOf('\n', i - 2) + 1;
        }

        internal int VisualLineStart(int index)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, index);
            point.x = 0;
            return IndexAt(point);
        }

        internal int VisualLineEnd(int index)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, index);
            point.x += 5000;
            return IndexAt(point);
        }
    }
}
