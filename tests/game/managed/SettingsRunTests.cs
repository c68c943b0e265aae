using System.Collections;
using TovakEngine;
using TovakGameTests;

// The title's settings panel on the game bundle (built with the game tests): opened by its
// button, the music slider dragged to half, OK saving the device settings with a message. The
// ctest case reads the preferences file the run leaves.
public static class SettingsRunTests
{
    [GameTest]
    public static IEnumerator TheMusicSliderDraggedToHalfIsHeardAndOkSavesIt()
    {
        yield return GameRunFixtures.UntilLoaded(GameLiterals.TitleLevel);
        yield return GameRunFixtures.Probe(new System.Collections.Generic.List<int>(), new System.Collections.Generic.List<string>());
        var title = (TitleScene)Object.FindObjectOfType(typeof(TitleScene));
        // The menu shows after the splash and its fade.
        yield return SpriteFixtures.Frames(60);
        AudioSource music = DeviceProfile.musicSource;
        Check.That(music != null && music.gameObject == title.gameObject && music.isPlaying, "the title music plays");
        Check.Equal(DeviceProfile.musicVolume / 100f, music.volume, "at the music volume");
        Check.That(music.volume > 0.5f, "above half before the drag");

        SettingsPanel panel = title.settingsPanel;
        yield return GameRunFixtures.Press(title.button2);
        Check.That(panel.gameObject.active && AuiButton.messageLock, "the settings button opens the panel");

        // A drag from the music knob to x = -122 on the music row.
        Vector3 knob = panel.musicKnob.transform.position;
        Check.That(knob.y >= SettingsPanel.MusicRowBottom && knob.y <= SettingsPanel.MusicRowTop, "the knob on the music row");
        SpriteFixtures.Touch(0, 0, knob.x, knob.y);
        yield return null;
        SpriteFixtures.Touch(0, 1, -180f, knob.y);
        yield return null;
        SpriteFixtures.Touch(0, 1, -122f, knob.y);
        yield return null;
        Check.That(Mathf.Abs(music.volume - 0.5f) < 1e-4f, "the title music at 0.5 while dragging: " + music.volume);
        Check.Equal(50, DeviceProfile.musicVolume, "the device's music volume");
        Check.Equal(-122f, panel.musicKnob.transform.position.x, "the knob follows");
        SpriteFixtures.Touch(0, 3, -122f, knob.y);
        yield return null;

        yield return GameRunFixtures.Press(panel.applyButton);
        Check.That(!panel.gameObject.active, "OK closes the panel");
        int[] saved = { DeviceProfile.largeScreen ? 1 : 0, DeviceProfile.soundVolume, 50, DeviceProfile.qualityTier,
                        DeviceProfile.language, DeviceProfile.lastSlot, DeviceProfile.infoPageOpen ? 1 : 0 };
        for (int i = 0; i < saved.Length; ++i)
            Check.Equal(saved[i], PlayerPrefs.GetInt(GameLiterals.DeviceKeys[i], -1), GameLiterals.DeviceKeys[i] + " saved");
        MessageView box = SceneBase.CurrentMessageView();
        yield return null;
        Check.That(box != null && box.isOpen && box.text.text == UIText.SettingsSaved, "the saved message shows");
        Check.Equal(0.5f, music.volume, "the music stays at half");
    }
}
