namespace TovakEngine
{
    // A camera of the device as the platform lists it.
    public struct WebCamDevice
    {
        const int kFrontFacingFlag = 1;

        internal string m_Name;
        internal int m_Flags;

        public string deviceName
        {
            get { return m_Name; }
        }

        public bool isFrontCamera
        {
            get { return (m_Flags & kFrontFacingFlag) != 0; }
        }

        public string name
        {
            get { return m_Name; }
        }

        public bool frontFacing
        {
            get { return (m_Flags & kFrontFacingFlag) != 0; }
        }
    }
}
