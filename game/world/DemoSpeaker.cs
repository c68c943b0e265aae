using TovakEngine;

// The speaker's script: it reports its beep clip and the output rate, and a few seconds in
// doubles the beep's pitch, so the recording's beeps turn shorter and higher from then on.
public class DemoSpeaker : MonoBehaviour
{
    const int PitchUpdate = 180;

    int m_Updates;

    void Start()
    {
        AudioClip clip = audio.clip;
        Debug.LogObjectToString("DemoSpeaker: clip " + clip.name + ", " + clip.length + " s at " + clip.frequency +
                                " Hz, output " + AudioSettings.outputSampleRate + " Hz");
    }

    void Update()
    {
        if (++m_Updates != PitchUpdate)
            return;
        audio.pitch = 2;
        Debug.LogObjectToString("DemoSpeaker: pitch " + audio.pitch);
    }
}
