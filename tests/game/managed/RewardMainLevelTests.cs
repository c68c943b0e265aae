using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The reward draw on the game bundle's main level (built with the game tests) in campaign mode:
// opened by the clock, drawn by a tap on the chest, closed by OK into the guide of a new player.
public static class RewardMainLevelTests
{
    static IEnumerator LoadMainLevel(int mode)
    {
        GameBootstrap.battleMode = mode;
        Application.LoadLevelAsyncByName(GameLiterals.MainLevel);
        int frames = 0;
        while ((Application.loadedLevelName != GameLiterals.MainLevel || Application.isLoadingLevel) && frames < 200)
        {
            ++frames;
            yield return null;
        }
        Check.Equal(GameLiterals.MainLevel, Application.loadedLevelName, "the main level");
        yield return SpriteFixtures.Frames(10);
    }

    // A grid of the drawn frame's pixels.
    static Color[] Grab()
    {
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        var samples = new List<Color>();
        for (int y = 8; y < h; y += h / 24)
            for (int x = 8; x < w; x += w / 32)
                samples.Add(shot.GetPixel(x, y));
        return samples.ToArray();
    }

    static bool Differ(Color a, Color b)
    {
        return Mathf.Abs(a.r - b.r) + Mathf.Abs(a.g - b.g) + Mathf.Abs(a.b - b.b) > 0.06f;
    }

    static void Drawn(Color[] frame, Color[] other, string what)
    {
        bool oneColour = true, same = true;
        for (int i = 0; i < frame.Length; ++i)
        {
            oneColour &= !Differ(frame[i], frame[0]);
            same &= !Differ(frame[i], other[i]);
        }
        Check.That(!oneColour && !same, what + ": not one colour and not the town's frame");
    }

    [GameTest]
    public static IEnumerator TheClockOpensTheDrawATapDrawsAndOkLeadsANewPlayerIntoTheGuide()
    {
        GameBootstrap.EnsureStarted();
        DeviceProfile.musicVolume = 100;
        // The town (the first territory the player's, so no opening battle) of a player new
        // enough for the guide, which the scene loads closed.
        GameData.Troops.troops[0].kind = 0;
        GameData.Home.homeFlag = true;
        GameData.SaveAll();
        yield return LoadMainLevel(0);
        GameObject field = GameObject.Find(GameLiterals.BattlefieldName);
        var scene = field != null ? (CampaignScene)field.GetComponent(typeof(CampaignScene)) : null;
        Check.That(scene != null && scene.enabled && scene.rewardPopup != null, "the campaign controller and its draw");
        RewardPopup popup = scene.rewardPopup;
        Check.That(scene.firstRunGuide != null && !scene.firstRunGuide.gameObject.active && !scene.guideRunning,
                   "the guide loaded closed");
        yield return new WaitForEndOfFrame();
        Color[] town = Grab();

        GameData.Texts.reviewDue = true;
        yield return WidgetTestsWait(() => popup.gameObject.active, 0.3f, "the draw at the next clock step");
        Check.That(GameData.Calendar.paused, "the clock paused");
        // The bundle may not ship the music clips yet: a source without one cannot play.
        Check.That(Mathf.Abs(scene.rewardMusic.volume - 0.991f) < 0.0005f && DeviceProfile.musicSource == scene.rewardMusic,
                   "the reward music at 0.991: " + scene.rewardMusic.volume);
        Check.That(scene.rewardMusic.clip == null || scene.rewardMusic.isPlaying, "the reward music plays");
        Check.That(!scene.mapMusic.isPlaying, "the map music pauses");
        Check.That(!popup.okButton.IsShown(), "OK waits");

        SpriteFixtures.Touch(0, 0, 0f, 0f);
        yield return null;
        float touched = Time.time;
        SpriteFixtures.Touch(0, 3, 0f, 0f);
        Check.That(popup.drawRunning, "a tap at (0, 0) opens the chest");
        yield return new WaitForSeconds(1.8f);
        yield return new WaitForEndOfFrame();
        Drawn(Grab(), town, "the dealt cards");
        yield return WidgetTestsWait(() => popup.okButton.IsShown(), 1.5f, "OK");
        float took = Time.time - touched;
        Check.That(took >= 2.72f && took < 3.1f, "OK 2.72 s after the tap and the frames' rounding: " + took);
        string[] results = { UIText.RewardResult0, UIText.RewardResult1, UIText.RewardResult2, UIText.RewardResult3 };
        Check.Equal(results[GameData.Texts.entryIndex], popup.promptText.text, "the drawn tier's result");
        yield return SpriteFixtures.Frames(2);
        yield return new WaitForEndOfFrame();
        Color[] result = Grab();
        Drawn(result, town, "the result");
        // The gap between the middle cards shows the reward picture as the gap left of them does:
        // nothing drawn over the picture between the cards.
        Texture2D shot = FrameShots.Take("reward-result");
        int differ = 0;
        for (int y = FrameShots.PixelY(-55f); y < FrameShots.PixelY(115f); ++y)
            for (int dx = FrameShots.PixelX(-12f); dx < FrameShots.PixelX(12f); ++dx)
                if (Differ(shot.GetPixel(dx, y), shot.GetPixel(dx - FrameShots.PixelX(180f) + FrameShots.PixelX(0f), y)))
                    ++differ;
        Object.Destroy(shot);
        Check.That(differ < FrameShots.Scaled(20), "RewardPopup: the gap between the middle cards is the picture's, as the left gap is (" +
                                                       differ + " pixels differ)");
        System.Console.WriteLine("reward: tier " + GameData.Texts.entryIndex + " after " + took.ToString("0.00") + " s");

        bool map = scene.worldMap != null && scene.worldMap.gameObject.active;
        AudioSource view = map ? scene.mapMusic : scene.townMusic;
        popup.OnOkButton(popup.okButton);
        Check.That(!popup.gameObject.active && !GameData.Calendar.paused, "closed, the clock running");
        Check.That(DeviceProfile.musicSource == view && !scene.rewardMusic.isPlaying, "the view's music again, map " + map);
        Check.That(view.clip == null || view.isPlaying, "the view's music plays");
        Check.That(scene.guideRunning && scene.firstRunGuide.gameObject.active && scene.firstRunGuide.currentPage == 0,
                   "the guide's first page for a new player");
        yield return SpriteFixtures.Frames(2);
        yield return new WaitForEndOfFrame();
        Drawn(Grab(), town, "the guide");
    }

    static IEnumerator WidgetTestsWait(System.Func<bool> done, float seconds, string what)
    {
        return WidgetFixtures.Until(done, seconds, what);
    }
}
