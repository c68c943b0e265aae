using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The full story on the game bundle (built with the game tests), walked as a player walks it:
// the two buttons through pages 1 to 3, a tap on the target, page 4 a second later and, two
// seconds after that, the main level of a new campaign.
public static class StoryRunTests
{
    [GameTest]
    public static IEnumerator TheFullStoryWalksToPageFourAndANewCampaign()
    {
        yield return GameRunFixtures.UntilLoaded(GameLiterals.TitleLevel);
        var sounds = new List<int>();
        var loads = new List<string>();
        yield return GameRunFixtures.Probe(sounds, loads);
        StoryScene.fullStory = true;
        GameBootstrap.EnsureStarted();
        TroopTable played = GameData.Troops;
        played.troops[0].kind = 0;
        Application.LoadLevelByName(GameLiterals.StoryLevel);
        yield return GameRunFixtures.UntilLoaded(GameLiterals.StoryLevel);
        var story = (StoryScene)Object.FindObjectOfType(typeof(StoryScene));
        Check.That(story.page1.active && !story.page2.active && !story.page3.active && !story.page4.active, "page 1");
        Check.Equal(UIText.StoryText1, story.text1.text, "the full story's first text");

        yield return GameRunFixtures.Press(story.button1);
        Check.That(!story.page1.active && story.page2.active, "button 1: page 2");
        yield return GameRunFixtures.Press(story.button2);
        Check.That(!story.page2.active && story.page3.active, "button 2: page 3");
        Check.That(story.tapAnimation.IsShown() && !story.tapSprite.IsShown(), "the tap animation, not the tap sprite");

        SpriteFixtures.Touch(0, 0, 0f, 0f);
        yield return null;
        float tapped = Time.time;
        SpriteFixtures.Touch(0, 3, 0f, 0f);
        Check.That(story.tapped && story.tapSprite.IsShown(), "a tap at (0, 0) hits the target: tapped " + story.tapped);
        yield return WidgetFixtures.Until(() => story.page4.active, 1.1f, "page 4");
        float page4 = Time.time - tapped;
        Check.That(page4 >= 1f && !story.page3.active, "page 4 a second after the tap: " + page4);
        Check.That(sounds.Contains(42), "with the closing sound");
        yield return WidgetFixtures.Until(() => loads.Count > 0, 2.1f, "the main level's load");
        float load = Time.time - tapped;
        Check.That(load >= 3f, "two seconds after page 4: " + load);
        Check.Equal(GameLiterals.MainLevel + " kind 1 mode 0", loads[0], "the main level behind the loading screen");
        Check.That(GameData.Troops != played && GameData.Troops.CountByKind(0) == 0, "a new campaign, no territory held yet");
        yield return GameRunFixtures.UntilLoaded(GameLiterals.MainLevel);
    }
}
