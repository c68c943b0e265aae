using System.Collections;
using System.Globalization;
using TovakEngine;

// The world map: territory markers on a draggable, zoomable layer, the drawer and the header
// buttons; it owns the territory panels.
public class WorldMap : MonoBehaviour
{
    public MapMarker markerPrototype;
    public Transform mapRoot;
    public GameObject drawer;
    public AuiButton drawerButton;
    public DigitDisplay energyDigits;
    public DigitDisplay energyMaxDigits;
    public SpriteView energyGauge;
    public AuiButton[] headerButtons = new AuiButton[5];
    public TextMesh newsBadge;
    public SpriteAnimator attackIndicator;
    public SpriteAnimator victoryMarker;
    public SpriteAnimator defeatMarker;
    public AttackSetupPopup attackSetup;
    public TroopMovePanel movePanel;
    public ScoutPopup scoutPopup;
    public TerritoryPanel territoryPanel;
    public RecruitPanel recruitPanel;
    public BuildingsPanel buildingsPanel;
    public TrainPanel trainPanel;
    public MapNoticePopup notice;
    public SupportPopup supportPopup;
    public LeaderPanel leaderPanel;
    public CampaignScene scene;
    public MapMarker[] markers;
    public Camera uiCamera;
    public Rect[] noDragRects = new Rect[4];
    public bool dragging;
    public Vector3 touchDownPoint;
    public Vector3 dragStartPosition;
    public float scale = 1.0f;
    public float maxScale = 1.0f;
    public float minScale = 0.5f;
    public bool zooming;
    public float pinchStartDistance;
    public bool pinchStarted;
    public float mapWidth = 4096;
    public float mapHeight = 2048;
    public float halfRangeX = 1568;
    public float halfRangeY = 704;

    // The zoom under way: its direction and the layer's position when it began. Routines stop
    // with the map's object, so Show finishes a zoom that a hide cut short from these.
    bool m_ZoomIn;
    Vector3 m_ZoomStartPosition;

    // Told every marker a tap reaches (the probe prints it).
    public static System.Action<MapMarker> tapHook;

    const float kTapTravel = 20f;
    const float kTapRadius = 60f;
    const float kDrawerLowered = -440f;
    const float kDrawerRaised = -236f;
    const float kDrawerSpeed = 800f;
    static readonly Rect kHeaderStrip = new Rect(-480f, 256f, 960f, 64f);

    void Start()
    {
        Setup();
    }

    void Update()
    {
        Tick();
    }

    public void Setup()
    {
        GameObject cameraObject = GameObject.Find(GameLiterals.UiCameraName);
        uiCamera = cameraObject != null ? cameraObject.camera : null;
        scale = 1.0f;
        zooming = false;
        UpdateScrollBounds();
        if (!GameData.Home.homeFlag)
            ApplyScreenZoom();
        PlaceMarkers();
        RefreshMarkers();
        if (drawerButton != null)
        {
            drawerButton.onClick = OnDrawerButton;
            drawerButton.tag = 1;
        }
        HidePanels();
        if (buildingsPanel != null)
            buildingsPanel.worldMap = this;
        if (territoryPanel != null)
        {
            territoryPanel.markers = markers;
            territoryPanel.scene = scene;
        }
        AuiButtonCallback[] callbacks = { OpenEnergyStore, OpenUnitUpgrade, OpenLeaderList, OpenCurrencyStore, OpenNews };
        for (int i = 0; headerButtons != null && i < headerButtons.Length && i < callbacks.Length; ++i)
            if (headerButtons[i] != null)
                headerButtons[i].onClick = callbacks[i];
        noDragRects = new Rect[] {
            kHeaderStrip,
            drawer != null ? ShownRect(drawer) : new Rect(0f, 0f, 0f, 0f),
            notice != null ? ShownRect(notice.gameObject) : new Rect(0f, 0f, 0f, 0f),
            kHeaderStrip,
        };
        SceneBase.RefreshTextFonts(transform);
    }

    // Element 0 is the prototype; the clones sit beside it under its parent.
    void PlaceMarkers()
    {
        TroopInfo[] troops = GameData.Troops.troops;
        markers = new MapMarker[markerPrototype != null ? troops.Length : 0];
        if (markerPrototype == null)
            return;
        Transform prototype = markerPrototype.transform;
        float z = prototype.localPosition.z;
        for (int i = 0; i < troops.Length; ++i)
        {
            MapMarker marker = markerPrototype;
            if (i > 0)
            {
                marker = Instantiate(markerPrototype) as MapMarker;
                if (marker == null)
                    continue;
                marker.transform.parent = prototype.parent;
                marker.transform.localRotation = prototype.localRotation;
                marker.transform.localScale = prototype.localScale;
            }
            TroopInfo troop = troops[i];
            if (troop != null)
                marker.transform.localPosition = new Vector3(troop.mapX, troop.mapY, z);
            marker.index = i;
            markers[i] = marker;
        }
    }

    public void UpdateScrollBounds()
    {
        halfRangeX = (mapWidth * scale - ScreenLayout.DesignWidth) * 0.5f;
        halfRangeY = (mapHeight * scale - ScreenLayout.DesignHeight) * 0.5f;
    }

    Vector3 Clamped(Vector3 position)
    {
        position.x = Mathf.Clamp(position.x, -halfRangeX, halfRangeX);
        position.y = Mathf.Clamp(position.y, -halfRangeY, halfRangeY);
        return position;
    }

    void HidePanels()
    {
        if (attackSetup != null)
            attackSetup.Hide();
        if (movePanel != null)
            movePanel.Close();
        if (scoutPopup != null)
            scoutPopup.Close();
        if (territoryPanel != null)
            territoryPanel.Close();
        if (recruitPanel != null)
            recruitPanel.Close();
        if (buildingsPanel != null)
            buildingsPanel.Close();
        if (trainPanel != null)
            trainPanel.Close();
        if (notice != null)
            notice.Hide();
        if (supportPopup != null)
            supportPopup.Close();
        if (leaderPanel != null)
            leaderPanel.Close();
    }

    public void RefreshMarkers()
    {
        if (markers == null)
            return;
        foreach (MapMarker marker in markers)
            if (marker != null)
                marker.Refresh();
    }

    // Without a maximum (a damaged save) the gauge is empty rather than infinite.
    public static float GaugeFill(int energy, int maximum)
    {
        if (maximum <= 0)
            return 0f;
        return Mathf.Clamp01((float)energy / maximum);
    }

    public void RefreshHeader()
    {
        HomeState home = GameData.Home;
        if (energyDigits != null)
            energyDigits.SetNumber(home.energy);
        if (energyMaxDigits != null)
            energyMaxDigits.SetNumber(home.energyMaximum);
        if (energyGauge != null)
        {
            energyGauge.ownMaterials = true;
            Rect uv = energyGauge.uvRect;
            energyGauge.uvRect = new Rect(uv.x, uv.y, GaugeFill(home.energy, home.energyMaximum), uv.height);
            energyGauge.Refresh(0);
        }
        if (newsBadge != null)
            newsBadge.text = Mathf.Min(GameData.Messages.newLineCount, 99).ToString(CultureInfo.InvariantCulture);
        RefreshMarkers();
    }

    public void CancelSelection()
    {
        if (markers != null)
            foreach (MapMarker marker in markers)
                if (marker != null)
                    marker.ResetAll();
        if (notice != null)
            notice.Hide();
    }

    public void ApplyScreenZoom()
    {
        if (DeviceProfile.largeScreen)
            StartZoom();
    }

    void StartZoom()
    {
        if (mapRoot == null)
            return;
        m_ZoomIn = scale < maxScale;
        m_ZoomStartPosition = mapRoot.localPosition;
        zooming = true;
        StartCoroutine("ZoomRoutine");
    }

    static bool Inside(Rect r, Vector3 p)
    {
        return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
    }

    public bool InNoDragRect(Vector3 p)
    {
        if (noDragRects != null)
            foreach (Rect r in noDragRects)
                if (Inside(r, p))
                    return true;
        return false;
    }

    // The rectangle of what an interface object shows, its sprites built first: measured in the
    // frame it was made, before they start, it would be the bare root. Building a sprite shows it,
    // so one that was hidden (a closed panel's) is hidden again.
    public static Rect ShownRect(GameObject root)
    {
        foreach (Component found in root.GetComponentsInChildren(typeof(SpriteView), true))
        {
            var view = (SpriteView)found;
            if (view.GetStateCount() == 0 && view.materials != null && view.materials.Length > 0)
            {
                bool wasActive = view.gameObject.active;
                view.Refresh(view.state);
                if (!wasActive)
                    view.gameObject.SetActiveRecursively(false);
            }
        }
        return SceneBase.CalcRect(root);
    }

    // A release that travelled less than the tap distance from the press (z left out).
    public static bool IsTap(Vector3 down, Vector3 up)
    {
        down.z = 0f;
        up.z = 0f;
        return Vector3.Distance(down, up) < kTapTravel;
    }

    // The first marker in index order within the tap radius of the point (z left out).
    public MapMarker MarkerAt(Vector3 point)
    {
        if (markers == null)
            return null;
        point.z = 0f;
        foreach (MapMarker marker in markers)
        {
            if (marker == null)
                continue;
            Vector3 at = marker.transform.position;
            at.z = 0f;
            if (Vector3.Distance(at, point) < kTapRadius)
                return marker;
        }
        return null;
    }

    Vector3 PointerInView()
    {
        return uiCamera.ScreenToWorldPoint(Input.mousePosition);
    }

    public void Tick()
    {
        if (AuiButton.messageLock || AuiButton.popupLock || AuiButton.panelLock || GameData.Home.homeFlag || zooming)
            return;
        if (uiCamera == null || mapRoot == null)
            return;
        if (Application.isEditor && Input.GetKeyDownIntFront(97))
        {
            StartZoom();
            return;
        }
        if (Input.touchCount >= 2)
        {
            Pinch();
            return;
        }
        pinchStarted = false;
        bool territoryShown = territoryPanel != null && territoryPanel.gameObject.active;
        if (Input.GetMouseButtonDown(0))
        {
            if (territoryShown)
                return;
            Vector3 p = PointerInView();
            touchDownPoint = p;
            if (!InNoDragRect(p))
            {
                dragging = true;
                dragStartPosition = mapRoot.position;
            }
        }
        else if (Input.GetMouseButtonUp(0))
        {
            if (territoryShown)
                return;
            dragging = false;
            Vector3 q = PointerInView();
            q.z = 0f;
            if (IsTap(touchDownPoint, q) && !InNoDragRect(q))
            {
                MapMarker hit = MarkerAt(q);
                if (hit != null)
                {
                    if (tapHook != null)
                        tapHook(hit);
                    hit.OnTap();
                }
            }
        }
        if (dragging)
            mapRoot.position = Clamped(PointerInView() - touchDownPoint + dragStartPosition);
    }

    void Pinch()
    {
        Vector2 a = Input.GetTouch(0).position;
        Vector2 b = Input.GetTouch(1).position;
        float d = Vector2.Distance(a, b);
        if (!pinchStarted)
        {
            pinchStarted = true;
            pinchStartDistance = d;
            return;
        }
        bool zoomIn = scale < maxScale && d > 1.2f * pinchStartDistance;
        bool zoomOut = scale > minScale && d < 0.8f * pinchStartDistance;
        if (!zoomIn && !zoomOut)
            return;
        StartZoom();
        pinchStarted = false;
    }

    // Two frames of time per frame toward the other scale; the positions keep the map point under
    // the screen centre for the two scales the map uses.
    IEnumerator ZoomRoutine()
    {
        float startScale = scale;
        Vector3 start = m_ZoomStartPosition;
        while (zooming)
        {
            yield return null;
            Vector3 current = mapRoot.localPosition;
            if (m_ZoomIn)
            {
                scale += 2f * Time.deltaTime;
                if (scale > maxScale)
                {
                    scale = maxScale;
                    zooming = false;
                }
                mapRoot.localScale = new Vector3(scale, scale, 1f);
                if (startScale < scale)
                {
                    current.x = start.x * (2f * scale);
                    current.y = start.y * (2f * scale);
                }
            }
            else
            {
                scale -= 2f * Time.deltaTime;
                if (scale < minScale)
                {
                    scale = minScale;
                    zooming = false;
                }
                mapRoot.localScale = new Vector3(scale, scale, 1f);
                current.x = start.x * scale;
                current.y = start.y * scale;
            }
            mapRoot.localPosition = current;
            UpdateScrollBounds();
            mapRoot.localPosition = Clamped(current);
        }
        yield return new WaitForSeconds(0.1f);
    }

    // A zoom cut short by a hide: the layer goes where that zoom would have ended.
    void FinishInterruptedZoom()
    {
        if (!zooming || mapRoot == null)
            return;
        scale = m_ZoomIn ? maxScale : minScale;
        mapRoot.localScale = new Vector3(scale, scale, 1f);
        Vector3 position = m_ZoomStartPosition;
        float factor = m_ZoomIn ? 2f : 0.5f;
        position.x *= factor;
        position.y *= factor;
        UpdateScrollBounds();
        mapRoot.localPosition = Clamped(position);
        zooming = false;
    }

    public void OnDrawerButton(AuiButton button)
    {
        if (drawer == null || drawerButton == null)
            return;
        var mover = drawer.GetComponent(typeof(LinearMover)) as LinearMover;
        if (mover == null)
            mover = (LinearMover)drawer.AddComponent(typeof(LinearMover));
        Vector3 from = drawer.transform.localPosition;
        float y;
        if (drawerButton.tag != 0)
        {
            drawerButton.tag = 0;
            y = kDrawerLowered;
        }
        else
        {
            drawerButton.tag = 1;
            y = kDrawerRaised;
        }
        mover.startPosition = from;
        mover.targetPosition = new Vector3(from.x, y, from.z);
        mover.speed = kDrawerSpeed;
        mover.Begin();
        StartCoroutine("DrawerWaitRoutine");
    }

    IEnumerator DrawerWaitRoutine()
    {
        yield return new WaitForSeconds(0.5f);
        var mover = drawer != null ? drawer.GetComponent(typeof(LinearMover)) as LinearMover : null;
        if (mover == null)
            yield break;
        while (mover.moving)
            yield return new WaitForSeconds(0.5f);
        if (noDragRects != null && noDragRects.Length > 1)
            noDragRects[1] = ShownRect(drawer);
    }

    IEnumerator HeaderRoutine()
    {
        while (true)
        {
            RefreshHeader();
            yield return new WaitForSeconds(0.5f);
        }
    }

    public void Show()
    {
        gameObject.SetActiveRecursively(true);
        var ticker = GetComponentInChildren(typeof(NewsTicker)) as NewsTicker;
        if (ticker != null)
            ticker.HideIdleLines();
        FinishInterruptedZoom();
        RefreshMarkers();
        HidePanels();
        if (attackIndicator != null)
            attackIndicator.SetState(false);
        if (victoryMarker != null)
            victoryMarker.SetState(false);
        if (defeatMarker != null)
            defeatMarker.SetState(false);
        StopCoroutine("HeaderRoutine");
        StartCoroutine("HeaderRoutine");
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }

    public void CenterOn(float x, float y)
    {
        if (mapRoot == null)
            return;
        Vector3 position = mapRoot.position;
        mapRoot.position = Clamped(new Vector3(x * scale, y * scale, position.z));
    }

    public void CenterOnTerritory(int index)
    {
        TroopInfo[] troops = GameData.Troops.troops;
        if (index < 0 || index >= troops.Length || troops[index] == null)
            return;
        CenterOn(-troops[index].mapX, -troops[index].mapY);
    }

    public void CenterOnLastOwnTerritory()
    {
        TroopInfo[] troops = GameData.Troops.troops;
        for (int i = troops.Length - 1; i >= 0; --i)
            if (troops[i] != null && troops[i].kind == 0)
            {
                CenterOnTerritory(i);
                return;
            }
    }

    public void CenterOnBattleTerritory()
    {
        DataRowA battle = GameData.Current;
        if (battle == null || battle.attacker == null || battle.defender == null || !battle.returnPending)
            return;
        battle.returnPending = false;
        TroopInfo shown = battle.won ? battle.defender : battle.playerAttacks ? battle.attacker : battle.defender;
        CenterOnTerritory(shown.tableIndex);
    }

    public void OpenEnergyStore(AuiButton button)
    {
        if (scene != null && scene.energyStore != null)
            scene.energyStore.Open();
    }

    public void OpenUnitUpgrade(AuiButton button)
    {
        if (scene != null && scene.upgradePanel != null)
            scene.upgradePanel.Open();
    }

    public void OpenLeaderList(AuiButton button)
    {
        if (scene != null && scene.leaderList != null)
            scene.leaderList.Open();
    }

    public void OpenCurrencyStore(AuiButton button)
    {
        if (scene != null && scene.currencyStore != null)
            scene.currencyStore.Open();
    }

    public void OpenNews(AuiButton button)
    {
        if (scene != null && scene.newsList != null)
            scene.newsList.Open();
    }
}
