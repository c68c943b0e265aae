using TovakEngine;

public enum TextFace
{
    Sans = 0,
}

public enum TextSize
{
    Small = 0,
    Medium = 1,
    Large = 2,
}

public enum TextStyle
{
    Plain = 0,
    Shadow = 1,
}

// Ready-to-show 3D text objects: a text mesh and its renderer on the text layer, with the font and
// material the face, size and style name among the resources.
public static class TextFactory
{
    public static int[] characterSizes;

    static TextFactory()
    {
        characterSizes = new[] { 16, 24, 32 };
    }

    // The resource names; the data builder writes the resources under the very same names.
    public static string FontName(TextFace face, TextSize size)
    {
        return GameLiterals.TextFontPrefix + face + GameLiterals.TextNameSeparator + size;
    }

    public static string MaterialName(TextFace face, TextSize size, TextStyle style)
    {
        return GameLiterals.TextMaterialPrefix + face + GameLiterals.TextNameSeparator + size +
               GameLiterals.TextNameSeparator + style;
    }

    public static Font LoadFont(TextFace face, TextSize size)
    {
        return AssetLoader.Load(GameLiterals.TextResourceFolder, FontName(face, size), typeof(Font)) as Font;
    }

    public static Material LoadMaterial(TextFace face, TextSize size, TextStyle style)
    {
        return AssetLoader.Load(GameLiterals.TextResourceFolder, MaterialName(face, size, style), typeof(Material)) as Material;
    }

    // An undefined size class raises before anything is made, so no stray object stays behind.
    public static TextMesh Create(string text, TextFace face, TextSize size, TextStyle style)
    {
        float characterSize = characterSizes[(int)size];
        var go = new GameObject(GameLiterals.TextObjectName);
        var mesh = (TextMesh)go.AddComponent(typeof(TextMesh));
        var renderer = (MeshRenderer)go.AddComponent(typeof(MeshRenderer));
        go.layer = LayerConstants.Layer2;
        mesh.font = LoadFont(face, size);
        mesh.characterSize = characterSize;
        mesh.anchor = TextAnchor.MiddleCenter;
        mesh.alignment = TextAlignment.Center;
        mesh.text = text;
        Material material = LoadMaterial(face, size, style);
        if (material != null)
            renderer.material = material;
        return mesh;
    }
}
