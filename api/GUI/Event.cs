using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace TovakEngine
{
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        PointerNotice9 = 9,
        PointerNotice10 = 10,
        Ignore = 11,
        Used = 12,
        Notice13 = 13,
        Notice14 = 14,
        PointerNotice15 = 15,
    }

    [Flags]
    public enum KeyModifiers
    {
        Shift = 1,
        Modifier2 = 2,
        Modifier4 = 4,
        Modifier8 = 8,
        Modifier16 = 16,
        Modifier32 = 32,
        FunctionKey = 64,
    }

    // One GUI input event. The storage is the native dispatcher's input record field for field,
    // in its order and widths: the natives copy records in and out through the field offsets
    // they take from the runtime.
    [StructLayout(LayoutKind.Sequential)]
    public class Event
    {
        EventType m_Type;
        Vector2 m_MousePosition;
        Vector2 m_Delta;
        int m_Button;
        KeyModifiers m_Modifiers;
        float m_Pressure;
        int m_ClickCount;
        char m_Character;
        KeyCode m_KeyCode;
        // Owned native UTF-8 text; zero for none.
        IntPtr m_CommandName;

        static Event s_Current;
        // Key-string name to row of the key table; built by the first parse.
        static Dictionary<string, int> s_KeyRows;
        static Dictionary<string, KeyCode> s_KeyCodeNames;

        public Event()
        {
        }

        public Event(Event other)
        {
            CopyInternal(other, this);
        }

        // The command name is the only thing an event owns.
        ~Event()
        {
            if (m_CommandName != IntPtr.Zero)
                m_CommandName = ConvertStringToCString(m_CommandName, null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void CopyInternal(object source, object target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string ConvertCStringToString(IntPtr text);

        // Releases the old text (when not zero) and answers a new native copy of the string.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IntPtr ConvertStringToCString(IntPtr old, string text);

        public static Event current
        {
            get { return s_Current; }
            set { s_Current = value; }
        }

        public EventType storedType { get { return m_Type; } set { m_Type = value; } }
        public Vector2 mousePosition { get { return m_MousePosition; } set { m_MousePosition = value; } }
        public Vector2 delta { get { return m_Delta; } set { m_Delta = value; } }
        public int button { get { return m_Button; } set { m_Button = value; } }
        public KeyModifiers modifiers { get { return m_Modifiers; } set { m_Modifiers = value; } }
        public float pressure { get { return m_Pressure; } set { m_Pressure = value; } }
        public int clickCount { get { return m_ClickCount; } set { m_ClickCount = value; } }
        public char character { get { return m_Character; } set { m_Character = value; } }
        public KeyCode keyCode { get { return m_KeyCode; } set { m_KeyCode = value; } }

        public string commandName
        {
            get { return ConvertCStringToString(m_CommandName); }
            set { m_CommandName = ConvertStringToCString(m_CommandName, value); }
        }

        // Touch input has no pointer ray; assigning one changes nothing.
        public Ray pointerRay
        {
            get { return new Ray(new Vector3(0.0f, 1.0f, 0.0f), new Vector3(0.0f, 1.0f, 0.0f)); }
            set { }
        }

        public bool shift { get { return HasModifier(KeyModifiers.Shift); } set { SetModifier(KeyModifiers.Shift, value); } }
        public bool modifier2 { get { return HasModifier(KeyModifiers.Modifier2); } set { SetModifier(KeyModifiers.Modifier2, value); } }
        public bool modifier4 { get { return HasModifier(KeyModifiers.Modifier4); } set { SetModifier(KeyModifiers.Modifier4, value); } }
        public bool modifier8 { get { return HasModifier(KeyModifiers.Modifier8); } set { SetModifier(KeyModifiers.Modifier8, value); } }
        public bool modifier16 { get { return HasModifier(KeyModifiers.Modifier16); } set { SetModifier(KeyModifiers.Modifier16, value); } }
        public bool modifier32 { get { return HasModifier(KeyModifiers.Modifier32); } set { SetModifier(KeyModifiers.Modifier32, value); } }
        public bool functionKey { get { return HasModifier(KeyModifiers.FunctionKey); } }

        bool HasModifier(KeyModifiers bit)
        {
            return (m_Modifiers & bit) != 0;
        }

        void SetModifier(KeyModifiers bit, bool on)
        {
            if (on)
                m_Modifiers |= bit;
            else
                m_Modifiers &= ~bit;
        }

        // The type as a control sees it: a disabled GUI hides input, and pointer presses outside
        // the visible clip area are ignored.
        public EventType type
        {
            get
            {
                if (!ReferenceEquals(this, s_Current))
                    return m_Type;
                if (!GUI.enabled)
                    return m_Type == EventType.Repaint || m_Type == EventType.Layout || m_Type == EventType.Used
                               ? m_Type
                               : EventType.Ignore;
                if (GUIClip.enabled)
                    return m_Type;
                switch (m_Type)
                {
                case EventType.MouseDown:
                case EventType.MouseUp:
                case EventType.PointerNotice9:
                case EventType.PointerNotice10:
                    return EventType.Ignore;
                default:
                    return m_Type;
                }
            }
        }

        // While a control holds the pointer, pointer and key input outside the clip still reach it.
        public EventType TypeForControl(int controlID)
        {
            int hot = GUIUtility.hotControl;
            if (hot == 0)
                return type;
            switch (m_Type)
            {
            case EventType.MouseDown:
            case EventType.MouseUp:
            case EventType.MouseMove:
            case EventType.MouseDrag:
                if (!GUI.enabled)
                    return EventType.Ignore;
                if (GUIClip.enabled)
                    return m_Type;
                return hot == controlID ? m_Type : EventType.Ignore;
            case EventType.KeyDown:
            case EventType.KeyUp:
            case EventType.ScrollWheel:
                if (!GUI.enabled)
                    return EventType.Ignore;
                if (GUIClip.enabled)
                    return m_Type;
                return hot == controlID || GUIUtility.keyboardControl == controlID ? m_Type : EventType.Ignore;
            default:
                return m_Type;
            }
        }

        public void MarkUsed()
        {
            m_Type = EventType.Used;
        }

        public bool IsKeyEvent()
        {
            EventType t = type;
            return t == EventType.KeyDown || t == EventType.KeyUp;
        }

        public bool IsMouseEvent()
        {
            EventType t = type;
            return t == EventType.MouseMove || t == EventType.MouseDown || t == EventType.MouseUp ||
                   t == EventType.MouseDrag;
        }

        // --- Key strings ---------------------------------------------------------------------

        // One row of the key table: the key code, the character (0 for none) and what it does
        // to the function-key bit (0 unchanged, 1 set, -1 cleared).
        struct KeyRow
        {
            public readonly KeyCode code;
            public readonly char character;
            public readonly int functionKey;

            public KeyRow(KeyCode code, char character, int functionKey)
            {
                this.code = code;
                this.character = character;
                this.functionKey = functionKey;
            }
        }

        static readonly KeyRow[] kKeyRows = BuildKeyRows();

        static KeyRow[] BuildKeyRows()
        {
            KeyRow[] rows = new KeyRow[49];
            for (int digit = 0; digit <= 9; ++digit)
                rows[digit] = new KeyRow((KeyCode)(256 + digit), (char)('0' + digit), 0);
            rows[10] = new KeyRow(KeyCode.KeypadPeriod, '.', 0);
            rows[11] = new KeyRow(KeyCode.KeypadDivide, '/', 0);
            rows[12] = new KeyRow(KeyCode.KeypadMinus, '-', 0);
            rows[13] = new KeyRow(KeyCode.KeypadPlus, '+', 0);
            rows[14] = new KeyRow(KeyCode.Equals, '=', 0);
            rows[15] = new KeyRow(KeyCode.Equals, '=', 0);
            rows[16] = new KeyRow(KeyCode.Enter, '\n', 0);
            rows[17] = new KeyRow(KeyCode.Up, '\0', 1);
            rows[18] = new KeyRow(KeyCode.Down, '\0', 1);
            rows[19] = new KeyRow(KeyCode.Left, '\0', 1);
            rows[20] = new KeyRow(KeyCode.Right, '\0', 1);
            rows[21] = new KeyRow(KeyCode.Insert, '\0', 1);
            rows[22] = new KeyRow(KeyCode.Home, '\0', 1);
            rows[23] = new KeyRow(KeyCode.End, '\0', 1);
            rows[24] = new KeyRow(KeyCode.PageDown, '\0', 1);
            rows[25] = new KeyRow(KeyCode.PageUp, '\0', 1);
            rows[26] = new KeyRow(KeyCode.PageUp, '\0', 1);
            rows[27] = new KeyRow(KeyCode.PageDown, '\0', 1);
            rows[28] = new KeyRow(KeyCode.Backspace, '\0', 1);
            rows[29] = new KeyRow(KeyCode.Delete, '\0', 1);
            rows[30] = new KeyRow(KeyCode.Tab, '\0', 0);
            for (int n = 0; n < 15; ++n)
                rows[31 + n] = new KeyRow((KeyCode)(282 + n), '\0', 1);
            rows[46] = new KeyRow(KeyCode.Escape, '\0', 0);
            rows[47] = new KeyRow(KeyCode.Return, '\n', -1);
            rows[48] = new KeyRow(KeyCode.Space, ' ', -1);
            return rows;
        }

        // The lookup names of the rows, in row order; the second name of a key is ours.
        static readonly string[] kKeyRowNames = {
            "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
            "[.]", "[/]", "[-]", "[+]", "[=]", "equals", "enter",
            "up", "down", "left", "right", "insert", "home", "end",
            "pgdown", "page up", "pgup", "page down", "backspace", "delete", "tab",
            "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15",
            "escape", "return", "space",
        };

        static void BuildKeyTables()
        {
            Dictionary<string, int> rows = new Dictionary<string, int>(StringComparer.Ordinal);
            for (int row = 0; row < kKeyRowNames.Length; ++row)
                rows[kKeyRowNames[row]] = row;
            // Key-code names ignore case by ordinal rules, so no culture changes what matches.
            Dictionary<string, KeyCode> codes = new Dictionary<string, KeyCode>(StringComparer.OrdinalIgnoreCase);
            foreach (KeyCode code in Enum.GetValues(typeof(KeyCode)))
                codes[code.ToString()] = code;
            s_KeyCodeNames = codes;
            s_KeyRows = rows;
        }

        // A key-press event from a description: modifier prefixes ("#" shift, "^", "&", "%") and
        // a key name ("a", "[.]", "page up", or a KeyCode name such as "PageUp").
        public static Event FromKeyString(string key)
        {
            Event evt = new Event();
            evt.m_Type = EventType.KeyDown;
            if (string.IsNullOrEmpty(key))
                return evt;

            int start = 0;
            for (; start < key.Length; ++start)
            {
                char prefix = key[start];
                if (prefix == '#')
                    evt.m_Modifiers |= KeyModifiers.Shift;
                else if (prefix == '^')
                    evt.m_Modifiers |= KeyModifiers.Modifier2;
                else if (prefix == '&')
                    evt.m_Modifiers |= KeyModifiers.Modifier4;
                else if (prefix == '%')
                    evt.m_Modifiers |= KeyModifiers.Modifier8;
                else
                    break;
            }
            // Invariant casing: under a Turkish culture "I" would become a dotless i.
            string name = key.Substring(start).ToLower(CultureInfo.InvariantCulture);

            if (s_KeyRows == null)
                BuildKeyTables();
            int rowIndex;
            if (s_KeyRows.TryGetValue(name, out rowIndex))
            {
                KeyRow row = kKeyRows[rowIndex];
                evt.m_KeyCode = row.code;
                if (row.character != '\0')
                    evt.m_Character = row.character;
                if (row.functionKey > 0)
                    evt.m_Modifiers |= KeyModifiers.FunctionKey;
                else if (row.functionKey < 0)
                    evt.m_Modifiers &= ~KeyModifiers.FunctionKey;
                return evt;
            }
            if (name.Length == 1)
            {
                evt.m_Character = name[0];
                evt.m_KeyCode = (KeyCode)name[0];
                if (evt.m_Modifiers != 0)
                    evt.m_Character = '\0';
                return evt;
            }
            KeyCode code;
            if (s_KeyCodeNames.TryGetValue(name, out code))
                evt.m_KeyCode = code;
            else
                Debug.Internal_LogFront("Event.FromKeyString: unknown key name '" + name + "'");
            return evt;
        }

        // --- Object operations ---------------------------------------------------------------

        public override int GetHashCode()
        {
            int value = 1;
            if (IsKeyEvent())
                value = (ushort)m_KeyCode;
            if (IsMouseEvent())
                value = m_MousePosition.GetHashCode();
            return unchecked(value * 37) | (int)m_Modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || m_Modifiers != other.m_Modifiers)
                return false;
            if (IsKeyEvent())
                return m_KeyCode == other.m_KeyCode;
            if (IsMouseEvent())
                return m_MousePosition == other.m_MousePosition;
            return false;
        }

        public override string ToString()
        {
            if (IsKeyEvent())
            {
                if (m_Character == '\0')
                    return string.Format(CultureInfo.InvariantCulture, "Event {0} (modifiers {1}, key {2})", type,
                                         m_Modifiers, m_KeyCode);
                return "Event " + type + " (character " + ((int)m_Character).ToString(CultureInfo.InvariantCulture) +
                       ", modifiers " + m_Modifiers + ", key " + m_KeyCode + ")";
            }
            // The same text in every culture.
            if (IsMouseEvent())
                return string.Format(CultureInfo.InvariantCulture,
                                     "Event {0} (position ({1:F1}, {2:F1}), modifiers {3})", type,
                                     m_MousePosition.x, m_MousePosition.y, m_Modifiers);
            return type.ToString();
        }
    }
}
