using System.Runtime.CompilerServices;

namespace TovakGameTests
{
    // The script test host's calls; they exist only in TovakScriptTestHost.
    public static class Host
    {
        // A touch in the input script's units (points, origin top left), delivered at the start
        // of the next frame; phase as TouchPhase (began, moved, stationary, ended, cancelled).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Touch(int finger, int phase, float x, float y);

        // A key going down or up at the start of the next frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Key(int code, bool down);

        // Values the random calls hand out before the seeded sequence: an int call on (min, max)
        // returns min + k, a float call min + f * (max - min).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueInt(int k);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueFloat(float f);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearQueue();

        // What Application.isEditor answers (false until set).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetEditor(bool editor);

        // What Application.platform answers (8, the device player, until set).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetPlatform(int platform);

        // The host's whole command line.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] Arguments();

        // What a host call found wrong since the last call (a queued value the call could not
        // take), or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string TakeFailure();

        // The loopback web server for the test: its base address ("http://127.0.0.1:PORT"), or ""
        // when it cannot start (a failure the runner reports).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StartServer();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopServer();

        // An answer for the path, one per request in order (the last repeats until another is
        // queued); declaredLength above
        // the body's length cuts the answer short (-1: the body's own); a held answer is sent only
        // after ReleaseAnswer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueAnswer(string path, int status, string body, int declaredLength, bool held);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleaseAnswer(string path);

        // An answer of bytes (a picture) for the path, sent whole.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueAnswerBytes(string path, int status, byte[] body, bool held);

        // The simulated device's reachability flags: 0 has no network, 2 reaches it directly.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetReachability(int flags);

        // The address last handed to the platform to open, "" for none; and forgetting it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LastOpenedURL();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearOpenedURL();

        // The requests so far: "METHOD TARGET", the headers one a line, an empty line, the body.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] Requests();

        // The payment service starts over with this script (the --store file's format); the
        // parse error, or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ConfigureStore(string script);

        // The store entries called since the last call, in order: "_InitStore", "_BuyItem ID",
        // "_CheckTransaction", "_ResultTranscation", "_CloseStore".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] StoreCalls();

        // Whether the native store object exists.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool StoreIsOpen();

        // The native banner's frame origin and hidden flag (1 hidden), or null without a banner.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] BannerState();

        // Ends the run after this frame: status 0 when failures is 0, else 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End(int failures);
    }
}
