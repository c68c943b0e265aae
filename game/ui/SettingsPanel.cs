using System.Collections;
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

    // The slider's world geometry: its left end and width in x, and the two rows in y (bounds
    // inclusive).
    public const float SliderLeft = -240f;
    public const float SliderWidth = 236f;
    public const float SoundRowBottom = 86f;
    public const float SoundRowTop = 150f;
    public const float MusicRowBottom = 7f;
    public const float MusicRowTop = 71f;

    void Start()
    {
        Initialise();
    }

    public void Initialise()
    {
        GameObject holder = GameObject.Find(GameLiterals.UiCameraName);
        Camera view = holder != null ? holder.camera : null;
        if (view != null)
            AuiButton.SetCameraRecursive(transform, view);
        if (applyButton != null)
            applyButton.onClick = OnApplyButton;
        if (cancelButton != null)
            cancelButton.onClick = OnCancelButton;
        foreach (AuiButton button in qualityButtons)
            if (button != null)
                button.onClick = OnQualityButton;
        foreach (AuiButton button in sizeButtons)
            if (button != null)
                button.onClick = OnSizeButton;
        Render();
        StartCoroutine(GameLiterals.SettingsRefreshRoutine);
        SceneBase.RefreshTextFonts(transform);
    }

    IEnumerator RefreshRoutine()
    {
        yield return null;
        Render();
    }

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
        Render();
    }

    public void Close()
    {
        AuiButton.messageLock = false;
        gameObject.SetActiveRecursively(false);
    }

    public static float KnobX(int volume)
    {
        return SliderLeft + volume / 100f * SliderWidth;
    }

    static void PlaceKnob(Component knob, int volume)
    {
        if (knob == null)
            return;
        Vector3 p = knob.transform.position;
        knob.transform.position = new Vector3(KnobX(volume), p.y, p.z);
    }

    static void ShowStates<T>(List<T> views, int selected) where T : SpriteView
    {
        for (int k = 0; k < views.Count; ++k)
            if (views[k] != null)
                views[k].Refresh(k == selected ? 1 : 0);
    }

    public void Render()
    {
        PlaceKnob(soundKnob, soundVolume);
        PlaceKnob(musicKnob, musicVolume);
        ShowStates(qualityButtons, qualityTier);
        ShowStates(qualityLabels, qualityTier);
        int size = largeInterface ? 1 : 0;
        ShowStates(sizeButtons, size);
        ShowStates(sizeLabels, size);
    }

    // The volume a slider point stands for: 0 below 5, 100 above 95.
    public static int SliderValue(float x)
    {
        int value = (int)((x - SliderLeft) / SliderWidth * 100f);
        if (value < 5)
            return 0;
        if (value > 95)
            return 100;
        return value;
    }

    public static void ApplyMusicVolume()
    {
        AudioSource source = DeviceProfile.musicSource;
        // A destroyed source compares equal to none.
        if (source == null)
        {
            DeviceProfile.musicSource = null;
            return;
        }
        source.volume = DeviceProfile.musicVolume / 100f;
    }

    void Update()
    {
        Tick();
    }

    public void Tick()
    {
        if (!Input.GetMouseButton(0) || applyButton == null || applyButton.camera == null)
            return;
        Vector3 point = applyButton.camera.ScreenToWorldPoint(Input.mousePosition);
        Drag(point.x, point.y);
    }

    // A held point on the panel: in the slider area it sets the sound or the music volume.
    public void Drag(float x, float y)
    {
        if (x < SliderLeft || x > SliderLeft + SliderWidth)
            return;
        int value = SliderValue(x);
        if (y >= SoundRowBottom && y <= SoundRowTop)
            soundVolume = DeviceProfile.soundVolume = value;
        else if (y >= MusicRowBottom && y <= MusicRowTop)
            musicVolume = DeviceProfile.musicVolume = value;
        else
            return;
        Render();
        ApplyMusicVolume();
    }

    public void OnQualityButton(AuiButton button)
    {
        qualityTier = button.tag;
        Render();
    }

    public void OnSizeButton(AuiButton button)
    {
        largeInterface = button.tag == 1;
        Render();
    }

    public void OnApplyButton(AuiButton button)
    {
        bool changed = DeviceProfile.language != openLanguage;
        DeviceProfile.largeScreen = largeInterface;
        DeviceProfile.soundVolume = soundVolume;
        DeviceProfile.musicVolume = musicVolume;
        DeviceProfile.qualityTier = qualityTier;
        DeviceProfile.language = openLanguage;
        ApplyMusicVolume();
        DeviceProfile.Save();
        Close();
        if (changed)
            GameBootstrap.LoadLanguageTables();
        SceneBase.ShowMessage(UIText.SettingsSaved, 0);
    }

    // Dragged volumes stay in the device settings, unsaved; the rest of the working copy is dropped.
    public void OnCancelButton(AuiButton button)
    {
        Close();
    }
}
