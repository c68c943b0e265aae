using System;

namespace TovakEngine
{
    // Text fields, text areas and password fields, edited through the on-screen keyboard.
    public static partial class GUI
    {
        // The control that opened the keyboard last; -1 when none did.
        internal static int keyboardFieldID;

        public static string TextField(Rect position, string text)
        {
            throw new NotImplementedException();
        }

        public static string TextField(Rect position, string text, int maxLength)
        {
            throw new NotImplementedException();
        }

        public static string TextField(Rect position, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(Rect position, string text)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(Rect position, string text, int maxLength)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(Rect position, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(Rect position, GUIControlContent content, int maxLength, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            throw new NotImplementedException();
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            throw new NotImplementedException();
        }

        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength,
                                           GUIStyle style)
        {
            throw new NotImplementedException();
        }

        internal static void DoTextField(Rect position, int id, GUIControlContent content, bool multiline,
                                         int maxLength, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        internal static void DoTextField(Rect position, int id, GUIControlContent content, bool multiline,
                                         int maxLength, GUIStyle style, string secureText)
        {
            throw new NotImplementedException();
        }

        internal static string MaskedText(string password, char maskChar)
        {
            throw new NotImplementedException();
        }
    }
}
