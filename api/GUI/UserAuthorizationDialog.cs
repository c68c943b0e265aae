using System;

namespace TovakEngine
{
    // The engine's own dialog that asks the player whether the game may use a protected device
    // capability; the user-authorization manager adds it while a request is pending.
    internal sealed class UserAuthorizationDialog : MonoBehaviour
    {
        const int kWidth = 385;
        const int kHeight = 155;
        const string kIconName = "WarningSign.psd";
        const string kTitle = "Permission needed";
        const string kMessage = "The game asks to use a capability of this device. Allow it?";
        const string kTooSmall = "Screen too small for the authorization dialog; access denied.";
        // The upper row's style, found by the box slot's key in the dialog's own skin.
        const string kRowStyleName = "box";

        Texture2D warningIcon;
        Rect windowRect;
        // Made at the first GUI event (the GUI needs a pass) and kept until the dialog goes.
        GUISkin m_Skin;
        bool m_SkinMade;

        void Start()
        {
            warningIcon = Resources.GetBuiltinResource(typeof(Texture2D), kIconName) as Texture2D;
            if (!Place(Screen.width, Screen.height, out windowRect))
            {
                Debug.LogObjectToString(kTooSmall);
                Application.ReplyToUserAuthorizationRequest(false, false);
            }
        }

        // The window centred on the screen, halves in integer division; false when the screen
        // cannot hold it.
        internal static bool Place(int width, int height, out Rect rect)
        {
            rect = new Rect(width / 2 - 192, height / 2 - 77, kWidth, kHeight);
            return width >= kWidth && height >= kHeight;
        }

        void OnGUI()
        {
            GUISkin remembered = GUI.skin;
            if (!m_SkinMade)
            {
                m_SkinMade = true;
                m_Skin = MakeSkin();
            }
            GUI.skin = m_Skin;
            windowRect = GUI.Window(0, windowRect, DoUserAuthorizationDialog, kTitle);
            GUI.skin = remembered;
        }

        void OnDestroy()
        {
            if (m_Skin != null)
                Object.Destroy(m_Skin);
            m_Skin = null;
        }

        static Texture2D Builtin(string name)
        {
            return Resources.GetBuiltinResource(typeof(Texture2D), name) as Texture2D;
        }

        static GUIStyleLook Look(Texture2D background, Color ink)
        {
            GUIStyleLook look = new GUIStyleLook();
            look.backgroundImage = background;
            look.inkColor = ink;
            return look;
        }

        static GUISkin MakeSkin()
        {
            GUISkin skin = ScriptableObject.CreateInstance("GUISkin") as GUISkin;
            if (skin == null)
                return null;
            Color grey = new Color(0.9f, 0.9f, 0.9f, 1.0f);

            GUIStyle box = skin.boxStyle;
            box.normalLook = Look(Builtin("GameSkin/box.png"), grey);
            box.padding = new GUIEdgeInsets(6, 6, 4, 4);
            box.sliceBorder = new GUIEdgeInsets(6, 6, 6, 6);
            box.margin = new GUIEdgeInsets(4, 4, 4, 4);

            GUIStyle button = skin.buttonStyle;
            button.normalLook = Look(Builtin("GameSkin/button.png"), grey);
            button.hoverLook = Look(Builtin("GameSkin/button hover.png"), Color.white);
            button.pressedLook = Look(Builtin("GameSkin/button active.png"), grey);
            button.sliceBorder = new GUIEdgeInsets(6, 6, 6, 6);
            button.padding = new GUIEdgeInsets(8, 8, 4, 4);
            button.margin = new GUIEdgeInsets(4, 4, 4, 4);

            GUIStyle label = skin.labelStyle;
            label.normalLook = Look(null, grey);
            label.padding = new GUIEdgeInsets(6, 6, 4, 4);
            label.margin = new GUIEdgeInsets(4, 4, 4, 4);
            label.textAnchor = (TextAnchor)0;
            // The message is longer than the window is wide.
            label.wrapWords = true;

            GUIStyle window = skin.windowStyle;
            window.normalLook = Look(Builtin("GameSkin/window.png"), Color.white);
            window.sliceBorder = new GUIEdgeInsets(8, 8, 18, 8);
            window.padding = new GUIEdgeInsets(8, 8, 20, 5);
            window.textAnchor = (TextAnchor)1;
            window.contentShift = new Vector2(0, -18);
            return skin;
        }

        void DoUserAuthorizationDialog(int windowID)
        {
            GUIAutoLayout.FlexibleSpace();
            GUI.backgroundColor = new Color(0.9f, 0.9f, 0.9f, 0.7f);
            GUIAutoLayout.BeginHorizontal(kRowStyleName);
            GUIAutoLayout.FlexibleSpace();
            GUIAutoLayout.BeginVertical();
            GUIAutoLayout.FlexibleSpace();
            GUIAutoLayout.Label(warningIcon);
            GUIAutoLayout.FlexibleSpace();
            GUIAutoLayout.EndVertical();
            GUIAutoLayout.FlexibleSpace();
            GUIAutoLayout.BeginVertical();
            GUIAutoLayout.FlexibleSpace();
            GUIAutoLayout.Label(kMessage);
            GUIAutoLayout.FlexibleSpace();
            GUIAutoLayout.EndVertical();
            GUIAutoLayout.FlexibleSpace();
            GUIAutoLayout.EndHorizontal();
            GUIAutoLayout.FlexibleSpace();
            GUI.backgroundColor = Color.white;
            GUIAutoLayout.BeginHorizontal();
            if (GUIAutoLayout.Button("Deny"))
                Application.ReplyToUserAuthorizationRequest(false, false);
            GUIAutoLayout.FlexibleSpace();
            if (GUIAutoLayout.Button("Always Allow"))
                Application.ReplyToUserAuthorizationRequest(true, true);
            GUIAutoLayout.Space(5);
            if (GUIAutoLayout.Button("Allow"))
                Application.ReplyToUserAuthorizationRequest(true, false);
            GUIAutoLayout.EndHorizontal();
            GUIAutoLayout.FlexibleSpace();
        }
    }
}
