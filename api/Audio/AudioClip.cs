using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Sound data: loaded from assets and downloads, recorded, or made and fed by scripts.
    public sealed class AudioClip : Object
    {
        // Fills the array with the next samples of a script-fed clip.
        public delegate void PCMReaderCallback(float[] data);
        // Told the new read position, in samples, when the clip's playback is moved.
        public delegate void PCMSetPositionCallback(int position);

        PCMReaderCallback m_PCMReaderCallback;
        PCMSetPositionCallback m_PCMSetPositionCallback;

        event PCMReaderCallback ReaderCallback
        {
            add { lock (this) m_PCMReaderCallback = (PCMReaderCallback)System.Delegate.Combine(m_PCMReaderCallback, value); }
            remove { lock (this) m_PCMReaderCallback = (PCMReaderCallback)System.Delegate.Remove(m_PCMReaderCallback, value); }
        }

        event PCMSetPositionCallback SetPositionCallback
        {
            add { lock (this) m_PCMSetPositionCallback = (PCMSetPositionCallback)System.Delegate.Combine(m_PCMSetPositionCallback, value); }
            remove { lock (this) m_PCMSetPositionCallback = (PCMSetPositionCallback)System.Delegate.Remove(m_PCMSetPositionCallback, value); }
        }

        // Seconds.
        public extern float length
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Sample frames.
        public extern int samples
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int channels
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int frequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern bool isReadyToPlay
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Copies the clip's samples from the offset into the array (interleaved).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetData(float[] data, int offsetSamples);

        // Writes the array's samples (interleaved) into the clip from the offset.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetData(float[] data, int offsetSamples);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AudioClip Construct_Internal();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init_Internal(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream);

        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream)
        {
            return Create(name, lengthSamples, channels, frequency, _3D, stream, null, null);
        }

        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream,
                                       PCMReaderCallback pcmreadercallback)
        {
            return Create(name, lengthSamples, channels, frequency, _3D, stream, pcmreadercallback, null);
        }

        // The callbacks go on before the clip's sound is made: making it looks them up.
        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream,
                                       PCMReaderCallback pcmreadercallback, PCMSetPositionCallback pcmsetpositioncallback)
        {
            AudioClip clip = Construct_Internal();
            if (pcmreadercallback != null)
                clip.ReaderCallback += pcmreadercallback;
            if (pcmsetpositioncallback != null)
                clip.SetPositionCallback += pcmsetpositioncallback;
            clip.Init_Internal(name, lengthSamples, channels, frequency, _3D, stream);
            return clip;
        }

        // Called by the audio system, possibly on one of its threads.
        void InvokePCMReaderCallback_Internal(float[] data)
        {
            if (m_PCMReaderCallback != null)
                m_PCMReaderCallback(data);
        }

        void InvokePCMSetPositionCallback_Internal(int position)
        {
            if (m_PCMSetPositionCallback != null)
                m_PCMSetPositionCallback(position);
        }
    }
}
