namespace TovakEngine
{
    // Resumes the coroutine once this many seconds of game time have passed. The scheduler reads
    // the seconds as the object's first field; a negative value is kept as given.
    public sealed class WaitForSeconds : YieldInstruction
    {
#pragma warning disable 414
        float m_Seconds;
#pragma warning restore 414

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }
}
