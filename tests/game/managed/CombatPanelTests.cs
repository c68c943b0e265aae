using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The battle's smaller panels over objects made here.
public static class CombatPanelTests
{
    static AuiButton Button(string name, Transform parent)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent;
        return (AuiButton)holder.AddComponent(typeof(AuiButton));
    }

    [GameTest]
    public static void EachLinkButtonOpensItsOwnAddress()
    {
        var root = new GameObject("Link Panel");
        var panel = (LinkPanel)root.AddComponent(typeof(LinkPanel));
        panel.button1 = Button("Link 1", root.transform);
        panel.button2 = Button("Link 2", root.transform);
        panel.button3 = Button("Link 3", root.transform);
        panel.Init();
        AuiButton[] buttons = { panel.button1, panel.button2, panel.button3 };
        var opened = new List<string>();
        foreach (AuiButton button in buttons)
        {
            Host.ClearOpenedURL();
            button.onClick(button);
            opened.Add(Host.LastOpenedURL());
        }
        for (int k = 0; k < 3; ++k)
        {
            Check.Equal(GameLiterals.LinkAddresses[k], opened[k], "link " + (k + 1));
            Check.That(opened[k].StartsWith("https://") && opened[k].Contains(".invalid/"), "a reserved address");
        }
        Check.That(opened[0] != opened[1] && opened[1] != opened[2] && opened[0] != opened[2], "three addresses");
        Object.DestroyImmediate(root);
    }

    // ---- Quick bar ----------------------------------------------------------------------------

    static T Sprite<T>(string name, Transform parent, int states) where T : SpriteView
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent;
        var sprite = (T)holder.AddComponent(typeof(T));
        var colours = new Color[states];
        for (int i = 0; i < states; ++i)
            colours[i] = new Color(i / (float)states, 0f, 0f);
        sprite.materials = SpriteFixtures.States(16f, 16f, colours);
        return sprite;
    }

    static GameObject Child(string name, Transform parent)
    {
        var child = new GameObject(name);
        child.transform.parent = parent;
        return child;
    }

    const int kOverlayStates = 8;

    static QuickBar Bar()
    {
        var root = new GameObject("Quick Bar");
        var bar = (QuickBar)root.AddComponent(typeof(QuickBar));
        bar.itemsRoot = Child("Items", root.transform);
        bar.skillsRoot = Child("Skills", root.transform);
        for (int i = 0; i < 2; ++i)
        {
            bar.itemGroups[i] = Child("Item Group " + i, bar.itemsRoot.transform);
            bar.itemButtons[i] = Sprite<AuiButton>("Item " + i, bar.itemGroups[i].transform, 2);
            bar.itemIcons[i] = Sprite<SpriteView>("Item Icon " + i, bar.itemGroups[i].transform, 4);
            bar.itemCooldowns[i] = Sprite<SpriteAnimator>("Item Cooldown " + i, bar.itemsRoot.transform, kOverlayStates);
            var text = Child("Item Count " + i, bar.itemGroups[i].transform);
            text.AddComponent(typeof(MeshRenderer));
            bar.itemCountTexts[i] = (TextMesh)text.AddComponent(typeof(TextMesh));
        }
        for (int s = 0; s < 3; ++s)
        {
            bar.skillGroups[s] = Child("Skill Group " + s, bar.skillsRoot.transform);
            bar.skillButtons[s] = Sprite<AuiButton>("Skill " + s, bar.skillGroups[s].transform, 2);
            bar.skillIcons[s] = Sprite<SpriteView>("Skill Icon " + s, bar.skillGroups[s].transform, QuickBar.SkillIds);
            bar.skillCooldowns[s] = Sprite<SpriteAnimator>("Skill Cooldown " + s, bar.skillsRoot.transform, kOverlayStates);
        }
        for (int w = 0; w < 3; ++w)
            bar.weaponButtons.Add(Sprite<AuiButton>("Weapon " + w, root.transform, 2));
        return bar;
    }

    static PartRecord Consumable(int id, int count, float cooldown, float first, float second)
    {
        var part = new PartRecord();
        part.id = id;
        part.kind = 2;
        part.count = count;
        part.stats = new StatBlock();
        part.stats.Value7 = cooldown;
        part.stats.Value8 = first;
        part.stats.Value9 = second;
        return part;
    }

    // The player record of the bar's tests: a hero of 100 life and 100 energy, skill 2 at level 1
    // costing 30 energy with a 4-s cooldown, skill 5 at level 1 without a cooldown, skill 7 not
    // learnt; the first weapon's loadout holds 2, 5 and 7.
    static void Player()
    {
        GameData.Home = new HomeState();
        var profile = new UnitStats();
        profile.baseLife = 100f;
        profile.baseEnergy = 100f;
        GameData.Profile = profile;
        profile.life = profile.GetMaxLife();
        profile.energy = profile.GetMaxEnergy();
        SkillTable.Entries[5 * 2] = new SkillEntry { Col13 = 30, Col14 = 4f };
        SkillTable.Entries[5 * 5] = new SkillEntry { Col13 = 0, Col14 = 0f };
        GameData.Home.skills.counters[2] = 1;
        GameData.Home.skills.counters[5] = 1;
        GameData.Home.skills.counters[7] = 0;
        GameData.Home.skillPicks[0] = new[] { 2, 5, 7 };
    }

    [GameTest]
    public static void ConsumablesRestoreTheirGaugeOnceEach()
    {
        int savedSounds = 0;
        SoundPlayer.probeHook = index => { if (index == 4) ++savedSounds; };
        try
        {
            // A: one left, 25 restored, no cooldown: used once, then gone.
            Player();
            QuickBar bar = Bar();
            GameData.Home.specialPart1 = Consumable(401, 1, 0f, 25f, 0f);
            bar.Show();
            UnitStats profile = GameData.Profile;
            float max = profile.GetMaxLife();
            profile.life = max - 10f;
            bar.OnItemAButton(bar.itemButtons[0]);
            Check.Equal(max, profile.life, "10 short with 25 restored: exactly the maximum");
            Check.Equal(0, GameData.Home.specialPart1.count, "the last one is used");
            Check.That(!bar.itemGroups[0].active && !bar.itemIcons[0].IsShown(), "its group and icon disappear");
            Check.Equal("0", bar.itemCountTexts[0].text, "its count");
            Check.That(!bar.itemCooldowns[0].IsShown(), "no cooldown: no overlay");
            profile.life = max - 50f;
            bar.OnItemAButton(bar.itemButtons[0]);
            Check.Equal(max - 50f, profile.life, "a press on none left does nothing");
            Check.Equal(1, savedSounds, "one sound");

            // A with a 2-s cooldown: the overlay runs and blocks the next press.
            GameData.Home.specialPart1 = Consumable(400, 3, 2f, 5f, 0f);
            bar.Render();
            bar.OnItemAButton(bar.itemButtons[0]);
            Check.Equal(2, GameData.Home.specialPart1.count, "used");
            Check.That(bar.itemCooldowns[0].IsShown() && bar.itemCooldowns[0].framesPerSecond == kOverlayStates / 2f,
                       "the overlay runs over the cooldown");
            bar.OnItemAButton(bar.itemButtons[0]);
            Check.Equal(2, GameData.Home.specialPart1.count, "refused while the overlay runs");

            // B restores energy, refused at no life; none equipped does nothing.
            GameData.Home.specialPart2 = Consumable(411, 2, 0f, 0f, 40f);
            float maxEnergy = profile.GetMaxEnergy();
            profile.energy = 0f;
            profile.life = 0f;
            bar.OnItemBButton(bar.itemButtons[1]);
            Check.That(profile.energy == 0f && GameData.Home.specialPart2.count == 2, "B refused at no life");
            profile.life = 1f;
            bar.OnItemBButton(bar.itemButtons[1]);
            Check.That(profile.energy == Mathf.Min(40f, maxEnergy) && GameData.Home.specialPart2.count == 1, "B restores energy");
            GameData.Home.specialPart2 = null;
            bar.OnItemBButton(bar.itemButtons[1]);
            Check.That(profile.energy == Mathf.Min(40f, maxEnergy), "no stack: nothing");
            Object.DestroyImmediate(bar.gameObject);
        }
        finally
        {
            SoundPlayer.probeHook = null;
        }
        // part id, item -> icon state
        int[][] icons = { new[] { 400, 0, 0 }, new[] { 401, 0, 1 }, new[] { 410, 1, 2 }, new[] { 411, 1, 3 } };
        foreach (int[] row in icons)
            Check.Equal(row[2], QuickBar.ItemIconState(row[1], Consumable(row[0], 1, 0f, 0f, 0f)), "icon of part " + row[0]);
    }

    // The demo catalogue's consumables: A (400, 401) restores life, B (410, 411) energy, each with
    // a cooldown.
    [GameTest]
    public static void TheDemoConsumablesCarryTheirCooldownsAndRestores()
    {
        GameData.Parts.Load();
        foreach (int id in new[] { 400, 401, 410, 411 })
        {
            PartRecord part = GameData.Parts.FindAny(id);
            Check.That(part != null && part.stats.Value7 > 0f, "part " + id + " has a cooldown");
            Check.That(id < 410 ? part.stats.Value8 > 0f : part.stats.Value9 > 0f, "part " + id + " restores its gauge");
        }
    }

    [GameTest]
    public static IEnumerator SkillsCostEnergyAndCoolDown()
    {
        Player();
        QuickBar bar = Bar();
        bar.Show();
        UnitStats profile = GameData.Profile;
        Check.That(bar.skillGroups[0].active && bar.skillGroups[1].active, "learnt skills show");
        Check.That(!bar.skillGroups[2].active, "an unlearnt skill in the loadout is an empty slot");
        Check.Equal(2, bar.skillIcons[0].state, "the icon shows the skill id");
        bar.OnSkillButton(bar.skillButtons[2]);
        Check.Equal(-1f, bar.cooldowns[7], "the empty slot does nothing");

        // energy -> used, energy after
        float[][] rows = { new[] { 29f, 0f, 29f }, new[] { 30f, 1f, 0f } };
        foreach (float[] row in rows)
        {
            profile.energy = row[0];
            bar.cooldowns[2] = -1f;
            bar.OnSkillButton(bar.skillButtons[0]);
            Check.Equal(row[2], profile.energy, "energy " + row[0]);
            Check.Equal(row[1] > 0f ? 4f : -1f, bar.cooldowns[2], "cooldown after energy " + row[0]);
        }
        Check.That(bar.skillCooldowns[0].IsShown() && bar.skillCooldowns[0].state == 0, "the overlay starts at frame 0");
        profile.energy = 100f;
        bar.OnSkillButton(bar.skillButtons[0]);
        Check.Equal(100f, profile.energy, "a second press during the cooldown does nothing");

        // seconds left of 4 -> overlay frame
        float[][] frames = { new[] { 3f, 2f }, new[] { 1f, 6f }, new[] { 4f, 0f }, new[] { 0f, 7f } };
        foreach (float[] row in frames)
        {
            bar.ShowCooldown(0, 2, row[0], 4f);
            Check.Equal((int)row[1], bar.skillCooldowns[0].state, row[0] + " s left");
        }
        bar.ShowCooldown(0, 2, -1f, 4f);
        Check.That(!bar.skillCooldowns[0].IsShown(), "ready: hidden");
        bar.ShowCooldown(0, 2, 0f, 0f);
        Check.That(!bar.skillCooldowns[0].IsShown(), "no length: hidden");

        // A skill without a cooldown is ready again at the next frame.
        bar.OnSkillButton(bar.skillButtons[1]);
        Check.Equal(0f, bar.cooldowns[5], "cooldown 0 while it starts");
        yield return null;
        Check.Equal(-1f, bar.cooldowns[5], "ready the next frame");
        Object.DestroyImmediate(bar.gameObject);
    }

    // A saved level past the last reads as the last, as the skill panels read it; below 1 is unlearnt.
    [GameTest]
    public static void ASavedSkillLevelAboveTheMaximumShowsAsTheMaximum()
    {
        // saved level of skill 7 -> shown (record level), or empty
        int[][] rows = { new[] { 9, 5 }, new[] { 6, 5 }, new[] { 5, 5 }, new[] { 0, -1 }, new[] { -3, -1 } };
        foreach (int[] row in rows)
        {
            Player();
            GameData.Home.skills.counters[7] = row[0];
            SkillTable.Entries[5 * 7 + 4] = new SkillEntry { Col14 = 2f };
            QuickBar bar = Bar();
            bar.Show();
            SkillEntry record = QuickBar.SkillRecord(7);
            Check.Equal(row[1] > 0, bar.skillGroups[2].active, "saved level " + row[0] + ": the slot shows");
            Check.That(row[1] > 0 ? record == SkillLoadoutRule.Record(7, row[1]) : record == null,
                       "saved level " + row[0] + ": the record of level " + row[1]);
            Object.DestroyImmediate(bar.gameObject);
        }
    }

    static PartRecord Weapon(int id)
    {
        var part = new PartRecord();
        part.id = id;
        part.stats = new StatBlock();
        return part;
    }

    [GameTest]
    public static void WeaponPressesMoveToTheNextEquippedEntry()
    {
        // equipped entries, pressed button -> current weapon (-1: unchanged at 1)
        object[][] cases = {
            new object[] { new[] { true, false, false }, 0, 0 },
            new object[] { new[] { true, false, true }, 0, 2 },
            new object[] { new[] { true, true, true }, 2, 0 },
            new object[] { new[] { false, false, false }, 0, -1 },
        };
        foreach (object[] c in cases)
        {
            Player();
            var set = (bool[])c[0];
            for (int e = 0; e < 3; ++e)
                GameData.Home.mainSlots[e] = set[e] ? Weapon(100 + e) : null;
            QuickBar bar = Bar();
            bar.Show();
            bar.currentWeapon = 1;
            bar.OnWeaponButton(bar.weaponButtons[(int)c[1]]);
            int expected = (int)c[2] < 0 ? 1 : (int)c[2];
            string what = string.Join(",", System.Array.ConvertAll(set, b => b ? "1" : "0")) + " press " + c[1];
            Check.Equal(expected, bar.currentWeapon, what);
            if ((int)c[2] >= 0)
                for (int k = 0; k < 3; ++k)
                    Check.Equal(k == expected, bar.weaponButtons[k].IsShown(), what + ": highlight " + k);
            Object.DestroyImmediate(bar.gameObject);
        }
    }

    [GameTest]
    public static IEnumerator OnlyTheFirstShortcutOfAFrameActsAndSmallScreensScaleUp()
    {
        bool large = DeviceProfile.largeScreen;
        DeviceProfile.largeScreen = false;
        Player();
        QuickBar bar = Bar();
        GameData.Home.specialPart1 = Consumable(400, 2, 0f, 5f, 0f);
        bar.Show();
        DeviceProfile.largeScreen = large;
        Check.That(bar.itemsRoot.transform.localScale == new Vector3(1.3f, 1.3f, 1f) &&
                       bar.skillsRoot.transform.localScale == new Vector3(1.3f, 1.3f, 1f), "both halves at 1.3");
        Host.Key(49, true);
        Host.Key(51, true);
        yield return null;
        Host.Key(49, false);
        Host.Key(51, false);
        Check.Equal(1, GameData.Home.specialPart1.count, "key 1 uses item A");
        Check.Equal(-1f, bar.cooldowns[2], "key 3 in the same frame does nothing");
        Check.Equal(100f, GameData.Profile.energy, "no energy spent");
        Object.DestroyImmediate(bar.gameObject);
    }

    // ---- Settings panel -------------------------------------------------------------------------

    static SettingsPanel Settings()
    {
        var root = new GameObject("Settings Panel");
        var panel = (SettingsPanel)root.AddComponent(typeof(SettingsPanel));
        panel.applyButton = Sprite<AuiButton>("Apply", root.transform, 2);
        panel.cancelButton = Sprite<AuiButton>("Cancel", root.transform, 2);
        panel.applyButton.passMessageLock = true;
        panel.cancelButton.passMessageLock = true;
        panel.soundKnob = Child("Sound Knob", root.transform).transform;
        panel.musicKnob = Child("Music Knob", root.transform).transform;
        panel.soundKnob.transform.position = new Vector3(0f, 118f, -1f);
        panel.musicKnob.transform.position = new Vector3(0f, 39f, -1f);
        for (int k = 0; k < 3; ++k)
        {
            panel.qualityButtons.Add(Sprite<AuiButton>("Quality " + k, root.transform, 2));
            panel.qualityButtons[k].tag = k;
            panel.qualityLabels.Add(Sprite<SpriteView>("Quality Label " + k, root.transform, 2));
        }
        for (int k = 0; k < 2; ++k)
        {
            panel.sizeButtons.Add(Sprite<AuiButton>("Size " + k, root.transform, 2));
            panel.sizeButtons[k].tag = k;
            panel.sizeLabels.Add(Sprite<SpriteView>("Size Label " + k, root.transform, 2));
        }
        panel.Initialise();
        return panel;
    }

    [GameTest]
    public static void TheSliderAndItsRows()
    {
        // share of the slider's width -> volume
        float[][] slider = { new[] { 0.049f, 0f }, new[] { 0.055f, 5f }, new[] { 0.959f, 95f }, new[] { 0.965f, 100f } };
        foreach (float[] row in slider)
            Check.Equal((int)row[1], SettingsPanel.SliderValue(-240f + row[0] * 236f), "at " + row[0] * 100f + " %");
        SettingsPanel panel = Settings();
        panel.Open();
        // y -> sound changed, music changed
        object[][] rows = {
            new object[] { 86f, true, false }, new object[] { 150f, true, false }, new object[] { 7f, false, true },
            new object[] { 71f, false, true }, new object[] { 85f, false, false }, new object[] { 72f, false, false },
        };
        foreach (object[] row in rows)
        {
            DeviceProfile.soundVolume = DeviceProfile.musicVolume = 100;
            panel.soundVolume = panel.musicVolume = 100;
            panel.Drag(-122f, (float)row[0]);
            string what = "y " + row[0];
            Check.Equal((bool)row[1] ? 50 : 100, DeviceProfile.soundVolume, what + ": sound");
            Check.Equal((bool)row[2] ? 50 : 100, DeviceProfile.musicVolume, what + ": music");
        }
        Check.Near(new Vector3(SettingsPanel.KnobX(50), 39f, -1f), panel.musicKnob.transform.position, "the knob follows");
        int before = panel.musicVolume;
        panel.Drag(-241f, 40f);
        panel.Drag(-3f, 40f);
        Check.Equal(before, panel.musicVolume, "beside the slider: nothing");
        panel.OnQualityButton(panel.qualityButtons[1]);
        panel.OnSizeButton(panel.sizeButtons[0]);
        Check.That(panel.qualityButtons[1].state == 1 && panel.qualityLabels[1].state == 1 && panel.qualityButtons[2].state == 0,
                   "the chosen tier shows");
        Check.That(panel.sizeButtons[0].state == 1 && panel.sizeLabels[1].state == 0 && !panel.largeInterface, "the normal size");
        panel.Close();
        Object.DestroyImmediate(panel.gameObject);
    }

    [GameTest]
    public static void DraggedMusicIsHeardAtOnceAndApplySavesTheSevenInts()
    {
        DeviceProfile.Save();
        int savedMusic = DeviceProfile.musicVolume;
        var music = new GameObject("Music");
        var source = (AudioSource)music.AddComponent(typeof(AudioSource));
        DeviceProfile.musicSource = source;
        SettingsPanel panel = Settings();
        AuiButton outside = Sprite<AuiButton>("Outside", null, 2);
        panel.Open();
        Check.That(AuiButton.messageLock, "the message lock while open");
        Check.That(!outside.TryPress(Vector3.zero), "a button outside the panel is locked");
        panel.Drag(-122f, 40f);
        Check.That(Mathf.Abs(source.volume - 0.5f) < 0.001f, "the music source at half volume in the same frame");
        panel.OnCancelButton(panel.cancelButton);
        Check.That(!AuiButton.messageLock && !panel.gameObject.active, "closed");
        Check.Equal(50, DeviceProfile.musicVolume, "cancel keeps the dragged volume");
        Check.Equal(savedMusic, PlayerPrefs.GetInt(GameLiterals.DeviceKeys[2]), "unsaved");

        panel.Open();
        panel.Drag(-240f + 0.3f * 236f, 100f);
        panel.OnQualityButton(panel.qualityButtons[0]);
        panel.OnSizeButton(panel.sizeButtons[0]);
        panel.OnApplyButton(panel.applyButton);
        int[] expected = { 0, 30, 50, 0, DeviceProfile.language, DeviceProfile.lastSlot, DeviceProfile.infoPageOpen ? 1 : 0 };
        for (int i = 0; i < expected.Length; ++i)
            Check.Equal(expected[i], PlayerPrefs.GetInt(GameLiterals.DeviceKeys[i]), "saved int " + i);
        Check.That(!panel.gameObject.active && !AuiButton.messageLock, "apply closes");

        Object.DestroyImmediate(music);
        SettingsPanel.ApplyMusicVolume();
        Check.That((object)DeviceProfile.musicSource == null, "a destroyed source is cleared");
        DeviceProfile.largeScreen = true;
        DeviceProfile.qualityTier = 2;
        DeviceProfile.soundVolume = DeviceProfile.musicVolume = 100;
        DeviceProfile.Save();
        Object.DestroyImmediate(panel.gameObject);
        Object.DestroyImmediate(outside.gameObject);
        foreach (MessageView view in (MessageView[])Object.FindObjectsOfType(typeof(MessageView)))
            Object.DestroyImmediate(view.gameObject);
        AuiButton.messageLock = false;
    }
}
