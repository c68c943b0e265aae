namespace TovakEngine
{
    // Why an advertisement did not load; the native layer fills the fields.
    public sealed class ADError
    {
#pragma warning disable 0649
        int m_Code;
        string m_Description;
        string m_Reason;
#pragma warning restore 0649

        public int code { get { return m_Code; } }
        public string description { get { return m_Description; } }
        public string reason { get { return m_Reason; } }
    }
}
