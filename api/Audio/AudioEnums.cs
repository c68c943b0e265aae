namespace TovakEngine
{
    // Speaker layouts, numbered as the audio kit numbers them.
    public enum AudioSpeakerMode
    {
        Raw = 0,
        Mono = 1,
        Stereo = 2,
        Quad = 3,
        Surround = 4,
        Surround5Point1 = 5,
        Surround7Point1 = 6,
        // Stereo-compatible matrix-encoded surround.
        MatrixSurround = 7,
    }

    // Window functions of the spectrum analysis, in the audio kit's order.
    public enum FFTWindow
    {
        Rectangular = 0,
        Triangle = 1,
        Hamming = 2,
        Hanning = 3,
        Blackman = 4,
        BlackmanHarris = 5,
    }

    // When a listener or source hands its position and velocity to the audio kit.
    public enum AudioVelocityUpdateMode
    {
        // Resolved at the first update: Fixed under a rigid body, else Dynamic.
        Auto = 0,
        Fixed = 1,
        Dynamic = 2,
    }
}
