using System.Collections.Generic;
using TovakEngine;

namespace TovakDataBuilder
{
    // Fills the built-in GUI skin through the engine's own managed classes, so the stored fields
    // are exactly what they declare. The data builder hands over the background textures by
    // their file names, then asks for the skin to be filled.
    public static class SkinBuilder
    {
        static readonly Dictionary<string, Texture2D> s_Textures = new Dictionary<string, Texture2D>();
        static readonly Color kInk = new Color(0.9f, 0.9f, 0.9f, 1);

        public static void AddTexture(string fileName, Texture2D texture)
        {
            s_Textures[fileName] = texture;
        }

        static Texture2D Image(string fileName)
        {
            Texture2D texture;
            return s_Textures.TryGetValue(fileName, out texture) ? texture : null;
        }

        static GUIStyle Panel(float padding, Color ink)
        {
            GUIStyle style = new GUIStyle();
            style.padding = new GUIEdgeInsets((int)padding, (int)padding, (int)padding, (int)padding);
            style.margin = new GUIEdgeInsets(4, 4, 4, 4);
            style.sliceBorder = new GUIEdgeInsets(6, 6, 6, 6);
            foreach (GUIStyleLook look in Looks(style))
                look.inkColor = ink;
            return style;
        }

        static GUIStyleLook[] Looks(GUIStyle style)
        {
            return new GUIStyleLook[] { style.normalLook, style.hoverLook, style.pressedLook, style.focusedLook,
                                        style.normalOnLook, style.hoverOnLook, style.pressedOnLook,
                                        style.focusedOnLook };
        }

        static GUIStyle Field()
        {
            GUIStyle field = Panel(4, kInk);
            field.normalLook.backgroundImage = Image("textfield.png");
            field.hoverLook.backgroundImage = Image("textfield hover.png");
            field.focusedLook.backgroundImage = Image("textfield on.png");
            return field;
        }

        // A thumb of fixed thickness across its trough (and along it, for a slider).
        static GUIStyle Thumb(string normal, string hover, string pressed, bool fixedWidth, bool fixedHeight)
        {
            GUIStyle thumb = new GUIStyle();
            thumb.sliceBorder = new GUIEdgeInsets(6, 6, 6, 6);
            thumb.normalLook.backgroundImage = Image(normal);
            thumb.hoverLook.backgroundImage = Image(hover);
            thumb.pressedLook.backgroundImage = Image(pressed);
            if (fixedWidth)
                thumb.forcedWidth = 12;
            if (fixedHeight)
                thumb.forcedHeight = 12;
            return thumb;
        }

        static GUIStyle Trough(string image, bool vertical, float thickness)
        {
            GUIStyle trough = new GUIStyle();
            trough.margin = new GUIEdgeInsets(4, 4, 4, 4);
            trough.sliceBorder = new GUIEdgeInsets(6, 6, 6, 6);
            trough.normalLook.backgroundImage = Image(image);
            if (vertical)
            {
                trough.forcedWidth = thickness;
                trough.expandWidth = false;
                trough.expandHeight = true;
            }
            else
            {
                trough.forcedHeight = thickness;
            }
            return trough;
        }

        public static void Fill(GUISkin skin)
        {
            skin.skinFont = null;

            GUIStyle box = Panel(4, kInk);
            box.normalLook.backgroundImage = Image("box.png");
            skin.boxStyle = box;

            GUIStyle button = Panel(4, kInk);
            button.textAnchor = TextAnchor.MiddleCenter;
            button.normalLook.backgroundImage = Image("button.png");
            button.hoverLook.backgroundImage = Image("button hover.png");
            button.pressedLook.backgroundImage = Image("button active.png");
            button.normalOnLook.backgroundImage = Image("button on.png");
            button.hoverOnLook.backgroundImage = Image("button on hover.png");
            skin.buttonStyle = button;

            GUIStyle toggle = Panel(4, kInk);
            toggle.normalLook.backgroundImage = Image("toggle.png");
            toggle.hoverLook.backgroundImage = Image("toggle hover.png");
            toggle.pressedLook.backgroundImage = Image("toggle active.png");
            toggle.normalOnLook.backgroundImage = Image("toggle on.png");
            toggle.hoverOnLook.backgroundImage = Image("toggle on hover.png");
            toggle.pressedOnLook.backgroundImage = Image("toggle on active.png");
            skin.toggleStyle = toggle;

            GUIStyle label = Panel(2, kInk);
            label.sliceBorder = new GUIEdgeInsets(0, 0, 0, 0);
            label.wrapWords = true;
            skin.labelStyle = label;

            skin.textFieldStyle = Field();
            GUIStyle area = Field();
            area.wrapWords = true;
            skin.textAreaStyle = area;

            GUIStyle window = Panel(4, kInk);
            window.normalLook.backgroundImage = Image("window.png");
            window.normalOnLook.backgroundImage = Image("window on.png");
            window.textAnchor = TextAnchor.UpperCenter;
            // Laid-out content starts below the title bar; the title keeps its place 4 below
            // the top edge.
            window.padding = new GUIEdgeInsets(4, 4, 20, 4);
            window.contentShift = new Vector2(0, -16);
            skin.windowStyle = window;

            skin.horizontalSliderStyle = Trough("horizontalslider.png", false, 12);
            skin.horizontalSliderThumbStyle = Thumb("slider thumb.png", "slidert humb hover.png",
                                                    "slider thumb active.png", true, true);
            skin.verticalSliderStyle = Trough("verticalslider.png", true, 12);
            skin.verticalSliderThumbStyle = Thumb("slider thumb.png", "slidert humb hover.png",
                                                  "slider thumb active.png", true, true);

            skin.horizontalScrollbarStyle = Trough("horizontal scrollbar.png", false, 15);
            skin.horizontalScrollbarThumbStyle = Thumb("horizontal scrollbar thumb.png",
                                                       "horizontal scrollbar thumb.png",
                                                       "horizontal scrollbar thumb.png", false, true);
            skin.verticalScrollbarStyle = Trough("vertical scrollbar.png", true, 15);
            skin.verticalScrollbarThumbStyle = Thumb("vertical scrollbar thumb.png", "vertical scrollbar thumb.png",
                                                     "vertical scrollbar thumb.png", true, false);
            // No step buttons: empty styles measure nothing and draw nothing.
            skin.horizontalScrollbarLeftButtonStyle = new GUIStyle();
            skin.horizontalScrollbarRightButtonStyle = new GUIStyle();
            skin.verticalScrollbarUpButtonStyle = new GUIStyle();
            skin.verticalScrollbarDownButtonStyle = new GUIStyle();
            skin.scrollViewStyle = new GUIStyle();

            // Toolbar segments: copies of the button, found by name.
            string[] segments = { "buttonleft", "buttonmid", "buttonright" };
            GUIStyle[] custom = new GUIStyle[segments.Length];
            for (int i = 0; i < segments.Length; ++i)
            {
                custom[i] = new GUIStyle(skin.buttonStyle);
                custom[i].name = segments[i];
            }
            skin.customStyles = custom;
        }
    }
}
