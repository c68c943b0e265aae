using System.Collections;
using TovakEngine;

// Sprite materials and buttons on the test bundle's interface camera, which maps 960 x 640 design
// units onto the 960 x 640 screen: world (x, y) is screen pixel (480 + x, 320 + y).
public static class SpriteFixtures
{
    public static Camera UiCamera()
    {
        return GameObject.Find("UI Camera").camera;
    }

    // A sprite material of the game's shader: quad at (x, y) scaled (w, h), sprite size (w, h).
    public static Material Sprite(Color color, float x, float y, float w, float h)
    {
        Shader shader = Shader.Find(GameLiterals.SpriteShaderName);
        Check.That(shader != null, "the sprite shader is found by name");
        var material = new Material(shader);
        material.color = color;
        material.SetColor(GameLiterals.SpriteLayoutA, new Color(x, y, w, h));
        material.SetColor(GameLiterals.SpriteLayoutB, new Color(0f, 0f, w, h));
        return material;
    }

    public static Material[] States(float w, float h, params Color[] colors)
    {
        var materials = new Material[colors.Length];
        for (int i = 0; i < colors.Length; ++i)
            materials[i] = Sprite(colors[i], 0f, 0f, w, h);
        return materials;
    }

    // A w x h button centred on world (x, y), not yet started.
    public static AuiButton Button(string name, float x, float y, float w, float h)
    {
        var gameObject = new GameObject(name);
        gameObject.transform.position = new Vector3(x, y, 0f);
        var button = (AuiButton)gameObject.AddComponent(typeof(AuiButton));
        button.materials = States(w, h, Color.blue, Color.red);
        button.camera = UiCamera();
        return button;
    }

    // The touch point (points, origin top left) over design (x, y) on a 3:2 screen of any size.
    public static void Touch(int finger, int phase, float x, float y)
    {
        TovakGameTests.Host.Touch(finger, phase, (480f + x) * Screen.width / 960f, (320f - y) * Screen.height / 640f);
    }

    public static IEnumerator Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            yield return null;
    }
}
