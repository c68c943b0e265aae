namespace TovakEngine
{
    // One tree of a terrain, in the asset's 36-byte record layout: position normalised over the
    // terrain, scales, packed colours, the prototype index and the renderer's scratch distance.
    public struct TreeInstance
    {
        public Vector3 position;
        public float widthScale;
        public float heightScale;
        private Color32 m_Color;
        private Color32 m_LightmapColor;
        public int prototypeIndex;
        public float scratchDistance;

        public Color color
        {
            get { return m_Color; }
            set { m_Color = value; }
        }

        public Color lightmapColor
        {
            get { return m_LightmapColor; }
            set { m_LightmapColor = value; }
        }
    }
}
