namespace TovakEngine
{
    // A managed handle on a native record the engine tracks: it counts as null once the record
    // is gone.
    public class TrackedReference : NativeReference
    {
    }
}
