using System;

namespace TovakEngine
{
    // Text fields, text areas and password fields, edited through the on-screen keyboard.
    public static partial class GUI
    {
        // The control that opened the keyboard last; -1 when none did.
        internal static int keyboardFieldID;

        // What a password field draws: its mask, never the text.
        static readonly GUIControlContent s_MaskedContent = new GUIControlContent();

        public static string TextField(Rect position, string text)
        {
            return StringField(position, text, false, -1, skin.textFieldStyle);
        }

        public static string TextField(Rect position, string text, int maxLength)
        {
            return StringField(position, text, false, maxLength, skin.textFieldStyle);
        }

        public static string TextField(Rect position, string text, GUIStyle style)
        {
            return StringField(position, text, false, -1, style);
        }

        // Edits several lines, unlike the other forms of TextField.
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return StringField(position, text, true, maxLength, style);
        }

        public static string TextArea(Rect position, string text)
        {
            return StringField(position, text, true, -1, skin.textAreaStyle);
        }

        public static string TextArea(Rect position, string text, int maxLength)
        {
            return StringField(position, text, true, maxLength, skin.textAreaStyle);
        }

        public static string TextArea(Rect position, string text, GUIStyle style)
        {
            return StringField(position, text, true, -1, style);
        }

        // Edits a single line, unlike the other forms of TextArea.
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            return StringField(position, text, false, maxLength, style);
        }

        public static string TextArea(Rect position, GUIControlContent content, int maxLength, GUIStyle style)
        {
            GUIControlContent shown = GUIControlContent.Scratch(content.text, content.image);
            int id = GUIUtility.AllocateControlID(GUIFocusKind.Keyboard, position);
            DoTextField(position, id, shown, false, maxLength, style);
            return shown.text;
        }

        static string StringField(Rect position, string text, bool multiline, int maxLength, GUIStyle style)
        {
            GUIControlContent content = GUIControlContent.Scratch(text);
            int id = GUIUtility.AllocateControlID(GUIFocusKind.Keyboard, position);
            DoTextField(position, id, content, multiline, maxLength, style);
            return content.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, skin.textFieldStyle);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, skin.textFieldStyle);
        }

        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }

        // Answers the password passed in until the keyboard finishes, then what was typed.
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength,
                                           GUIStyle style)
        {
            GUIControlContent content = GUIControlContent.Scratch(MaskedText(password, maskChar));
            bool wasChanged = changed;
            changed = false;
            int id = GUIUtility.AllocateControlID(GUIFocusKind.Keyboard);
            DoTextField(position, id, content, false, maxLength, style, password, true, maskChar);
            string result = changed ? content.text : password;
            changed = changed || wasChanged;
            return result;
        }

        internal static void DoTextField(Rect position, int id, GUIControlContent content, bool multiline,
                                         int maxLength, GUIStyle style)
        {
            DoTextField(position, id, content, multiline, maxLength, style, null, false, '\0');
        }

        internal static void DoTextField(Rect position, int id, GUIControlContent content, bool multiline,
                                         int maxLength, GUIStyle style, string secureText)
        {
            DoTextField(position, id, content, multiline, maxLength, style, secureText, false, '\0');
        }

        static void DoTextField(Rect position, int id, GUIControlContent content, bool multiline, int maxLength,
                                GUIStyle style, string secureText, bool masked, char maskChar)
        {
            content.text = CutToLength(content.text, maxLength);
            GUIUtility.RequireInsideGUIPass();
            GUITextEditor editor = (GUITextEditor)GUIUtility.ObtainStateObject(typeof(GUITextEditor), id);
            editor.content.text = content.text;
            editor.TakeBackup();
            editor.position = position;
            editor.style = style;
            editor.multiLineMode = multiline;
            editor.controlID = id;
            editor.ClampIndices();

            Event evt = Event.current;
            switch (evt.TypeForControl(id))
            {
            case EventType.MouseDown:
                if (!RectContains(position, evt.mousePosition))
                    return;
                GUIUtility.hotControl = id;
                if (keyboardFieldID != -1 && keyboardFieldID != id)
                {
                    GUITextEditor previous =
                        (GUITextEditor)GUIUtility.ObtainStateObject(typeof(GUITextEditor), keyboardFieldID);
                    previous.screenKeyboard = null;
                }
                keyboardFieldID = id;
                if (GUIUtility.keyboardControl != id)
                    GUIUtility.keyboardControl = id;
                editor.screenKeyboard = TouchScreenKeyboard.Open(secureText ?? content.text,
                                                                 TouchScreenKeyboardType.Default, true, multiline,
                                                                 secureText != null);
                evt.MarkUsed();
                return;
            case EventType.Repaint:
                if (editor.screenKeyboard != null)
                {
                    content.text = CutToLength(editor.screenKeyboard.text ?? "", maxLength);
                    if (editor.screenKeyboard.done)
                    {
                        editor.screenKeyboard = null;
                        changed = true;
                    }
                }
                if (masked)
                {
                    s_MaskedContent.text = new string(maskChar, content.text.Length);
                    style.Draw(position, s_MaskedContent, id, false);
                }
                else
                {
                    style.Draw(position, content, id, false);
                }
                return;
            default:
                return;
            }
        }

        static string CutToLength(string text, int maxLength)
        {
            if (maxLength >= 0 && text.Length > maxLength)
                return text.Substring(0, maxLength);
            return text;
        }

        // What a password field shows: at repaints and presses the mask once per character.
        internal static string MaskedText(string password, char maskChar)
        {
            EventType type = Event.current.type;
            if (type == EventType.Repaint || type == EventType.MouseDown)
                return new string(maskChar, password.Length);
            return password;
        }
    }
}
