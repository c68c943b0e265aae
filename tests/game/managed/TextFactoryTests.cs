using System.Collections;
using TovakEngine;

// Text objects from the factory, on the test bundle's fixture fonts and materials.
public static class TextFactoryTests
{
    [GameTest]
    public static void TextObjectsTakeTheirSizeLayerAndPlacement()
    {
        var sizes = new[] { new { size = TextSize.Small, character = 16f }, new { size = TextSize.Medium, character = 24f },
                            new { size = TextSize.Large, character = 32f } };
        foreach (var c in sizes)
        {
            TextMesh mesh = TextFactory.Create("HINT 1", TextFace.Sans, c.size, TextStyle.Plain);
            Check.Equal(c.character, mesh.characterSize, c.size.ToString());
            Check.Equal(8, mesh.gameObject.layer, "layer");
            Check.Equal(TextAnchor.MiddleCenter, mesh.anchor, "anchor");
            Check.Equal(TextAlignment.Center, mesh.alignment, "alignment");
            Check.Equal("HINT 1", mesh.text, "text");
            Check.Equal(GameLiterals.TextObjectName, mesh.gameObject.name, "name");
            Check.That(mesh.font != null, "the fixture's font");
            Check.That(mesh.GetComponent<MeshRenderer>().sharedMaterial != null, "the fixture's material");
            Object.Destroy(mesh.gameObject);
        }
        int before = Object.FindObjectsOfType(typeof(GameObject)).Length;
        bool raised = false;
        try
        {
            TextFactory.Create("x", TextFace.Sans, (TextSize)3, TextStyle.Plain);
        }
        catch (System.IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "size 3 raises");
        Check.Equal(before, Object.FindObjectsOfType(typeof(GameObject)).Length, "no object was made");
        // A style without a material: none is assigned, and the text object is still made.
        TextMesh bare = TextFactory.Create("x", TextFace.Sans, TextSize.Small, (TextStyle)5);
        Check.That(bare != null && bare.GetComponent<MeshRenderer>().sharedMaterial == null, "no material");
        Object.Destroy(bare.gameObject);
        Check.Equal(GameLiterals.TextFontPrefix + "Sans" + GameLiterals.TextNameSeparator + "Medium",
                    TextFactory.FontName(TextFace.Sans, TextSize.Medium), "font name");
        Check.Equal(GameLiterals.TextMaterialPrefix + "Sans" + GameLiterals.TextNameSeparator + "Large" +
                    GameLiterals.TextNameSeparator + "Shadow",
                    TextFactory.MaterialName(TextFace.Sans, TextSize.Large, TextStyle.Shadow), "material name");
    }

    static bool Lit(Color c)
    {
        return c.r + c.g + c.b > 0.3f;
    }

    // One frame through an orthographic camera of one unit a pixel: the text at the origin lights
    // the centre of the screen and leaves its corners dark.
    [GameTest]
    public static IEnumerator ATextObjectDrawsAtTheCentre()
    {
        var eye = new GameObject("Text Test Camera");
        var camera = (Camera)eye.AddComponent(typeof(Camera));
        camera.orthographic = true;
        camera.orthographicSize = Screen.height / 2f;
        camera.depth = 50f;
        camera.clearFlags = CameraClearFlags.SolidColor;
        camera.backgroundColor = Color.black;
        eye.transform.position = new Vector3(0f, 0f, -100f);
        TextMesh mesh = TextFactory.Create("HINT 1", TextFace.Sans, TextSize.Medium, TextStyle.Plain);
        yield return new WaitForEndOfFrame();
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        int lit = 0;
        for (int y = h / 2 - 30; y < h / 2 + 30; ++y)
            for (int x = w / 2 - 120; x < w / 2 + 120; ++x)
                if (Lit(shot.GetPixel(x, y)))
                    ++lit;
        Check.That(lit > 200, lit + " lit pixels in the centre");
        foreach (int[] corner in new[] { new[] { 2, 2 }, new[] { w - 3, 2 }, new[] { 2, h - 3 }, new[] { w - 3, h - 3 } })
            Check.That(!Lit(shot.GetPixel(corner[0], corner[1])), "corner " + corner[0] + "," + corner[1] + " is dark");
        Object.Destroy(mesh.gameObject);
        Object.Destroy(eye);
    }
}
