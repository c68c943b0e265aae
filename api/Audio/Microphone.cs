using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Records from the device's microphones into clips. A name that matches no device means the
    // first one.
    public sealed class Microphone
    {
        public Microphone()
        {
        }

        public static extern string[] devices
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Null when recording could not start.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AudioClip Start(string deviceName, bool loop, int lengthSec, int frequency);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End(string deviceName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsRecording(string deviceName);

        // The write position in the recording clip, in samples.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetPosition(string deviceName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetDeviceCaps(string deviceName, out int minFreq, out int maxFreq);
    }
}
