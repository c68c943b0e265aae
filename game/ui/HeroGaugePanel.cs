using System.Collections;
using System.Globalization;
using TovakEngine;

// The hero's two gauges, experience and level.
public class HeroGaugePanel : MonoBehaviour
{
    public SpriteView gauge1Bar;
    public SpriteView gauge2Bar;
    public SpriteView experienceBar;
    public TextMesh levelText;

    public const float PassSeconds = 0.2f;

    // A bar's filled part: nothing for a maximum of 0 or less, never past full.
    public static float Fraction(float value, float maximum)
    {
        if (!(maximum > 0f))
            return 0f;
        return Mathf.Clamp01(value / maximum);
    }

    public void Show(bool live)
    {
        gameObject.SetActiveRecursively(true);
        foreach (SpriteView bar in new[] { gauge1Bar, gauge2Bar, experienceBar })
            if (bar != null)
                bar.ownMaterials = true;
        if (live)
            StartCoroutine("UpdateRoutine");
        SceneBase.RefreshTextFonts(transform);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
        StopAllCoroutines();
    }

    // Only the width changes, and only when the value did.
    static void Redraw(SpriteView bar, float value, float maximum, ref float last)
    {
        if (value == last)
            return;
        last = value;
        if (bar == null)
            return;
        Rect r = bar.uvRect;
        r.width = Fraction(value, maximum);
        bar.uvRect = r;
        bar.Refresh(0);
    }

    IEnumerator UpdateRoutine()
    {
        float life = -1f, energy = -1f, experience = -1f;
        while (true)
        {
            UnitStats hero = GameData.Profile;
            if (hero != null)
            {
                Redraw(gauge1Bar, hero.life, hero.GetMaxLife(), ref life);
                Redraw(gauge2Bar, hero.energy, hero.GetMaxEnergy(), ref energy);
                Redraw(experienceBar, hero.experience, GameData.ExperienceToNext(hero), ref experience);
                if (levelText != null)
                    levelText.text = hero.level.ToString(CultureInfo.InvariantCulture);
            }
            yield return new WaitForSeconds(PassSeconds);
        }
    }
}
