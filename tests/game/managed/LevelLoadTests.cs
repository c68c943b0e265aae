using System.Collections;
using TovakEngine;

// A loading screen across a real load of the test level: it outlives the level it was shown in,
// notices the end of the load and goes with the banner half a second later. The level's own
// runner, loaded again, stands down for the one already running.
public static class LevelLoadTests
{
    [GameTest]
    public static IEnumerator TheLoadingScreenOutlivesTheLoadAndGoesHalfASecondAfterIt()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        TipLists.ReadTable("0\tfirst tip\n");
        var leftBehind = new GameObject("Left Behind");
        string level = Application.loadedLevelName;
        LoadingScreen screen = SceneServiceTests.MakeLoadingScreen("Loading");
        DeviceProfile.largeScreen = false;
        screen.Show(0);
        Check.Equal("first tip", screen.tipText.text, "kind 0 draws from the first list");
        Application.LoadLevelAsyncByName(level);
        int frames = 0;
        while (Application.isLoadingLevel && frames < 300)
        {
            Check.That(!screen.levelLoaded, "not loaded while the level loads");
            ++frames;
            yield return null;
        }
        Check.That(frames > 0 && !Application.isLoadingLevel, "the load takes frames and ends");
        Check.That(leftBehind == null, "the old level's objects went with it");
        Check.Equal(level, Application.loadedLevelName, "the level is loaded again");
        Check.That(screen != null && LoadingScreen.current == screen.gameObject, "the screen outlives the load");
        // Frames of 1/30 s: 0.4 s after the load it stays, 0.6 s after it is gone.
        yield return SpriteFixtures.Frames(12);
        Check.That(screen != null && screen.levelLoaded, "still shown 0.4 s after the load, which it saw end");
        yield return SpriteFixtures.Frames(6);
        Check.That(screen == null && LoadingScreen.current == null, "gone 0.6 s after the load");
        DeviceProfile.largeScreen = true;
    }
}
