// The message log of the campaign. Its saved lines come with the log.
public class MessageLog
{
    public void Save() { }
    public void Restore() { }
}
