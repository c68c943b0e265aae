namespace TovakEngine
{
    // A screen mode; the fourth word is the screen manager's and stays hidden.
    public struct Resolution
    {
        int m_Width;
        int m_Height;
        int m_RefreshRate;
        // Written by the screen manager only.
#pragma warning disable 0169
        int m_Reserved;
#pragma warning restore 0169

        public int width
        {
            get { return m_Width; }
            set { m_Width = value; }
        }

        public int height
        {
            get { return m_Height; }
            set { m_Height = value; }
        }

        public int refreshRate
        {
            get { return m_RefreshRate; }
            set { m_RefreshRate = value; }
        }
    }
}
