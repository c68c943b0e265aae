using System.Collections;
using System.Reflection;
using TovakEngine;

// Sprite views, animators, digit displays and texture scrollers.
public static class SpriteTests
{
    static SpriteView NewSprite(string name, params Material[] materials)
    {
        var sprite = (SpriteView)new GameObject(name).AddComponent(typeof(SpriteView));
        sprite.materials = materials;
        return sprite;
    }

    static Transform QuadOf(SpriteView sprite)
    {
        Check.Equal(1, sprite.transform.childCount, "one quad child");
        return sprite.transform.GetChild(0);
    }

    [GameTest]
    public static IEnumerator RefreshPlacesTheQuadFromTheLayoutAndClampsTheState()
    {
        Material[] states = {
            SpriteFixtures.Sprite(Color.red, 10f, 20f, 100f, 50f), SpriteFixtures.Sprite(Color.green, 0f, 0f, 30f, 30f),
            SpriteFixtures.Sprite(Color.blue, -5f, 5f, 8f, 4f),
        };
        SpriteView sprite = NewSprite("Layout", states);
        var stray = new GameObject("Stray Child");
        stray.transform.parent = sprite.transform;
        sprite.Refresh(0);
        yield return null;
        Transform quad = QuadOf(sprite);
        Check.Equal("Layout" + GameLiterals.SpriteQuadSuffix, quad.name, "the quad's name");
        Check.Equal(new Vector3(10f, 20f, 0f), quad.localPosition, "quad at (A.x, A.y)");
        Check.Equal(new Vector3(100f, 50f, 1f), quad.localScale, "quad scaled (A.z, A.w)");
        Check.Equal(new Vector3(100f, 50f, 1f), sprite.size, "size from B");
        Check.That(quad.GetComponent(typeof(MeshFilter)) != null &&
                   ((MeshFilter)quad.GetComponent(typeof(MeshFilter))).sharedMesh == SpriteView.LoadQuadMesh() &&
                   SpriteView.LoadQuadMesh() != null, "the shared quad mesh");
        sprite.Refresh(3);
        Check.Equal(2, sprite.state, "an index past the states shows the last");
        Check.That(quad.renderer.sharedMaterial == states[2], "its material itself");
        sprite.SetState(false);
        Check.That(!quad.gameObject.active && !sprite.gameObject.active, "hidden with its object");
        sprite.SetState(true);
        Check.That(quad.gameObject.active && sprite.gameObject.active, "shown again");
    }

    [GameTest]
    public static IEnumerator AHalfWidthUvRectShowsTheLeftHalfKeepingTheLeftEdge()
    {
        Material material = SpriteFixtures.Sprite(Color.white, 10f, 20f, 100f, 50f);
        SpriteView sprite = NewSprite("Half", material);
        sprite.ownMaterials = true;
        sprite.uvRect = new Rect(0f, 0f, 0.5f, 1f);
        sprite.Refresh(0);
        yield return null;
        Transform quad = QuadOf(sprite);
        Check.Equal(new Vector3(50f, 50f, 1f), quad.localScale, "half as wide");
        Check.Equal(new Vector3(-15f, 20f, 0f), quad.localPosition, "left edge stays at -40");
        Material shown = quad.renderer.sharedMaterial;
        Check.That(shown != material, "a copy is shown");
        Check.Equal(new Vector2(0.5f, 1f), shown.mainTextureScale, "left half of the texture");
        Check.Equal(new Vector2(0f, 0f), shown.mainTextureOffset, "from its left");
        Check.Equal(new Vector2(1f, 1f), material.mainTextureScale, "the original is untouched");
    }

    [GameTest]
    public static IEnumerator AnotherShaderGivesAZeroSizedQuad()
    {
        var material = new Material(Shader.Find("Diffuse"));
        SpriteView sprite = NewSprite("Plain", material);
        sprite.Refresh(0);
        yield return null;
        Check.Equal(new Vector3(0f, 0f, 1f), QuadOf(sprite).localScale, "zero width and height");
        Check.Equal(new Vector3(0f, 0f, 1f), sprite.size, "zero size");
    }

    [GameTest]
    public static IEnumerator AnAnimatorStepsAFrameEveryHalfSecondAndFiresItsEvents()
    {
        var animator = (SpriteAnimator)new GameObject("Animator").AddComponent(typeof(SpriteAnimator));
        animator.materials = SpriteFixtures.States(10f, 10f, Color.red, Color.green, Color.blue, Color.white);
        animator.framesPerSecond = 2f;
        int ends = 0;
        animator.AddFrameEvent(() => ++ends, 4);
        yield return null;
        var seen = new System.Collections.Generic.List<int>();
        int last = animator.state;
        for (int frame = 0; frame < 60; ++frame)
        {
            yield return null;
            if (animator.state != last)
            {
                seen.Add(animator.state);
                last = animator.state;
            }
        }
        Check.Equal("1,2,3,0", string.Join(",", seen.ConvertAll(s => s.ToString()).ToArray()), "frames looping");
        Check.Equal(1, ends, "the event one past the end fired once");

        animator.loop = false;
        animator.hideWhenDone = true;
        animator.PlayFrom(2, false, true);
        yield return SpriteFixtures.Frames(40);
        Check.That(!animator.playing && !animator.shown, "stopped and hidden after the last frame");
        Check.Equal(3, animator.state, "the last frame stays");
    }

    [GameTest]
    public static IEnumerator DigitsShowTheNumberByTheirRules()
    {
        var display = (DigitDisplay)new GameObject("Digits").AddComponent(typeof(DigitDisplay));
        display.digits = new SpriteView[3];
        var colors = new Color[10];
        for (int d = 0; d < 10; ++d)
            colors[d] = new Color(d / 10f, 0f, 0f, 1f);
        for (int i = 0; i < 3; ++i)
        {
            SpriteView digit = NewSprite("Digit " + i, SpriteFixtures.States(8f, 12f, colors));
            digit.transform.parent = display.transform;
            digit.transform.localPosition = new Vector3(0f, 7f, 1f);
            display.digits[i] = digit;
        }
        yield return null;
        // (number, zero pad, shown states least significant first, -1 hidden)
        object[][] cases = {
            new object[] { -5, false, new[] { 0, -1, -1 } },
            new object[] { 12345, false, new[] { 5, 4, 3 } },
            new object[] { 7, true, new[] { 7, 0, 0 } },
            new object[] { 42, false, new[] { 2, 4, -1 } },
        };
        foreach (object[] row in cases)
        {
            display.zeroPad = (bool)row[1];
            display.SetNumber((int)row[0]);
            Check.Equal(System.Math.Max(0, (int)row[0]), display.value, "the value kept, never negative");
            var expected = (int[])row[2];
            for (int i = 0; i < 3; ++i)
            {
                SpriteView digit = display.digits[i];
                string what = row[0] + ", digit " + i;
                Check.Equal(expected[i] >= 0, digit.shown, what + " shown");
                if (expected[i] >= 0)
                    Check.Equal(expected[i], digit.state, what);
            }
        }
        // Alignments for two digits at spacing 10: left puts the leftmost at 0, right the
        // rightmost, centre centres them.
        float[][] places = { new[] { 10f, 0f }, new[] { 0f, -10f }, new[] { 5f, -5f } };
        for (int alignment = 0; alignment < 3; ++alignment)
        {
            display.alignment = alignment;
            display.zeroPad = false;
            display.SetNumber(42);
            for (int i = 0; i < 2; ++i)
                Check.Equal(new Vector3(places[alignment][i], 7f, 1f), display.digits[i].transform.localPosition,
                            "alignment " + alignment + ", digit " + i);
        }
    }

    [GameTest]
    public static IEnumerator ScrollersStepSheetFramesAndWrapOffsets()
    {
        var sheet = GameObject.CreatePrimitive(PrimitiveType.Cube);
        sheet.name = "Sheet";
        sheet.renderer.sharedMaterial = new Material(Shader.Find("Diffuse"));
        var scroller = (TextureScroller)sheet.AddComponent(typeof(TextureScroller));
        scroller.columns = 4f;
        scroller.rows = 2f;
        scroller.framesPerSecond = 0f;
        yield return null;
        typeof(TextureScroller).GetField("m_Frame", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(scroller, 5);
        scroller.ShowFrame();
        Material material = sheet.renderer.sharedMaterial;
        Check.Equal(new Vector2(0.25f, 0f), material.GetTextureOffset(GameLiterals.ScrolledTexture), "frame 5 offset");
        Check.Equal(new Vector2(0.25f, 0.5f), material.GetTextureScale(GameLiterals.ScrolledTexture), "frame 5 scale");
        typeof(TextureScroller).GetField("m_Frame", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(scroller, 9);
        scroller.ShowFrame();
        Check.Equal(new Vector2(0.25f, 0.5f), material.GetTextureOffset(GameLiterals.ScrolledTexture), "frame 9 is frame 1");

        var strip = GameObject.CreatePrimitive(PrimitiveType.Cube);
        strip.name = "Strip";
        Material shared = new Material(Shader.Find("Diffuse"));
        strip.renderer.sharedMaterial = shared;
        var scroll = (TextureScroller)strip.AddComponent(typeof(TextureScroller));
        scroll.mode = 1;
        scroll.scrollSpeed = 0f;
        scroll.startOffset = 0.9f;
        yield return null;
        Check.That(strip.renderer.sharedMaterial != shared, "a material of its own");
        scroll.ScrollU(0.2f);
        Vector2 offset = strip.renderer.sharedMaterial.GetTextureOffset(GameLiterals.ScrolledTexture);
        Check.That(Mathf.Abs(offset.x - 0.1f) < 1e-5f, "0.9 + 0.2 wraps to 0.1, got " + offset.x);
        Check.Equal(new Vector2(0f, 0f), shared.GetTextureOffset(GameLiterals.ScrolledTexture), "the shared one untouched");
    }
}
