namespace TovakEngine
{
    // The kind of a log entry, as the engine reports it to a log handler.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4
    }
}
