namespace TovakEngine
{
    // Base of what a coroutine yields to say when it runs again. The scheduler recognises each
    // concrete class and reads its fields directly.
    public class YieldInstruction
    {
    }
}
