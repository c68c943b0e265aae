using System.Collections.Generic;
using TovakEngine;

// The battle's quick bar: two consumables, three skills and the weapons.
public class QuickBar : MonoBehaviour
{
    // Set in the prefab; the bar never reads it.
    public GameObject unused;
    public GameObject[] skillGroups = new GameObject[3];
    public AuiButton[] itemButtons = new AuiButton[2];
    public AuiButton[] skillButtons = new AuiButton[3];
    public SpriteView[] itemIcons = new SpriteView[2];
    public SpriteView[] skillIcons = new SpriteView[3];
    public SpriteAnimator[] itemCooldowns = new SpriteAnimator[2];
    public SpriteAnimator[] skillCooldowns = new SpriteAnimator[3];
    public List<AuiButton> weaponButtons = new List<AuiButton>();
    public GameObject[] itemGroups = new GameObject[2];
    public TextMesh[] itemCountTexts = new TextMesh[2];
    public GameObject itemsRoot;
    public GameObject skillsRoot;
    public BattleUnit hero;
    public float[] cooldowns = new float[15];
    public int currentWeapon;

    public const int SkillIds = 15;
    const int kSkillLevels = 5;
    const int kKeyItemA = 49;
    const int kKeyItemB = 50;
    const int kKeySkill0 = 51;
    const int kItemSound = 4;

    public void Show()
    {
        gameObject.SetActiveRecursively(true);
        float scale = DeviceProfile.largeScreen ? 1f : 1.3f;
        foreach (GameObject root in new[] { itemsRoot, skillsRoot })
            if (root != null)
                root.transform.localScale = new Vector3(scale, scale, 1f);
        cooldowns = new float[SkillIds];
        for (int i = 0; i < SkillIds; ++i)
            cooldowns[i] = -1f;
        currentWeapon = 0;
        HighlightWeapon(0);
        Wire();
        Render();
        foreach (SpriteAnimator overlay in itemCooldowns)
            Hide(overlay);
        foreach (SpriteAnimator overlay in skillCooldowns)
            Hide(overlay);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }

    static void Hide(SpriteView view)
    {
        if (view != null)
            view.SetState(false);
    }

    static int StateCount(SpriteView view)
    {
        int count = view.GetStateCount();
        return count > 0 ? count : view.materials != null ? view.materials.Length : 0;
    }

    public void Wire()
    {
        if (itemButtons.Length > 0 && itemButtons[0] != null)
            itemButtons[0].onClick = OnItemAButton;
        if (itemButtons.Length > 1 && itemButtons[1] != null)
            itemButtons[1].onClick = OnItemBButton;
        for (int k = 0; k < skillButtons.Length; ++k)
            if (skillButtons[k] != null)
            {
                skillButtons[k].onClick = OnSkillButton;
                skillButtons[k].tag = k;
            }
        for (int k = 0; k < weaponButtons.Count; ++k)
            if (weaponButtons[k] != null)
            {
                weaponButtons[k].onClick = OnWeaponButton;
                weaponButtons[k].tag = k;
            }
        SceneBase.RefreshTextFonts(transform);
    }

    public void HighlightWeapon(int entry)
    {
        for (int k = 0; k < weaponButtons.Count; ++k)
            if (weaponButtons[k] != null)
                weaponButtons[k].SetState(k == entry);
    }

    static bool Available(PartRecord part)
    {
        return part != null && part.count != 0;
    }

    // Consumable icon states: A shows 1 for part 401 else 0, B 3 for part 411 else 2.
    public static int ItemIconState(int item, PartRecord part)
    {
        if (item == 0)
            return part != null && part.id == 401 ? 1 : 0;
        return part != null && part.id == 411 ? 3 : 2;
    }

    void RenderItem(int item, PartRecord part)
    {
        bool available = Available(part);
        SpriteView icon = item < itemIcons.Length ? itemIcons[item] : null;
        if (icon != null)
        {
            icon.SetState(available);
            if (available)
                icon.Refresh(ItemIconState(item, part));
        }
        if (item < itemGroups.Length && itemGroups[item] != null)
            itemGroups[item].SetActiveRecursively(available);
        if (available && item < itemCountTexts.Length && itemCountTexts[item] != null)
            itemCountTexts[item].text = part.count.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    // The skill record of a loadout id at the player's level of it, read as the skill panels read
    // it (a saved level above the maximum is the maximum); none for an id outside the 15 skills or
    // an unlearnt skill, which count as an empty slot.
    public static SkillEntry SkillRecord(int id)
    {
        if (id < 0 || id >= SkillIds)
            return null;
        return SkillLoadoutRule.Record(id, SkillLoadoutRule.Level(id));
    }

    int LoadoutId(int slot)
    {
        int[][] picks = GameData.Home.skillPicks;
        if (picks == null || currentWeapon < 0 || currentWeapon >= picks.Length || picks[currentWeapon] == null ||
            slot >= picks[currentWeapon].Length)
            return -1;
        int id = picks[currentWeapon][slot];
        return SkillRecord(id) != null ? id : -1;
    }

    public void Render()
    {
        HomeState home = GameData.Home;
        RenderItem(0, home.specialPart1);
        RenderItem(1, home.specialPart2);
        foreach (GameObject group in skillGroups)
            if (group != null)
                group.SetActiveRecursively(false);
        for (int s = 0; s < skillGroups.Length; ++s)
        {
            int id = LoadoutId(s);
            if (skillGroups[s] != null)
                skillGroups[s].SetActiveRecursively(id > -1);
            if (id <= -1)
                continue;
            if (s < skillIcons.Length && skillIcons[s] != null)
                skillIcons[s].Refresh(id);
            if (s < skillButtons.Length && skillButtons[s] != null)
                skillButtons[s].tag = s;
            float total = SkillRecord(id).Col14;
            ShowCooldown(s, id, cooldowns[id], total);
        }
    }

    public void ShowCooldown(int slot, int id, float left, float total)
    {
        SpriteAnimator overlay = slot >= 0 && slot < skillCooldowns.Length ? skillCooldowns[slot] : null;
        if (overlay == null)
            return;
        // A cooldown of no length shows nothing (and divides by nothing).
        if (!(left >= 0f) || !(total > 0f))
        {
            overlay.SetState(false);
            return;
        }
        overlay.SetState(true);
        int n = StateCount(overlay);
        int frame = (int)(n * (total - left) / total);
        frame = Mathf.Clamp(frame, 0, Mathf.Max(0, n - 1));
        overlay.framesPerSecond = n / total;
        overlay.Refresh(frame);
        overlay.Play(false, true);
    }

    bool HeroAlive()
    {
        return GameData.Profile.life != 0f;
    }

    void UseItem(int item, PartRecord part, bool secondGauge)
    {
        SpriteAnimator overlay = item < itemCooldowns.Length ? itemCooldowns[item] : null;
        if ((overlay != null && overlay.IsShown()) || !HeroAlive() || part == null)
            return;
        UnitStats profile = GameData.Profile;
        if (part.count > 0)
        {
            if (secondGauge)
                profile.energy = Mathf.Min(profile.energy + part.stats.Value9, profile.GetMaxEnergy());
            else
                profile.life = Mathf.Min(profile.life + part.stats.Value8, profile.GetMaxLife());
            part.count = Mathf.Max(0, part.count - 1);
            float cooldown = part.stats.Value7;
            // Without a cooldown the overlay stays hidden and the item is usable at once.
            if (overlay != null && cooldown > 0f)
            {
                overlay.SetState(true);
                overlay.framesPerSecond = StateCount(overlay) / cooldown;
                overlay.PlayFrom(0, false, true);
            }
            GameData.Sounds.PlayByIndex(kItemSound, Vector3.zero);
            if (hero != null)
            {
                EffectAnimator effects = hero.Effects();
                if (effects != null)
                    effects.PlayB(0);
            }
        }
        if (item < itemCountTexts.Length && itemCountTexts[item] != null)
            itemCountTexts[item].text = part.count.ToString(System.Globalization.CultureInfo.InvariantCulture);
        if (part.count == 0)
        {
            if (item < itemIcons.Length && itemIcons[item] != null)
                itemIcons[item].SetState(false);
            if (item < itemGroups.Length && itemGroups[item] != null)
                itemGroups[item].SetActiveRecursively(false);
        }
    }

    public void OnItemAButton(AuiButton button)
    {
        UseItem(0, GameData.Home.specialPart1, false);
    }

    // Refused at no life too, as item A is.
    public void OnItemBButton(AuiButton button)
    {
        UseItem(1, GameData.Home.specialPart2, true);
    }

    public void OnSkillButton(AuiButton button)
    {
        int slot = button != null ? button.tag : -1;
        if (slot < 0 || slot >= skillGroups.Length)
            return;
        int id = LoadoutId(slot);
        if (id <= -1 || cooldowns[id] >= 0f)
            return;
        SkillEntry record = SkillRecord(id);
        UnitStats profile = GameData.Profile;
        if (profile.energy < record.Col13)
            return;
        profile.energy -= record.Col13;
        if (hero != null)
        {
            hero.nextAttackType = 1;
            hero.nextAttackVariant = id % kSkillLevels;
            hero.StartAttack(record);
        }
        cooldowns[id] = record.Col14;
        ShowCooldown(slot, id, record.Col14, record.Col14);
    }

    // The next equipped weapon after the pressed entry, wrapping; nothing when none is equipped.
    public void OnWeaponButton(AuiButton button)
    {
        PartRecord[] slots = GameData.Home.mainSlots;
        if (button == null || slots == null || slots.Length == 0)
            return;
        int e = button.tag + 1;
        if (e < 0 || e >= slots.Length)
            e = 0;
        int tries = 0;
        while (slots[e] == null && tries < slots.Length)
        {
            e = (e + 1) % slots.Length;
            ++tries;
        }
        if (slots[e] == null)
            return;
        if (hero != null)
            hero.SetAction(e + 1, slots[e].id);
        currentWeapon = e;
        Render();
        HighlightWeapon(e);
    }

    void Update()
    {
        Tick();
    }

    public void Tick()
    {
        if (Input.GetKeyDownIntFront(kKeyItemA))
            OnItemAButton(itemButtons.Length > 0 ? itemButtons[0] : null);
        else if (Input.GetKeyDownIntFront(kKeyItemB))
            OnItemBButton(itemButtons.Length > 1 ? itemButtons[1] : null);
        else
        {
            for (int k = 0; k < 3; ++k)
                if (Input.GetKeyDownIntFront(kKeySkill0 + k))
                {
                    if (k < skillButtons.Length && skillButtons[k] != null)
                        OnSkillButton(skillButtons[k]);
                    break;
                }
        }
        // Every running entry counts down, 0 too, so a skill without a cooldown is ready again
        // at the next frame.
        for (int i = 0; i < cooldowns.Length; ++i)
        {
            if (cooldowns[i] < 0f)
                continue;
            cooldowns[i] -= Time.deltaTime;
            if (cooldowns[i] <= 0f)
                cooldowns[i] = -1f;
        }
    }
}
