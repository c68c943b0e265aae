using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// What the runs on the game bundle's own levels share: presses on a button where the player
// would touch it, level waits and frame grabs.
public static class GameRunFixtures
{
    // A press and release on the middle of the button's screen rectangle; the release fires it.
    public static IEnumerator Press(AuiButton button)
    {
        Check.That(button != null && button.camera != null, "a button with its camera to press");
        button.UpdateScreenRect();
        float x = (button.screenMin.x + button.screenMax.x) * 0.5f;
        float y = Screen.height - (button.screenMin.y + button.screenMax.y) * 0.5f;
        Host.Touch(0, 0, x, y);
        yield return null;
        Host.Touch(0, 3, x, y);
        yield return null;
    }

    // The level loaded and its first frames run, so its behaviours have started.
    public static IEnumerator UntilLoaded(string level)
    {
        for (int frames = 0; (Application.isLoadingLevel || Application.loadedLevelName != level) && frames < 600; ++frames)
            yield return null;
        Check.Equal(level, Application.loadedLevelName, "the level loaded");
        yield return SpriteFixtures.Frames(2);
    }

    // A grid of the last drawn frame's pixels; call after WaitForEndOfFrame.
    public static Color[] Grab()
    {
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        var samples = new List<Color>();
        for (int y = 8; y < h; y += h / 32)
            for (int x = 8; x < w; x += w / 48)
                samples.Add(shot.GetPixel(x, y));
        Object.Destroy(shot);
        return samples.ToArray();
    }

    public static int Differences(Color[] a, Color[] b)
    {
        int n = 0;
        for (int i = 0; i < a.Length && i < b.Length; ++i)
            if (Mathf.Abs(a[i].r - b[i].r) + Mathf.Abs(a[i].g - b[i].g) + Mathf.Abs(a[i].b - b[i].b) > 0.06f)
                ++n;
        return n;
    }

    // The probe, which lives across level loads and prints its lines for the ctest case, with its
    // sound and level-load hooks (set when it wakes) wrapped to record what passes.
    public static IEnumerator Probe(List<int> sounds, List<string> loads)
    {
        if (Object.FindObjectOfType(typeof(GameProbe)) == null)
            new GameObject("Probe").AddComponent(typeof(GameProbe));
        yield return null;
        System.Action<int> sound = SoundPlayer.probeHook;
        SoundPlayer.probeHook = index => {
            sounds.Add(index);
            if (sound != null)
                sound(index);
        };
        System.Action<string, int> load = SceneBase.levelLoadHook;
        SceneBase.levelLoadHook = (level, kind) => {
            loads.Add(level + " kind " + kind + " mode " + GameBootstrap.battleMode);
            if (load != null)
                load(level, kind);
        };
    }
}
