using System;

namespace TovakEngine
{
    // What a control shows: its text, image and tooltip.
    [Serializable]
    public class GUIControlContent
    {
        string m_Text;
        Texture m_Image;
        string m_Tooltip;

        // The content of parts that show nothing.
        internal static readonly GUIControlContent emptyContent = new GUIControlContent("");
        public static readonly GUIControlContent none = new GUIControlContent("");
        // Shared temporaries: callers overwrite only the fields they use.
        internal static readonly GUIControlContent scratchText = new GUIControlContent();
        internal static readonly GUIControlContent scratchImage = new GUIControlContent();
        internal static readonly GUIControlContent scratchTextAndImage = new GUIControlContent();

        public GUIControlContent()
        {
            m_Text = "";
            m_Tooltip = "";
        }

        public GUIControlContent(string text) : this()
        {
            m_Text = text;
        }

        public GUIControlContent(Texture image) : this()
        {
            m_Image = image;
        }

        public GUIControlContent(string text, Texture image) : this()
        {
            m_Text = text;
            m_Image = image;
        }

        public GUIControlContent(string text, string tooltip) : this()
        {
            m_Text = text;
            m_Tooltip = tooltip;
        }

        public GUIControlContent(Texture image, string tooltip) : this()
        {
            m_Image = image;
            m_Tooltip = tooltip;
        }

        public GUIControlContent(string text, Texture image, string tooltip) : this()
        {
            m_Text = text;
            m_Image = image;
            m_Tooltip = tooltip;
        }

        public GUIControlContent(GUIControlContent src) : this()
        {
            m_Text = src.m_Text;
            m_Image = src.m_Image;
            m_Tooltip = src.m_Tooltip;
        }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

        internal static GUIControlContent Scratch(string text)
        {
            scratchText.m_Text = text;
            return scratchText;
        }

        internal static GUIControlContent Scratch(Texture image)
        {
            scratchImage.m_Image = image;
            return scratchImage;
        }

        internal static GUIControlContent Scratch(string text, Texture image)
        {
            scratchTextAndImage.m_Text = text;
            scratchTextAndImage.m_Image = image;
            return scratchTextAndImage;
        }

        internal static GUIControlContent[] ScratchArray(string[] texts)
        {
            GUIControlContent[] contents = new GUIControlContent[texts.Length];
            for (int i = 0; i < texts.Length; ++i)
                contents[i] = new GUIControlContent(texts[i]);
            return contents;
        }

        internal static GUIControlContent[] ScratchArray(Texture[] images)
        {
            GUIControlContent[] contents = new GUIControlContent[images.Length];
            for (int i = 0; i < images.Length; ++i)
                contents[i] = new GUIControlContent(images[i]);
            return contents;
        }

        // The control-ID hint of the content: 0 without text.
        internal int HintHash()
        {
            if (string.IsNullOrEmpty(m_Text))
                return 0;
            return unchecked(m_Text.GetHashCode() * 37);
        }
    }
}
