namespace TovakEngine
{
    // Priority of the background loading thread; the preload manager takes it as it is.
    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4
    }
}
