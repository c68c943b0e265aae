using TovakEngine;

// A territory's marker on the world map with its arrows, activity icons and highlights.
public class MapMarker : MonoBehaviour
{
    public SpriteView ownerLevelIcon;
    public Transform attackArrow;
    public Transform[] moveArrows;
    public Transform movementArrow;
    public SpriteView[] movementPips;
    public SpriteView trainingIcon;
    public SpriteView recruitIcon;
    public SpriteView constructionIcon;
    public SpriteView namePlate;
    public SpriteView leaderIcon;
    public SpriteAnimator attackArrowSprite;
    public SpriteAnimator moveTargetMark;
    public SpriteAnimator[] highlights = new SpriteAnimator[2];
    public TerritoryPanel territoryPanel;
    public AttackSetupPopup attackSetup;
    public TroopMovePanel movementPanel;
    public MapNoticePopup notice;
    public TroopInfo territory;
    public int index;
    public bool isAttackSource;
    public bool isMoveTarget;
    public bool moveArrowsShown;
    public int moveSourceIndex;
    public int attackTargetIndex;
    public int arrowCount = 6;

    void Start()
    {
        Setup();
    }

    public void Setup()
    {
        territory = GameData.Troops.At(index);
        arrowCount = moveArrows != null ? moveArrows.Length : 0;
        if (namePlate != null && territory != null)
            namePlate.Refresh(territory.tableIndex);
        ResetAll();
    }

    // The z angle, in degrees, of an arrow from this territory towards t.
    public static Vector3 ArrowAngles(TroopInfo from, TroopInfo to)
    {
        var delta = new Vector3(to.mapX - from.mapX, to.mapY - from.mapY, 0f);
        Vector3 e = Quaternion.FromToRotation(new Vector3(0f, 1f, 0f), delta).eulerAngles;
        return e + new Vector3(0f, 0f, 90f);
    }

    void Point(Transform arrow, int target)
    {
        TroopInfo to = GameData.Troops.At(target);
        if (arrow == null || to == null || territory == null)
            return;
        arrow.localRotation = Quaternion.Euler(ArrowAngles(territory, to));
    }

    static void Show(SpriteView view, bool show)
    {
        if (view != null)
            view.SetState(show);
    }

    static void Hide(SpriteAnimator animator)
    {
        if (animator != null && (animator.shown || animator.playing))
            animator.Stop(true);
    }

    // Shown first: a hidden animator's refresh would deactivate its object.
    static void PlayFrom(SpriteAnimator animator, int from, bool loop)
    {
        if (animator == null)
            return;
        animator.shown = true;
        animator.PlayFrom(from, loop, false);
    }

    // A refresh clears every marker's arrows; one already inactive is left as it is.
    static void SetActive(Transform t, bool active)
    {
        if (t != null && (active || t.gameObject.active))
            t.gameObject.SetActiveRecursively(active);
    }

    // Lit pips of a movement: from 1 at its start to all of them near its end.
    public static int LitPips(int pips, float hoursLeft, float days)
    {
        float whole = days * 24f;
        float fraction = whole > 0f ? 1f - hoursLeft / whole : 1f;
        return Mathf.Clamp((int)(pips * fraction) + 1, 1, pips);
    }

    public void Refresh()
    {
        territory = GameData.Troops.At(index);
        if (territory == null)
            return;
        if (territory.dispatchActive)
        {
            int pips = movementPips != null ? movementPips.Length : 0;
            if (movementArrow != null && !movementArrow.gameObject.active)
            {
                SetActive(movementArrow, true);
                movementArrow.localPosition = Vector3.zero;
                Point(movementArrow, territory.dispatchTargetIndex);
                for (int i = 0; i < pips; ++i)
                    if (movementPips[i] != null)
                        movementPips[i].Refresh(0);
            }
            if (pips > 0)
            {
                int lit = LitPips(pips, territory.dispatchHours, GameData.Balance.dispatchDays);
                for (int i = 0; i < lit; ++i)
                    if (movementPips[i] != null)
                        movementPips[i].Refresh(1);
            }
        }
        else if (movementArrow != null && movementArrow.gameObject.active)
            SetActive(movementArrow, false);
        if (ownerLevelIcon != null)
            ownerLevelIcon.Refresh(Mathf.Max(territory.kind * 3 + territory.level - 1, 0));
        if (!isAttackSource)
            ClearAttackSource();
        if (!territory.dispatchActive && !moveArrowsShown && !isMoveTarget)
            ClearMoveChoices();
        if (territoryPanel == null || territoryPanel.selectedIndex != index)
            ClearHighlight();
        Show(trainingIcon, territory.levelUpActive);
        Show(recruitIcon, territory.gainActive);
        Show(leaderIcon, territory.assignedRival != null);
        bool building = false;
        foreach (TroopSkillState state in territory.skillStates)
            if (state == TroopSkillState.Learning)
                building = true;
        Show(constructionIcon, building);
    }

    public void OnTap()
    {
        territory = GameData.Troops.At(index);
        if (territory == null)
            return;
        if (isAttackSource)
        {
            CastleAI.AIOrder attack = GameData.CastleBrain.pending;
            if (attack.active)
            {
                string name = attack.to != null ? attack.to.troopName : "";
                SceneBase.ShowMessage(UIText.AttackUnderWay.Replace(UIText.Placeholder, name), 2);
                return;
            }
            if (attackSetup != null)
                attackSetup.Show(index, attackTargetIndex);
        }
        else if (isMoveTarget)
        {
            if (movementPanel != null)
                movementPanel.Open(moveSourceIndex, index);
        }
        else
        {
            if (territoryPanel == null || territoryPanel.gameObject.active)
                return;
            territoryPanel.Open(index);
        }
        int k = territory.kind == 0 ? 0 : 1;
        if (highlights != null && k < highlights.Length)
            PlayFrom(highlights[k], 0, false);
    }

    public void SetAttackSource(int target)
    {
        Point(attackArrow, target);
        SetActive(attackArrow, true);
        if (attackArrowSprite != null)
            PlayFrom(attackArrowSprite, attackArrowSprite.state, true);
        isAttackSource = true;
        if (notice != null)
            notice.Show(1);
        attackTargetIndex = target;
    }

    public void SetMoveTarget(int source)
    {
        isMoveTarget = true;
        moveSourceIndex = source;
        if (notice != null)
            notice.Show(0);
    }

    public void ShowMoveChoices(int[] destinations)
    {
        territory = GameData.Troops.At(index);
        if (territory == null || territory.dispatchActive || destinations == null)
            return;
        int n = Mathf.Min(arrowCount, destinations.Length);
        if (moveArrows != null)
            n = Mathf.Min(n, moveArrows.Length);
        else
            n = 0;
        MapMarker[] markers = territoryPanel != null ? territoryPanel.markers : null;
        for (int i = 0; i < n; ++i)
        {
            Transform arrow = moveArrows[i];
            if (arrow != null)
            {
                arrow.localPosition = Vector3.zero;
                Point(arrow, destinations[i]);
                SetActive(arrow, true);
            }
            int d = destinations[i];
            if (markers != null && d >= 0 && d < markers.Length && markers[d] != null && markers[d].moveTargetMark != null)
                PlayFrom(markers[d].moveTargetMark, markers[d].moveTargetMark.state, true);
        }
        moveArrowsShown = true;
    }

    public void ClearAttackSource()
    {
        SetActive(attackArrow, false);
        Hide(attackArrowSprite);
        isAttackSource = false;
    }

    public void ClearMoveChoices()
    {
        if (moveArrows != null)
            for (int i = 0; i < arrowCount && i < moveArrows.Length; ++i)
                SetActive(moveArrows[i], false);
        Hide(moveTargetMark);
        moveArrowsShown = false;
        isMoveTarget = false;
    }

    public void HideMovement()
    {
        SetActive(movementArrow, false);
        moveArrowsShown = false;
    }

    public void HideStatusIcons()
    {
        Show(constructionIcon, false);
        Show(recruitIcon, false);
        Show(trainingIcon, false);
    }

    public void ClearHighlight()
    {
        if (highlights != null)
            foreach (SpriteAnimator highlight in highlights)
                Hide(highlight);
    }

    public void ResetAll()
    {
        ClearAttackSource();
        ClearMoveChoices();
        HideMovement();
        HideStatusIcons();
        ClearHighlight();
    }
}
