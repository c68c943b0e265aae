using System;
using System.Collections;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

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
        internal object screenKeyboard;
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

        static Hashtable s_KeyOps;

        public GUITextEditor()
        {
            throw new NotImplementedException();
        }

        public void FocusGained()
        {
            throw new NotImplementedException();
        }

        public void FocusLost()
        {
            throw new NotImplementedException();
        }

        public bool RunOp(GUITextEditOp op)
        {
            throw new NotImplementedException();
        }

        public bool ApplyKeyEvent(Event e)
        {
            throw new NotImplementedException();
        }

        static void BuildKeyTable()
        {
            throw new NotImplementedException();
        }

        static void BindKey(string key, GUITextEditOp op)
        {
            throw new NotImplementedException();
        }

        public bool HasSelection()
        {
            throw new NotImplementedException();
        }

        public string SelectionText()
        {
            throw new NotImplementedException();
        }

        public bool DeleteSelected()
        {
            throw new NotImplementedException();
        }

        public void ReplaceSelected(string replace)
        {
            throw new NotImplementedException();
        }

        public void InsertChar(char c)
        {
            throw new NotImplementedException();
        }

        public bool CopyBufferHasText()
        {
            throw new NotImplementedException();
        }

        public void TakeBackup()
        {
            throw new NotImplementedException();
        }

        public void RestoreBackup()
        {
            throw new NotImplementedException();
        }

        public void ClampIndices()
        {
            throw new NotImplementedException();
        }

        public void ForgetDrop()
        {
            throw new NotImplementedException();
        }

        public void PlaceCursorAt(Vector2 point)
        {
            throw new NotImplementedException();
        }

        public void SetDropIndexAt(Vector2 point)
        {
            throw new NotImplementedException();
        }

        public bool PointInSelection(Vector2 point)
        {
            throw new NotImplementedException();
        }

        public void ExtendToPoint(Vector2 point)
        {
            throw new NotImplementedException();
        }

        public void BeginUnitDrag(bool byUnits)
        {
            throw new NotImplementedException();
        }

        public GUITextDragUnit dragUnit
        {
            set { throw new NotImplementedException(); }
        }

        public void SelectRunAtCursor()
        {
            throw new NotImplementedException();
        }

        public void SelectParagraphAtCursor()
        {
            throw new NotImplementedException();
        }

        public void MoveSelectionToDrop()
        {
            throw new NotImplementedException();
        }

        public void RefreshCursorPixelPos()
        {
            throw new NotImplementedException();
        }

        public void ScrollAndDraw(string shownText)
        {
            throw new NotImplementedException();
        }

        // --- Index functions -----------------------------------------------------------------

        internal static bool IsWordLetter(char c)
        {
            throw new NotImplementedException();
        }

        internal static GUICharClass ClassOf(char c)
        {
            throw new NotImplementedException();
        }

        internal int NextWordEnd(int index)
        {
            throw new NotImplementedException();
        }

        internal int PreviousWordStart(int index)
        {
            throw new NotImplementedException();
        }

        internal int NextWordStart(int index)
        {
            throw new NotImplementedException();
        }

        internal int PreviousRunStart(int index)
        {
            throw new NotImplementedException();
        }

        internal int RunEdge(int index, int direction)
        {
            throw new NotImplementedException();
        }

        internal int ParagraphStart(int index)
        {
            throw new NotImplementedException();
        }

        internal int VisualLineStart(int index)
        {
            throw new NotImplementedException();
        }

        internal int VisualLineEnd(int index)
        {
            throw new NotImplementedException();
        }
    }
}
