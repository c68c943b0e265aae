using System.Collections.Generic;
using TovakEngine;

// Sound and music volumes, quality tier and interface size.
public class SettingsPanel : MonoBehaviour
{
    public AuiButton applyButton;
    public AuiButton cancelButton;
    public Component soundKnob;
    public Component musicKnob;
    public List<AuiButton> qualityButtons = new List<AuiButton>();
    public List<AuiButton> sizeButtons = new List<AuiButton>();
    public List<SpriteView> qualityLabels = new List<SpriteView>();
    public List<SpriteView> sizeLabels = new List<SpriteView>();
    public bool largeInterface = true;
    public int soundVolume = 100;
    public int musicVolume = 100;
    public int qualityTier = 2;
    public int openLanguage = 1;

    // Holds the message lock while open; the working fields start from the device settings.
    public void Open()
    {
        AuiButton.messageLock = true;
        gameObject.SetActiveRecursively(true);
        largeInterface = DeviceProfile.largeScreen;
        soundVolume = DeviceProfile.soundVolume;
        musicVolume = DeviceProfile.musicVolume;
        qualityTier = DeviceProfile.qualityTier;
        openLanguage = DeviceProfile.language;
    }

    public void Close()
    {
        AuiButton.messageLock = false;
        gameObject.SetActiveRecursively(false);
    }
}
