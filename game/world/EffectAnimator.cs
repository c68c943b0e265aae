using System.Collections;
using TovakEngine;

// A unit's effect objects: two fixed sets made once under the unit, each shown on request and
// hidden again when its clip has run at the quarter speed the effects are slowed to.
public class EffectAnimator : MonoBehaviour
{
    // Game data: the prefab names of the two sets, in index order.
    public static readonly string[] EffectNamesA = {
        "EffectSlash", "EffectThrust", "EffectShot", "EffectHit", "EffectCritical", "EffectGuard", "EffectHeal",
        "EffectPower", "EffectHaste", "EffectFire", "EffectFrost", "EffectSpark", "EffectGust", "EffectDust",
        "EffectSmoke",
    };
    public static readonly string[] EffectNamesB = { "EffectLevelUp", "EffectCheer" };

    public GameObject[] effectsA;
    public GameObject[] effectsB;

    public void Attach(Transform parent)
    {
        effectsA = Make(EffectNamesA, parent);
        effectsB = Make(EffectNamesB, parent);
    }

    // A name that does not load leaves its slot null (one line) instead of ending the unit's build.
    GameObject[] Make(string[] names, Transform parent)
    {
        var made = new GameObject[names.Length];
        for (int i = 0; i < names.Length; ++i)
        {
            var prefab = AssetLoader.Load(GameLiterals.EffectPrefabFolder, names[i], typeof(GameObject)) as GameObject;
            if (prefab == null)
            {
                Debug.LogErrorWithContext(GameLiterals.MissingEffectLine + GameLiterals.EffectPrefabFolder +
                                          GameLiterals.Separator + names[i], this);
                continue;
            }
            var effect = (GameObject)Instantiate(prefab);
            made[i] = effect;
            effect.AddComponent(typeof(AnimationSpeedSetter));
            effect.transform.parent = parent;
            effect.SetActiveRecursively(false);
        }
        return made;
    }

    public void PlayA(int index) { Play(At(effectsA, index)); }

    public void PlayB(int index) { Play(At(effectsB, index)); }

    // Before Attach, or past the set's end (a code of a weapon kind without effects), no effect.
    static GameObject At(GameObject[] set, int index)
    {
        return set != null && index >= 0 && index < set.Length ? set[index] : null;
    }

    public void HideAll()
    {
        foreach (GameObject[] set in new[] { effectsA, effectsB })
            if (set != null)
                foreach (GameObject effect in set)
                    if (effect != null)
                        effect.SetActiveRecursively(false);
    }

    void Play(GameObject effect)
    {
        if (effect == null)
            return;
        var animation = effect.GetComponent(typeof(Animation)) as Animation;
        if (animation == null || animation.clip == null)
            return;
        effect.SetActiveRecursively(true);
        animation.Play();
        StartCoroutine(HideAfter(effect, 4f * animation.clip.length));
    }

    // Hidden on the frame its time is up: a frame time that sums to a hair under the length (60
    // steps of 0.033333 s make 1.99998 s) does not keep it shown one frame longer.
    static IEnumerator HideAfter(GameObject effect, float seconds)
    {
        float end = Time.time + seconds - kTimeSlack;
        while (Time.time < end)
            yield return null;
        if (effect != null)
            effect.SetActiveRecursively(false);
    }

    const float kTimeSlack = 0.0005f;
}
