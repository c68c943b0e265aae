namespace TovakEngine
{
    // The address of a network view: the same three words, in the same order, as the native ID,
    // so the engine reads and writes the value in place (12 bytes).
    public struct NetworkViewID
    {
#pragma warning disable 169, 649
        int m_LevelPrefix;
        int m_ID;
        int m_Type;
#pragma warning restore 169, 649
    }
}
