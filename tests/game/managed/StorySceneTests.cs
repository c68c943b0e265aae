using System.Collections;
using TovakEngine;

// The story scene's pages, buttons and tap over objects made here; the finish loads the main
// level, so it runs last.
public static class StorySceneTests
{
    static GameObject Child(string name, Transform parent)
    {
        var child = new GameObject(name);
        child.transform.parent = parent;
        return child;
    }

    static StoryScene Story(bool full)
    {
        StoryScene.fullStory = full;
        var root = new GameObject("Story");
        root.active = false;
        var story = (StoryScene)root.AddComponent(typeof(StoryScene));
        story.page1 = Child("Page 1", root.transform);
        story.page2 = Child("Page 2", root.transform);
        story.page3 = Child("Page 3", root.transform);
        story.page4 = Child("Page 4", root.transform);
        story.textBox1 = Child("Text Box 1", story.page1.transform);
        story.textBox2 = Child("Text Box 2", story.page3.transform);
        story.button1 = SpriteFixtures.Button("Button 1", 300f, -200f, 80f, 40f);
        story.button2 = SpriteFixtures.Button("Button 2", 300f, -260f, 80f, 40f);
        var tap = Child("Tap Animation", story.page3.transform);
        story.tapAnimation = (SpriteAnimator)tap.AddComponent(typeof(SpriteAnimator));
        story.tapAnimation.materials = SpriteFixtures.States(16f, 16f, Color.white, Color.red, Color.green);
        var sprite = Child("Tap Sprite", story.page3.transform);
        story.tapSprite = (SpriteView)sprite.AddComponent(typeof(SpriteView));
        story.tapSprite.materials = SpriteFixtures.States(16f, 16f, Color.white);
        root.active = true;
        return story;
    }

    static string Pages(StoryScene story)
    {
        return (story.page1.active ? "1" : "") + (story.page2.active ? "2" : "") + (story.page3.active ? "3" : "") +
               (story.page4.active ? "4" : "");
    }

    static void Remove(StoryScene story)
    {
        Object.DestroyImmediate(story.button1.gameObject);
        Object.DestroyImmediate(story.button2.gameObject);
        Object.DestroyImmediate(story.gameObject);
    }

    [GameTest]
    public static IEnumerator TheFullStoryWalksItsPagesAndTheShortOneStaysOnThree()
    {
        StoryScene story = Story(true);
        yield return null;
        Check.Equal("1", Pages(story), "the full story starts on page 1");
        Check.That(story.button1.onClick != null && story.button2.onClick != null, "both buttons wired");
        Check.That(DeviceProfile.musicSource != null && DeviceProfile.musicSource.loop, "the title music loops");
        Check.Equal(-128f, story.textBox1.transform.localPosition.y, "text box 1 waits below");
        story.button1.onClick(story.button1);
        Check.Equal("2", Pages(story), "button 1: page 2");
        story.button2.onClick(story.button2);
        Check.Equal("3", Pages(story), "button 2: page 3");
        Check.That(story.tapAnimation.IsShown() && story.tapAnimation.loop && !story.tapSprite.IsShown(),
                   "the tap animation loops, the sprite hides");
        Remove(story);

        story = Story(false);
        yield return null;
        Check.Equal("3", Pages(story), "the short story starts on page 3");
        story.button1.onClick(story.button1);
        story.button2.onClick(story.button2);
        Check.Equal("3", Pages(story), "its buttons change no page");
        yield return new WaitForSeconds(0.6f);
        Check.That(story.textBox2.transform.localPosition.y > -128f && story.textBox2.transform.localPosition.y < 0f,
                   "text box 2 slides up after 0.5 s");
        yield return new WaitForSeconds(1f);
        Check.Equal(0f, story.textBox2.transform.localPosition.y, "and stops at 0");
        Remove(story);
    }

    [GameTest]
    public static IEnumerator ATapOnPageThreeEndsTheStoryOnce()
    {
        // point -> inside the target
        float[][] points = { new[] { 70f, 38f, 1f }, new[] { -75f, -140f, 1f }, new[] { 71f, 0f, 0f }, new[] { 0f, 39f, 0f } };
        foreach (float[] p in points)
            Check.Equal(p[2] > 0f, StoryScene.InTapTarget(p[0], p[1]), "(" + p[0] + ", " + p[1] + ")");

        GameBootstrap.EnsureStarted();
        StoryScene story = Story(false);
        yield return null;
        GameData.Calendar.day = 7;
        string saved = PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot), "");
        story.Tap(71f, 0f);
        Check.That(!story.tapped, "outside the target nothing happens");
        var sounds = new System.Collections.Generic.List<int>();
        SoundPlayer.probeHook = sounds.Add;
        story.Tap(0f, 0f);
        Check.That(story.tapped && story.tapSprite.IsShown(), "tapped: the sprite shows");
        story.Tap(0f, 0f);
        yield return new WaitForSeconds(0.9f);
        Check.Equal("3", Pages(story), "still page 3 just before a second");
        yield return new WaitForSeconds(0.2f);
        Check.Equal("4", Pages(story), "page 4 a second after the tap");
        SoundPlayer.probeHook = null;
        Check.That(sounds.Count == 1 && sounds[0] == 42, "sound 42 once: a second tap does nothing");
        Check.Equal(7, GameData.Calendar.day, "the campaign stands until the end");
        yield return new WaitForSeconds(2f);
        Check.Equal(0, GameData.Calendar.day, "the campaign is reset");
        Check.Equal(saved, PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot), ""), "and not saved");
        Check.Equal(0, GameBootstrap.battleMode, "the town view");
        for (int frames = 0; frames < 120 && Application.loadedLevelName != GameLiterals.MainLevel; ++frames)
            yield return null;
        Check.Equal(GameLiterals.MainLevel, Application.loadedLevelName, "the main level loads");
    }
}
