using System.Collections;
using TovakEngine;
using TovakGameTests;

// The reward draw: its weights and faces, the timeline from the touch on the chest to the
// result, the music and clock around it and the guide after it.
public static class RewardPopupTests
{
    static EventPlan Plan(int[] limits, float[] rates)
    {
        var plan = new EventPlan();
        plan.optionValues = limits;
        plan.optionRates = rates;
        plan.minDays = 0;
        plan.maxDays = 1000;
        return plan;
    }

    // Rows of one rate each, open to every level.
    static EventPlan[] Tiers(params float[] rates)
    {
        var rows = new EventPlan[rates.Length];
        for (int i = 0; i < rates.Length; ++i)
            rows[i] = Plan(new[] { 999, 999, 999 }, new[] { rates[i], 0f, 0f });
        return rows;
    }

    static int Winners(int[] faces)
    {
        int count = 0;
        foreach (int face in faces)
            if (face == 2)
                ++count;
        return count;
    }

    [GameTest]
    public static void WeightsDrawsAndFacesFollowTheTierRows()
    {
        EventPlan limited = Plan(new[] { 10, 20, 30 }, new[] { 60f, 30f, 10f });
        var weights = new[] { new { level = 5, weight = 60f }, new { level = 15, weight = 30f },
                              new { level = 30, weight = 10f }, new { level = 31, weight = 0f } };
        foreach (var c in weights)
            Check.Equal(c.weight, RewardPopup.Weight(limited, c.level), "the weight at level " + c.level);

        EventPlan[] rows = Tiers(50f, 30f, 15f, 5f);
        var draws = new[] { new { v = 0, tier = 0 }, new { v = 50, tier = 0 }, new { v = 51, tier = 1 },
                            new { v = 80, tier = 1 }, new { v = 95, tier = 2 }, new { v = 96, tier = 3 },
                            new { v = 99, tier = 3 } };
        foreach (var c in draws)
            Check.Equal(c.tier, RewardPopup.DrawTier(rows, 1, c.v), "the tier of " + c.v);
        Check.Equal(3, RewardPopup.DrawTier(Tiers(50f, 20f, 15f, 5f), 1, 95), "past a sum of 90: the last tier");
        Check.Equal(0, RewardPopup.DrawTier(rows, 1000, 0), "a draw of 0 wins the first row even at weight 0");
        Check.Equal(3, RewardPopup.DrawTier(rows, 1000, 1), "levels past every limit weigh nothing");
        Check.Equal(-1, RewardPopup.DrawTier(new EventPlan[0], 1, 10), "no rows, no tier");
        var points = new[] { new { x = 70f, y = 38f, on = true }, new { x = -75f, y = -140f, on = true },
                             new { x = 71f, y = 0f, on = false }, new { x = 70.01f, y = 0f, on = false },
                             new { x = 0f, y = 38.01f, on = false }, new { x = -75.01f, y = 0f, on = false },
                             new { x = 0f, y = -140.01f, on = false } };
        foreach (var c in points)
            Check.Equal(c.on, RewardPopup.OnChest(new Vector3(c.x, c.y, 0f)), "the chest at " + c.x + ", " + c.y);
        Check.Equal(4, RewardPopup.DrawTier(Tiers(20f, 20f, 20f, 20f, 20f), 1, 99), "a fifth row");

        // Whatever the swaps, tier t shows min(t + 1, 4) winning faces.
        var faces = new[] { new { tier = 0, swaps = new[] { 3, 0, 1, 2 }, winners = 1 },
                            new { tier = 3, swaps = new[] { 1, 2, 3, 0 }, winners = 4 },
                            new { tier = 1, swaps = new[] { 0, 1, 2, 3 }, winners = 2 },
                            new { tier = 4, swaps = new[] { 2, 2, 2, 2 }, winners = 4 } };
        foreach (var c in faces)
        {
            foreach (int j in c.swaps)
                Host.QueueInt(j);
            int[] drawn = RewardPopup.Faces(c.tier);
            Check.Equal(c.winners, Winners(drawn), "winning faces of tier " + c.tier);
            Check.Equal(4 - c.winners, drawn.Length - Winners(drawn), "losing faces of tier " + c.tier);
        }
        Host.QueueInt(3);
        Host.QueueInt(0);
        Host.QueueInt(2);
        Host.QueueInt(3);
        int[] swapped = RewardPopup.Faces(0);
        Check.Equal("1,1,1,2", string.Join(",", System.Array.ConvertAll(swapped, f => f.ToString())), "the swaps");
    }

    public class Fixture
    {
        public RewardPopup popup;
        public CampaignScene scene;
        public AudioSource map, town, reward;
        public GameObject mapObject;
    }

    // The chest in the middle, OK below it, four 3-state cards in a row, the music on its own object.
    public static Fixture Make()
    {
        var f = new Fixture();
        var root = new GameObject("Test Reward Popup");
        f.popup = (RewardPopup)root.AddComponent(typeof(RewardPopup));
        Transform t = root.transform;
        f.popup.okButton = WidgetFixtures.Button("OK", t, 0f, -250f);
        f.popup.frameSprite = WidgetFixtures.Sprite("Frame", t, 0f, 0f, 1);
        f.popup.rewardPicture = WidgetFixtures.Moving(WidgetFixtures.Sprite("Picture", t, 0f, 150f, 1));
        for (int i = 0; i < 4; ++i)
            f.popup.cards[i] = WidgetFixtures.Moving(WidgetFixtures.Sprite("Card " + i, t, -300f + 200f * i, -100f, 3));
        f.popup.resultSprite = WidgetFixtures.Sprite("Result", t, 0f, 200f, 1);
        var chest = (SpriteAnimator)WidgetFixtures.Child("Chest Animation", t, 0f, 0f).AddComponent(typeof(SpriteAnimator));
        chest.materials = SpriteFixtures.States(80f, 80f, Color.red, Color.green, Color.blue);
        chest.framesPerSecond = 10f;
        f.popup.chestAnimator = chest;
        f.popup.chestSprite = WidgetFixtures.Sprite("Chest", t, 0f, 0f, 1);
        f.popup.glowSprite = WidgetFixtures.Sprite("Glow", t, 0f, 0f, 1);
        f.popup.promptText = WidgetFixtures.Text("Prompt", t, 0f, 280f);
        f.scene = WidgetFixtures.Dormant<CampaignScene>("Test Campaign");
        f.map = WidgetFixtures.Music("Map Music");
        f.town = WidgetFixtures.Music("Town Music");
        f.reward = WidgetFixtures.Music("Reward Music");
        f.scene.mapMusic = f.map;
        f.scene.townMusic = f.town;
        f.scene.rewardMusic = f.reward;
        var worldMap = (WorldMap)new GameObject("Test World Map").AddComponent(typeof(WorldMap));
        worldMap.enabled = false;
        f.mapObject = worldMap.gameObject;
        f.scene.worldMap = worldMap;
        f.popup.scene = f.scene;
        return f;
    }

    static IEnumerator Tap(float x, float y)
    {
        SpriteFixtures.Touch(0, 0, x, y);
        yield return null;
        SpriteFixtures.Touch(0, 3, x, y);
        yield return null;
    }

    // The frame as drawn, read back at the end of the frame.
    static Color[] Frame()
    {
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        return shot.GetPixels();
    }

    static bool OneColour(Color[] frame)
    {
        foreach (Color c in frame)
            if (c != frame[0])
                return false;
        return true;
    }

    static bool Same(Color[] a, Color[] b)
    {
        for (int i = 0; i < a.Length; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    [GameTest]
    public static IEnumerator OneTouchOnTheChestDrawsThroughToTheResult()
    {
        EventPlan[] saved = EventScheduler.entries;
        try
        {
            EventScheduler.entries = Tiers(50f, 30f, 15f, 5f);
            GameData.Profile = new UnitStats();
            UIText.RewardPrompt = "touch the chest";
            UIText.RewardResult3 = "tier three";
            Fixture f = Make();
            yield return null;
            yield return new WaitForEndOfFrame();
            Color[] before = Frame();
            f.popup.Open();
            Check.Equal("touch the chest", f.popup.promptText.text, "the prompt");
            Check.That(!f.popup.okButton.IsShown() && !f.popup.cards[0].IsShown() && f.popup.chestSprite.IsShown(),
                       "OK and the cards hidden, the chest shown");
            Check.That(f.popup.glowMaterial != null, "the glow's quad material");
            yield return SpriteFixtures.Frames(3);
            Check.That(f.popup.glowAlpha < 1f && f.popup.glowFading, "the glow fades");
            Check.Equal(f.popup.glowAlpha, f.popup.glowMaterial.GetColor(GameLiterals.GlowColourProperty).a, "its colour");

            yield return Tap(71f, 0f);
            yield return Tap(0f, -141f);
            Check.That(!f.popup.drawRunning, "touches beside the chest do nothing");

            // The draw: 96 (tier 3), the tier's timer offset 7, then four swaps that keep the order.
            foreach (int value in new[] { 96, 7, 0, 1, 2, 3 })
                Host.QueueInt(value);
            // Just inside the corner: the screen mapping rounds, the bounds themselves are checked below.
            SpriteFixtures.Touch(0, 0, 69.5f, 37.5f);
            yield return null;
            float touched = Time.time;
            Check.That(f.popup.drawRunning && !f.popup.chestSprite.IsShown(), "the corner opens the chest");
            SpriteFixtures.Touch(0, 3, 69.5f, 37.5f);
            yield return null;
            yield return Tap(0f, 0f);
            yield return WidgetFixtures.Until(() => f.popup.promptText.text == "", 1f, "the reveal");
            Check.That(f.popup.rewardPicture.IsShown(), "the picture slides in");
            yield return new WaitForSeconds(2f);
            Check.That(!f.popup.okButton.IsShown(), "OK hidden while the cards turn");
            yield return new WaitForEndOfFrame();
            Color[] dealt = Frame();
            Check.That(!OneColour(dealt) && !Same(dealt, before), "the dealt cards are drawn");
            yield return WidgetFixtures.Until(() => f.popup.okButton.IsShown(), 1f, "OK");
            float took = Time.time - touched;
            Check.That(took >= 2.72f && took < 3.1f, "2.72 s and the frames' rounding: " + took);
            for (int i = 0; i < 4; ++i)
            {
                Check.Equal(2, f.popup.cards[i].state, "card " + i + " wins");
                Check.Equal(Quaternion.identity, f.popup.cards[i].transform.localRotation, "card " + i + " faces front");
            }
            Check.Equal("tier three", f.popup.promptText.text, "the result");
            yield return new WaitForEndOfFrame();
            Color[] result = Frame();
            Check.That(!OneColour(result) && !Same(result, before) && !Same(result, dealt), "the result is drawn");
            Check.That(f.popup.resultSprite.IsShown() && f.popup.frameSprite.IsShown(), "result and frame");
            Check.That(GameData.Texts.active && GameData.Texts.entryIndex == 3, "tier 3 selected");
            Check.Equal(7f, (float)GameData.Texts.daysLeft, "selected once, with the queued timer");
        }
        finally
        {
            EventScheduler.entries = saved;
        }
    }

    [GameTest]
    public static IEnumerator EachTierShowsItsResultNoRowsDrawNothingAndAFifthTierKeepsTheText()
    {
        EventPlan[] saved = EventScheduler.entries;
        try
        {
            UIText.RewardPrompt = "prompt";
            string[] results = { "zero", "one", "two", "three" };
            UIText.RewardResult0 = results[0];
            UIText.RewardResult1 = results[1];
            UIText.RewardResult2 = results[2];
            UIText.RewardResult3 = results[3];
            Fixture f = Make();
            yield return null;
            EventPlan[] four = Tiers(50f, 30f, 15f, 5f);
            var cases = new[] { new { rows = four, draw = 0, prompt = "zero" }, new { rows = four, draw = 51, prompt = "one" },
                                new { rows = four, draw = 81, prompt = "two" }, new { rows = four, draw = 96, prompt = "three" },
                                new { rows = new EventPlan[0], draw = -1, prompt = "" },
                                new { rows = Tiers(20f, 20f, 20f, 20f, 20f), draw = 99, prompt = "" } };
            foreach (var c in cases)
            {
                EventScheduler.entries = c.rows;
                GameData.Texts.active = false;
                if (c.draw >= 0)
                    foreach (int value in new[] { c.draw, 0, 0, 0, 0, 0 })
                        Host.QueueInt(value);
                f.popup.Open();
                f.popup.Reveal();
                yield return WidgetFixtures.Until(() => f.popup.okButton.IsShown(), 3f, "OK with " + c.rows.Length);
                Check.Equal(c.prompt, f.popup.promptText.text, "the result text of draw " + c.draw + " on " + c.rows.Length);
                int winners = 0;
                foreach (SpriteView card in f.popup.cards)
                    winners += card.state == 2 ? 1 : 0;
                int tier = RewardPopup.DrawTier(c.rows, 1, c.draw);
                Check.Equal(System.Math.Min(tier + 1, 4), winners, "winning cards of tier " + tier);
                Check.Equal(c.rows.Length > 0, GameData.Texts.active, "selected with " + c.rows.Length + " rows");
                f.popup.Close();
            }
        }
        finally
        {
            EventScheduler.entries = saved;
        }
    }

    [GameTest]
    public static IEnumerator TheMusicAndClockFollowThePopupAndTheGuideOpensForANewPlayer()
    {
        int volume = DeviceProfile.musicVolume;
        bool pending = GameData.Home.homeFlag;
        try
        {
            DeviceProfile.musicVolume = 100;
            Fixture f = Make();
            f.map.Play();
            yield return null;
            f.popup.Open();
            Check.That(Mathf.Abs(f.reward.volume - 0.991f) < 0.0005f, "100 / 100.9: " + f.reward.volume);
            Check.That(f.reward.isPlaying && !f.map.isPlaying && !f.town.isPlaying, "only the reward music plays");
            Check.That(DeviceProfile.musicSource == f.reward, "the reward music is the music source");
            Check.That(GameData.Calendar.paused && AuiButton.popupLock, "the clock paused, the popup lock held");

            GameData.Home.homeFlag = true;
            f.popup.OnOkButton(f.popup.okButton);
            Check.That(!f.popup.gameObject.active && !AuiButton.popupLock && !GameData.Calendar.paused, "closed");
            Check.That(f.map.isPlaying && !f.reward.isPlaying && DeviceProfile.musicSource == f.map, "the map music");
            Check.That(Mathf.Abs(f.map.volume - 0.991f) < 0.0005f, "at 100 / 100.9");
            Check.That(!f.scene.guideRunning, "no guide, no running flag");

            f.mapObject.active = false;
            var guide = (FirstRunGuide)new GameObject("Test Guide").AddComponent(typeof(FirstRunGuide));
            guide.enabled = false;
            guide.pages = new[] { WidgetFixtures.Child("Page 0", guide.transform, 0f, 0f),
                                  WidgetFixtures.Child("Page 1", guide.transform, 0f, 0f) };
            guide.gameObject.SetActiveRecursively(false);
            f.scene.firstRunGuide = guide;
            GameData.Home.homeFlag = false;
            f.popup.Open();
            f.popup.OnOkButton(f.popup.okButton);
            Check.That(f.town.isPlaying && DeviceProfile.musicSource == f.town, "the town music off the map");
            Check.That(!f.scene.guideRunning && !guide.gameObject.active, "no guide for a known player");

            GameData.Home.homeFlag = true;
            f.popup.Open();
            f.popup.OnOkButton(f.popup.okButton);
            Check.That(f.scene.guideRunning && guide.gameObject.active && guide.currentPage == 0, "the guide opens");
            Check.That(guide.pages[0].active && !guide.pages[1].active, "on its first page");

            // The scene closes all its panels on a view change: a closed popup touches nothing.
            GameData.Calendar.paused = true;
            f.town.Pause();
            f.popup.Close();
            Check.That(GameData.Calendar.paused && !f.town.isPlaying, "a closed popup's close keeps clock and music");
            GameData.Calendar.paused = false;
        }
        finally
        {
            DeviceProfile.musicVolume = volume;
            GameData.Home.homeFlag = pending;
        }
    }
}
