using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The battle result panel over sprites and text meshes made here; the routing loads the bundle's
// story and main levels, so it runs last.
public static class ResultPanelTests
{
    static SpriteView Sprite(string name, Transform parent)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent;
        var sprite = (SpriteView)holder.AddComponent(typeof(SpriteView));
        sprite.materials = SpriteFixtures.States(32f, 32f, Color.white, Color.red);
        return sprite;
    }

    static TextMesh Text(string name, Transform parent)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent;
        holder.AddComponent(typeof(MeshRenderer));
        var text = (TextMesh)holder.AddComponent(typeof(TextMesh));
        text.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        return text;
    }

    static ResultPanel Panel()
    {
        var root = new GameObject("Result Panel");
        var panel = (ResultPanel)root.AddComponent(typeof(ResultPanel));
        panel.resultTitle = Sprite("Title", root.transform);
        panel.resultPicture = Sprite("Picture", root.transform);
        for (int k = 0; k < 3; ++k)
            panel.rankStars.Add(Sprite("Star " + k, root.transform));
        panel.percentText = Text("Percent", root.transform);
        for (int i = 0; i < 4; ++i)
            panel.gainTexts[i] = Text("Gain " + i, root.transform);
        panel.winMaterial = new Material(Shader.Find(GameLiterals.SpriteShaderName));
        panel.loseMaterial = new Material(Shader.Find(GameLiterals.SpriteShaderName));
        var ok = new GameObject("OK");
        ok.transform.parent = root.transform;
        panel.okButton = (AuiButton)ok.AddComponent(typeof(AuiButton));
        return panel;
    }

    [GameTest]
    public static void AWinAndADefeatShowTheirStatesGainsAndSound()
    {
        ResultPanel panel = Panel();
        panel.Initialise();
        Check.That(panel.okButton.passPanelLock && panel.okButton.onClick != null, "the OK button passes the panel lock");
        // won, rank, gains, states, stars, percent text, sound
        object[][] cases = {
            new object[] { true, 2, new[] { 0, 5, -3, 12 }, 0, new[] { 0, 0, 1 }, GameLiterals.ResultAmountPrefix + "75" + GameLiterals.ResultPercentSuffix, 2 },
            new object[] { false, 0, new[] { -30, -12, 0, 0 }, 1, new[] { 1, 1, 1 }, "", 3 },
        };
        foreach (object[] c in cases)
        {
            bool won = (bool)c[0];
            string what = won ? "won: " : "lost: ";
            var gains = (int[])c[2];
            var sounds = new List<int>();
            SoundPlayer.probeHook = sounds.Add;
            try
            {
                panel.ShowResult(true, won, gains[0], gains[1], gains[2], gains[3], (int)c[1], 75);
            }
            finally
            {
                SoundPlayer.probeHook = null;
            }
            Check.That(panel.gameObject.active && AuiButton.panelLock, what + "shown under the panel lock");
            Check.That(panel.resultTitle.state == (int)c[3] && panel.resultPicture.state == (int)c[3], what + "title and picture");
            var stars = (int[])c[4];
            for (int k = 0; k < 3; ++k)
                Check.Equal(stars[k], panel.rankStars[k].state, what + "star " + k);
            for (int i = 0; i < 4; ++i)
            {
                string expected = gains[i] > 0 ? GameLiterals.PlusSign + gains[i] : gains[i].ToString();
                Check.Equal(expected, panel.gainTexts[i].text, what + "gain " + i);
                Check.That(panel.gainTexts[i].renderer.sharedMaterial == (won ? panel.winMaterial : panel.loseMaterial),
                           what + "gain " + i + " material");
            }
            Check.Equal((string)c[5], panel.percentText.text, what + "percent");
            Check.That(sounds.Count == 1 && sounds[0] == (int)c[6], what + "one sound " + c[6]);
            panel.Close();
            Check.That(!panel.gameObject.active && !AuiButton.panelLock, what + "closed");
        }
        Check.Equal("0", ResultPanel.GainText(0), "no gain");
        Object.DestroyImmediate(panel.gameObject);
    }

    // own territories, enemy territories -> level, full story; each case loads another level
    [GameTest]
    public static IEnumerator OKLeadsToTheStoryOrTheTown()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = GameData.Troops.troops;
        object[][] cases = {
            new object[] { 0, 45, GameLiterals.StoryLevel, false },
            new object[] { 1, 44, GameLiterals.MainLevel, true },
            new object[] { 45, 0, GameLiterals.StoryLevel, true },
        };
        foreach (object[] c in cases)
        {
            int own = (int)c[0];
            for (int i = 0; i < troops.Length; ++i)
                troops[i].kind = i < own ? 0 : 1;
            StoryScene.fullStory = !(bool)c[3];
            GameBootstrap.battleMode = 1;
            ResultPanel panel = Panel();
            panel.Initialise();
            panel.ShowResult(true, true, 1, 1f, 1, 1, 1, 100);
            panel.OnOkButton(panel.okButton);
            Check.That(!AuiButton.panelLock, "the lock is cleared");
            string level = (string)c[2];
            for (int frames = 0; frames < 120 && Application.loadedLevelName != level; ++frames)
                yield return null;
            string what = "own " + own + ": ";
            Check.Equal(level, Application.loadedLevelName, what + "the level");
            if (level == GameLiterals.StoryLevel)
                Check.Equal((bool)c[3], StoryScene.fullStory, what + "the full story");
            else
                Check.Equal(0, GameBootstrap.battleMode, what + "the town view");
        }
    }
}
