using System.Collections;
using TovakEngine;

// The game probe's lines; the ctest case reads them from the host's output.
public static class ProbeTests
{
    [GameTest]
    public static IEnumerator PressesAreReportedWithTheButtonUnderThem()
    {
        new GameObject("Probe").AddComponent(typeof(GameProbe));
        var panel = new GameObject("Probe Panel");
        AuiButton button = SpriteFixtures.Button("Probe Button", 0f, 0f, 100f, 50f);
        button.transform.parent = panel.transform;
        yield return null;
        SpriteFixtures.Touch(0, 0, 10f, 5f);
        yield return null;
        SpriteFixtures.Touch(0, 3, 10f, 5f);
        yield return null;
        SpriteFixtures.Touch(0, 0, 300f, 200f);
        yield return null;
        SpriteFixtures.Touch(0, 3, 300f, 200f);
        yield return null;
        Check.That(GameProbe.ButtonAt(new Vector3(490f, 325f, 0f)) == button, "the button under the point");
        SoundPlayer.probeHook(3);

        var settings = new GameObject("Probe Settings");
        settings.AddComponent(typeof(SettingsPanel));
        yield return null;
        settings.active = false;
        yield return null;
    }
}
