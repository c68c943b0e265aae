using TovakEngine;

// The world demo written with --with-tests and --probe: its level holds the runner and the probe
// beside the demo's own objects.
public static class WorldBundleTests
{
    [GameTest]
    public static void TheLevelHoldsTheDemoTheRunnerAndTheProbe()
    {
        GameObject probe = GameObject.Find("Game Probe");
        Check.That(probe != null && probe.GetComponent(typeof(GameProbe)) != null, "the probe's object");
        Check.That(GameObject.Find("Test Runner") != null, "the runner's object");
        Check.That(GameObject.Find("World Demo") != null, "the demo's object");
        Check.That(Shader.Find(GameLiterals.SpriteShaderName) != null, "the sprite shader is mapped");
    }
}
