using System.Collections;
using TovakEngine;

// Small interface parts for the widget tests: sprites of a few solid states, text meshes and
// buttons, each placed under a parent at a local point.
public static class WidgetFixtures
{
    static readonly Color[] Colours = { Color.blue, Color.red, Color.green, Color.white };

    public static GameObject Child(string name, Transform parent, float x, float y)
    {
        var go = new GameObject(name);
        if (parent != null)
            go.transform.parent = parent;
        go.transform.localPosition = new Vector3(x, y, 0f);
        return go;
    }

    public static SpriteView Sprite(string name, Transform parent, float x, float y, int states)
    {
        var view = (SpriteView)Child(name, parent, x, y).AddComponent(typeof(SpriteView));
        var colours = new Color[states];
        for (int i = 0; i < states; ++i)
            colours[i] = Colours[i % Colours.Length];
        view.materials = SpriteFixtures.States(40f, 20f, colours);
        return view;
    }

    public static T Moving<T>(T view) where T : Component
    {
        view.gameObject.AddComponent(typeof(LinearMover));
        return view;
    }

    public static TextMesh Text(string name, Transform parent, float x, float y)
    {
        GameObject go = Child(name, parent, x, y);
        go.AddComponent(typeof(MeshRenderer));
        var mesh = (TextMesh)go.AddComponent(typeof(TextMesh));
        mesh.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        return mesh;
    }

    public static AuiButton Button(string name, Transform parent, float x, float y)
    {
        AuiButton button = SpriteFixtures.Button(name, 0f, 0f, 100f, 40f);
        button.transform.parent = parent;
        button.transform.localPosition = new Vector3(x, y, 0f);
        return button;
    }

    // A behaviour of another issue's scene on an object that never starts, so only its fields count.
    public static T Dormant<T>(string name) where T : Component
    {
        var go = new GameObject(name);
        go.active = false;
        return (T)go.AddComponent(typeof(T));
    }

    public static AudioSource Music(string name)
    {
        var source = (AudioSource)new GameObject(name).AddComponent(typeof(AudioSource));
        source.clip = AudioClip.Create(name, 44100 * 4, 1, 44100, false, false);
        source.loop = true;
        return source;
    }

    // Runs frames until the condition holds, at most the given seconds of game time.
    public static IEnumerator Until(System.Func<bool> done, float seconds, string what)
    {
        float end = Time.time + seconds;
        while (!done())
        {
            if (Time.time > end)
                throw new CheckFailed("not within " + seconds + " s: " + what);
            yield return null;
        }
    }

    public static void Near(float expected, float actual, float tolerance, string what)
    {
        if (!(Mathf.Abs(expected - actual) <= tolerance))
            throw new CheckFailed(what + ": expected <" + expected + "> within " + tolerance + ", got <" + actual + ">");
    }
}
