using System.Collections;
using TovakEngine;

// The picture guide: pages picked along the right column while held, the pages read again at
// every showing, and the message lock it holds over the other buttons.
public static class PictureGuideTests
{
    static PictureGuide Guide(out Material shown)
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Picture Guide Fixture"));
        var guide = (PictureGuide)root.AddComponent(typeof(PictureGuide));
        guide.closeButton = SpriteFixtures.Button("Guide Close", 420f, 280f, 60f, 40f);
        guide.closeButton.transform.parent = root.transform;
        guide.display = new GameObject("display");
        guide.display.transform.parent = root.transform;
        guide.display.AddComponent(typeof(MeshFilter));
        var renderer = (MeshRenderer)guide.display.AddComponent(typeof(MeshRenderer));
        shown = new Material(Shader.Find(GameLiterals.SpriteShaderName));
        renderer.sharedMaterial = shown;
        return guide;
    }

    static IEnumerator Hold(float x, float y)
    {
        SpriteFixtures.Touch(0, 0, x, y);
        yield return SpriteFixtures.Frames(2);
    }

    static IEnumerator Release(float x, float y)
    {
        SpriteFixtures.Touch(0, 3, x, y);
        yield return SpriteFixtures.Frames(2);
    }

    [GameTest]
    public static void TheColumnSplitsIntoFourPages()
    {
        // x, y -> page (-1 outside the column)
        float[][] cases = {
            new[] { 399.9f, 0f, -1f }, new[] { 400f, 97f, 1f }, new[] { 400f, 97.1f, 0f }, new[] { 400f, 236f, -1f },
            new[] { 400f, 235.9f, 0f }, new[] { 400f, -42f, 2f }, new[] { 400f, -41.9f, 1f }, new[] { 400f, -181f, 3f },
            new[] { 479f, -180.9f, 2f }, new[] { 450f, -320f, 3f },
        };
        foreach (float[] c in cases)
            Check.Equal((int)c[2], PictureGuide.PageAt(new Vector3(c[0], c[1], 0f)), "(" + c[0] + ", " + c[1] + ")");
        Check.Equal("GuidePage1_English", PictureGuide.PageName(0, (int)TextLanguage.English), "page 1 in English");
        Check.Equal("GuidePage4_French", PictureGuide.PageName(3, (int)TextLanguage.French), "page 4 in French");
    }

    [GameTest]
    public static IEnumerator HeldTouchesPickPagesAndTheLockHoldsOtherButtons()
    {
        Material shown;
        PictureGuide guide = Guide(out shown);
        new GameObject("Guide Touch Input").AddComponent(typeof(TouchInput));
        int clicks = 0;
        AuiButton other = SpriteFixtures.Button("Other Button", -300f, 0f, 100f, 50f);
        other.onClick = b => ++clicks;
        CampaignFixtures.Keep(other.gameObject);
        guide.gameObject.SetActiveRecursively(false);
        yield return null;

        shown.mainTexture = new Texture2D(2, 2);
        guide.Show();
        Check.That(AuiButton.messageLock && guide.gameObject.active, "shown under the message lock");
        Check.Equal(0, guide.page, "page 0 first");
        Check.Equal(4, guide.pages.Count, "four places");
        Check.That(shown.mainTexture == null, "a page the bundle lacks is an empty texture");
        yield return null;
        Check.That(guide.closeButton.passMessageLock, "the close button passes the lock");

        yield return Hold(450f, 0f);
        Check.Equal(1, guide.page, "held at (450, 0)");
        SpriteFixtures.Touch(0, 1, 450f, -200f);
        yield return SpriteFixtures.Frames(2);
        Check.Equal(3, guide.page, "slid to (450, -200)");
        SpriteFixtures.Touch(0, 1, 300f, 150f);
        yield return SpriteFixtures.Frames(2);
        Check.Equal(3, guide.page, "outside the column: no change");
        yield return Release(300f, 150f);

        yield return Hold(-300f, 0f);
        yield return Release(-300f, 0f);
        Check.Equal(0, clicks, "another button does not fire under the lock");

        guide.Show();
        Check.Equal(0, guide.page, "a second showing starts at page 0");
        yield return Hold(420f, 280f);
        yield return Release(420f, 280f);
        Check.That(!guide.gameObject.active && !AuiButton.messageLock, "the close button hides the guide");
        yield return Hold(-300f, 0f);
        yield return Release(-300f, 0f);
        Check.Equal(1, clicks, "the other button fires after the guide is hidden");
        yield return CampaignFixtures.TearDown(null);
    }
}
