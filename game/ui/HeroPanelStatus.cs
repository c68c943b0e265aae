using System.Globalization;
using TovakEngine;

// The hero panel's status side: level, gauges and experience with their bars, the player's name,
// seven stat values with their captions, the training-points badge, the training sub-panel and
// the turning 3D preview of the hero.
public partial class HeroPanel
{
    public TextMesh heroLevelText;
    public TextMesh gauge1Text;
    public TextMesh gauge2Text;
    public TextMesh experienceText;
    public SpriteView gauge1Bar;
    public SpriteView gauge2Bar;
    public SpriteView experienceBar;
    public TextMesh playerNameText;
    public TextMesh[] statTexts = new TextMesh[7];
    public TextMesh[] captionTexts = new TextMesh[7];
    public GameObject pointsBadge;
    public TextMesh pointsText;
    public SpriteAnimator pointsAnimator;
    public GameObject trainingPanel;
    public AuiButton trainButton;
    public AuiButton trainCancelButton;
    public AuiButton trainConfirmButton;
    public AuiButton[] plusButtons;
    public TextMesh[] addedTexts;
    public UnitStats workingCopy;
    public int[] addedPoints;
    public BattleUnit heroUnit;
    public GameObject previewAnchor;
    public AttachmentSpawner previewModel;
    public bool dragging;
    public Vector3 lastDragPoint;
    public Vector3 dragAreaMin = new Vector3(-293, -180, 0);
    public Vector3 dragAreaMax = new Vector3(-74, 128, 0);

    public const float NameWidth = 230f;
    public const int PreviewLayer = 14;
    bool m_PreviewMissingLogged;

    static string Decimal(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    // A part of a whole, in double precision; a whole of 0 or below is none of it (no NaN or
    // infinity on screen).
    public static double Fraction(double part, double whole)
    {
        return whole > 0.0 ? part / whole : 0.0;
    }

    public static int ExperiencePercent(UnitStats h)
    {
        return (int)System.Math.Truncate(Fraction((double)h.experience * 100.0, GameData.ExperienceToNext(h)));
    }

    static void SetText(TextMesh text, string value)
    {
        if (text != null)
            text.text = value;
    }

    static void SetBar(SpriteView bar, double fraction)
    {
        if (bar == null)
            return;
        bar.uvRect = new Rect(0f, 0f, (float)fraction, 1f);
        if (!bar.ownMaterials)
        {
            // The copies that show a part of the texture are made when the sprite builds.
            bar.ownMaterials = true;
            bar.Build();
        }
        bar.Refresh(0);
    }

    void WriteCaptions()
    {
        string[] captions = {
            UIText.HeroCaption0, UIText.HeroCaption1, UIText.HeroCaption2, UIText.HeroCaption3,
            UIText.HeroCaption4, UIText.HeroCaption5, UIText.HeroCaption6,
        };
        if (captionTexts != null)
            for (int i = 0; i < captionTexts.Length && i < captions.Length; ++i)
                SetText(captionTexts[i], captions[i]);
    }

    void ShowStats(UnitStats h)
    {
        if (statTexts == null)
            return;
        int[] values = { h.baseValue1, h.GetAttack(), h.GetDefence(), h.GetPower(), h.GetSkill(), h.GetGuard(), h.GetCritical() };
        for (int i = 0; i < statTexts.Length && i < values.Length; ++i)
            SetText(statTexts[i], Decimal(values[i]));
    }

    public void ShowStatus()
    {
        UnitStats h = GameData.Profile;
        SetText(heroLevelText, GameLiterals.HeroLevelPrefix + Decimal(h.level));
        int life = h.GetMaxLife(), energy = h.GetMaxEnergy();
        SetText(gauge1Text, PartStatRows.Number(h.life) + GameLiterals.GaugeSeparator + Decimal(life));
        SetText(gauge2Text, PartStatRows.Number(h.energy) + GameLiterals.GaugeSeparator + Decimal(energy));
        SetText(experienceText, Decimal(ExperiencePercent(h)) + GameLiterals.PartPercentSuffix);
        if (playerNameText != null)
        {
            playerNameText.text = GameData.Home.homeText;
            SceneBase.FitTextWidth(playerNameText, NameWidth);
        }
        SetBar(gauge1Bar, Fraction(h.life, life));
        SetBar(gauge2Bar, Fraction(h.energy, energy));
        SetBar(experienceBar, Fraction(h.experience, GameData.ExperienceToNext(h)));
        ShowStats(h);
        ShowSlotIcons();
    }

    static void ShowSlotIcon(SpriteView icon, PartRecord part)
    {
        if (icon == null)
            return;
        if (part == null)
        {
            icon.SetState(false);
            return;
        }
        icon.shown = true;
        int index = IconIndexOf(part.id);
        icon.Refresh(index >= 0 ? index : icon.state);
    }

    void ShowStackBadge(int n, PartRecord part)
    {
        GameObject badge = stackCountBadges != null && n < stackCountBadges.Length ? stackCountBadges[n] : null;
        if (badge == null)
            return;
        badge.SetActiveRecursively(part != null);
        if (part != null && stackCountTexts != null && n < stackCountTexts.Length)
            SetText(stackCountTexts[n], Decimal(part.count));
    }

    void ShowSlotIcons()
    {
        HomeState home = GameData.Home;
        for (int n = 0; n < 3; ++n)
        {
            ShowSlotIcon(slotIconsA[n], home.mainSlots[n]);
            ShowSlotIcon(slotIconsB[n], home.sideSlots[n]);
        }
        ShowSlotIcon(slotIconC, home.specialPart3);
        ShowSlotIcon(slotIconD, home.specialPart1);
        ShowSlotIcon(slotIconE, home.specialPart2);
        ShowStackBadge(0, home.specialPart1);
        ShowStackBadge(1, home.specialPart2);
    }

    public void ShowPointsBadge()
    {
        int p = GameData.Profile.points;
        if (pointsBadge != null)
            pointsBadge.SetActiveRecursively(p > 0);
        if (p <= 0)
            return;
        SetText(pointsText, Decimal(p));
        if (pointsAnimator != null)
            pointsAnimator.Play(true, false);
    }

    void WireTraining()
    {
        Wire(trainButton, OnTrainButton);
        Wire(trainCancelButton, OnTrainCancel);
        Wire(trainConfirmButton, OnTrainConfirm);
        Wire(plusButtons, OnPlusButton, true);
    }

    static void Enable(AuiButton button)
    {
        if (button != null)
            button.enabled = true;
    }

    public void OnTrainButton(AuiButton button)
    {
        OpenTraining();
    }

    public void OpenTraining()
    {
        AuiButton.SetEnabledRecursive(transform, false);
        Enable(trainCancelButton);
        if (plusButtons != null)
            foreach (AuiButton plus in plusButtons)
                Enable(plus);
        Enable(trainConfirmButton);
        UnitStats h = GameData.Profile;
        workingCopy = h.Clone();
        workingCopy.equipment = h.equipment;
        workingCopy.weaponSlot = h.weaponSlot;
        addedPoints = new int[addedTexts != null ? addedTexts.Length : 0];
        ShowTraining();
        if (trainingPanel != null)
            trainingPanel.SetActiveRecursively(true);
    }

    public void ShowTraining()
    {
        if (workingCopy == null)
            return;
        ShowStats(workingCopy);
        SetText(pointsText, Decimal(workingCopy.points));
        if (addedTexts != null)
            for (int i = 0; i < addedTexts.Length; ++i)
            {
                int added = addedPoints != null && i < addedPoints.Length ? addedPoints[i] : 0;
                SetText(addedTexts[i], added < 1 ? "" : GameLiterals.PartStatPrefix + Decimal(added));
            }
    }

    public void OnPlusButton(AuiButton button)
    {
        if (workingCopy == null || workingCopy.points < 1)
            return;
        int i = button.tag;
        if (i == 0)
            workingCopy.basePower += 1f;
        else if (i == 1)
            workingCopy.baseSkill += 1f;
        else if (i == 2)
            workingCopy.baseGuard += 1f;
        if (addedPoints != null && i >= 0 && i < addedPoints.Length)
            ++addedPoints[i];
        --workingCopy.points;
        ShowTraining();
    }

    public void OnTrainConfirm(AuiButton button)
    {
        UnitStats h = GameData.Profile;
        if (workingCopy != null && workingCopy.points != h.points)
        {
            h.basePower = workingCopy.basePower;
            h.baseSkill = workingCopy.baseSkill;
            h.baseGuard = workingCopy.baseGuard;
            h.points = workingCopy.points;
        }
        ShowPointsBadge();
        CloseTraining();
    }

    public void OnTrainCancel(AuiButton button)
    {
        ShowPointsBadge();
        CloseTraining();
    }

    public void CloseTraining()
    {
        AuiButton.SetEnabledRecursive(transform, true);
        if (trainingPanel != null)
            trainingPanel.SetActiveRecursively(false);
        ShowStatus();
    }

    public void RefreshPreview()
    {
        if (heroUnit == null)
            return;
        if (previewModel == null)
            previewModel = PartPreview.Create(previewAnchor, PreviewLayer, ref m_PreviewMissingLogged);
        if (previewModel == null)
            return;
        PartPreview.CopyHeroVariants(previewModel, heroUnit);
        int style, id;
        PartPreview.HeroWeapon(heroUnit, out style, out id);
        previewModel.Mount(PartPreview.HeroPool(heroUnit), style, id);
        LayerConstants.SetLayer(previewModel, PreviewLayer);
    }

    void Update()
    {
        Camera camera = closeButton != null ? closeButton.camera : null;
        PartPreview.Drag(camera, previewModel, ref dragging, ref lastDragPoint, dragAreaMin, dragAreaMax);
    }
}
