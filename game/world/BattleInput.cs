using System.Collections.Generic;
using TovakEngine;

// Turns the player's touches in a battle into orders for the player's unit and camera moves: a
// tap on a unit targets it under a selection marker, a tap on the ground walks there under the
// move marker, a drag turns the camera rig and a two-finger pinch zooms the main camera. Taps on
// buttons, in blocked rectangles or under an interface lock are ignored.
public class BattleInput : MonoBehaviour
{
    public const string MarkerPrefabName = "SelectionMarker";
    // The interface camera of the main level (and of every other level) is the HUD camera.
    public const string HudCameraName = GameLiterals.UiCameraName;
    const float kPickReach = 1000f;
    const float kDragSeconds = 0.1f;
    const float kDragPixels = 20f;
    const float kFieldOfViewMin = 30f;
    const float kFieldOfViewMax = 60f;
    const float kMarkerLift = 0.02f;

    public BattleUnit unit;
    public TouchInput touchTracker;
    public Camera mainCamera;
    public Camera hudCamera;
    public List<Rect> blockedRects = new List<Rect>();
    // The order's callback with every target order: the scene's engage handler, or none.
    public UnitCharactorCallback targetMode;
    public Transform selectedTransform;
    public UnitCharactor selectedTarget;
    public GameObject markerKindTwo;
    public GameObject markerOther;
    public Transform activeMarker;
    public Transform moveMarker;
    public bool inputEnabled = true;
    public bool pinching;
    public float pinchStartDistance;
    public bool pressed;
    public float pressTime;
    public int pressFrames;
    public bool tapCandidate;
    public Vector3 lastPointer = Vector3.zero;

    void Start()
    {
        CreateMarkers();
    }

    GameObject NewMarker(GameObject prefab)
    {
        var marker = (GameObject)Instantiate(prefab);
        marker.AddComponent(typeof(AnimationSpeedSetter));
        return marker;
    }

    // A missing prefab leaves the markers empty: selections and moves then show none.
    public void CreateMarkers()
    {
        var prefab = AssetLoader.Load(GameLiterals.EffectPrefabFolder, MarkerPrefabName, typeof(GameObject)) as GameObject;
        if (prefab == null)
        {
            Debug.LogWarningObject(GameLiterals.MissingMarkerLine + MarkerPrefabName);
            return;
        }
        markerOther = NewMarker(prefab);
        markerKindTwo = NewMarker(prefab);
        activeMarker = markerOther.transform;
        markerOther.active = false;
        markerKindTwo.active = false;
        GameObject move = NewMarker(prefab);
        moveMarker = move.transform;
        move.SetActiveRecursively(false);
    }

    public void Setup(BattleUnit player)
    {
        unit = player;
        mainCamera = Camera.main;
        GameObject hud = GameObject.Find(HudCameraName);
        if (hud != null)
            hudCamera = hud.camera;
    }

    public void SelectTarget(UnitCharactor picked)
    {
        selectedTarget = picked;
        selectedTransform = picked.owner != null ? picked.owner.transform : picked.transform;
        GameObject shown = picked.kind == 2 ? markerKindTwo : markerOther;
        GameObject hidden = picked.kind == 2 ? markerOther : markerKindTwo;
        if (hidden != null)
            hidden.active = false;
        if (shown == null)
            return;
        activeMarker = shown.transform;
        shown.active = true;
    }

    public void AddBlockedRect(Rect r)
    {
        blockedRects.Add(r);
    }

    public void ClearBlockedRects()
    {
        blockedRects.Clear();
    }

    public void SetInputEnabled(bool on)
    {
        inputEnabled = on;
    }

    public Camera GetHudCamera()
    {
        return hudCamera;
    }

    void Update()
    {
        UpdateInput();
    }

    static bool Gone(BattleUnit owner)
    {
        return owner == null || !owner.active;
    }

    public void UpdateInput()
    {
        if (!inputEnabled || AuiButton.panelLock || AuiButton.popupLock || AuiButton.messageLock)
            return;
        // Nothing to order before the battlefield hands over the player's unit.
        if (unit == null || mainCamera == null)
            return;
        Vector3 pointer = Input.mousePosition;
        if (touchTracker != null && (Input.GetMouseButtonDown(0) || Input.GetMouseButtonUp(0)) &&
            TouchInput.IsOverButton(pointer.x, pointer.y))
            return;
        if (Input.touchCount == 2)
        {
            Vector2 a = Input.GetTouch(0).position;
            Vector2 b = Input.GetTouch(1).position;
            float d = Vector3.Distance(new Vector3(a.x, a.y, 0f), new Vector3(b.x, b.y, 0f));
            // Coincident fingers give no ratio: that frame changes nothing.
            if (d <= 0f)
                return;
            if (pinching)
                mainCamera.fieldOfView =
                    Mathf.Clamp(mainCamera.fieldOfView * pinchStartDistance / d, kFieldOfViewMin, kFieldOfViewMax);
            else
            {
                pinching = true;
                pinchStartDistance = d;
            }
            return;
        }
        pinching = false;

        bool drag = false;
        bool tap = false;
        if (Input.GetMouseButtonDown(0))
        {
            pressed = true;
            tapCandidate = true;
            pressTime = 0f;
            pressFrames = 0;
            lastPointer = pointer;
        }
        if (pressed && tapCandidate)
        {
            pressTime += Time.deltaTime;
            pressFrames += 1;
            if (pressTime > kDragSeconds && pressFrames > 1 && Vector3.Distance(pointer, lastPointer) > kDragPixels)
            {
                drag = true;
                tapCandidate = false;
            }
        }
        else if (pressed)
            drag = true;
        if (Input.GetMouseButtonUp(0))
        {
            pressed = false;
            tapCandidate = false;
            if (!drag)
                tap = true;
        }

        if (tap && !Tap(pointer))
            return;
        if (drag && Input.GetMouseButton(0))
            TurnCamera(pointer);
        FollowMarker();
    }

    // False when the tap fell in a blocked rectangle: the frame ends there.
    bool Tap(Vector3 pointer)
    {
        if (hudCamera != null && blockedRects.Count > 0)
        {
            Vector3 at = hudCamera.ScreenToWorldPoint(pointer);
            foreach (Rect r in blockedRects)
                if (at.x > r.x && at.x < r.x + r.width && at.y > r.y && at.y < r.y + r.height)
                    return false;
        }
        Ray ray = mainCamera.ScreenPointToRay(pointer);
        if (PickUnit(ray))
            return true;
        Collider ground = unit.groundCollider;
        RaycastHit hit;
        if (ground != null && ground.Raycast(ray, out hit, kPickReach))
        {
            unit.ClearTarget();
            Vector3 point = hit.point;
            point.y = unit.transform.localPosition.y;
            unit.MoveTo(point);
            if (moveMarker != null)
            {
                moveMarker.position = point;
                Animation pulse = moveMarker.animation;
                if (pulse != null)
                {
                    pulse.Rewind();
                    pulse.Play();
                }
                moveMarker.gameObject.SetActiveRecursively(true);
            }
        }
        return true;
    }

    // True when a unit was picked. Empty or destroyed entries and colliders of objects without a
    // model are passed over.
    bool PickUnit(Ray ray)
    {
        List<Collider> candidates = unit.targetColliders;
        if (candidates == null)
            return false;
        foreach (Collider candidate in candidates.ToArray())
        {
            RaycastHit hit;
            if (candidate == null || !candidate.Raycast(ray, out hit, kPickReach))
                continue;
            if (candidate.gameObject == gameObject)
                return false;
            var picked = (UnitCharactor)candidate.GetComponent(typeof(UnitCharactor));
            if (picked == null)
                continue;
            if (!picked.selectable)
                return false;
            if (picked.kind != 1 && picked.kind != 2)
                continue;
            unit.SetTarget(picked, targetMode);
            selectedTarget = picked;
            selectedTransform = picked.transform;
            SelectTarget(picked);
            return true;
        }
        return false;
    }

    void TurnCamera(Vector3 pointer)
    {
        var rig = (CameraRig)GetComponent(typeof(CameraRig));
        float dx = (pointer.x - lastPointer.x) / 2f;
        float dy = (pointer.y - lastPointer.y) / 2f;
        if (dx != 0f)
        {
            lastPointer = pointer;
            if (rig != null)
                rig.Rotate(dx);
        }
        if (dy != 0f)
        {
            lastPointer = pointer;
            if (rig != null)
                rig.Pitch(dy);
        }
    }

    void FollowMarker()
    {
        if (selectedTarget == null)
            return;
        BattleUnit owner = selectedTarget.owner;
        if (Gone(owner) || unit.targetSerial != owner.serial)
        {
            selectedTarget = null;
            selectedTransform = null;
            if (activeMarker != null)
                activeMarker.gameObject.active = false;
            return;
        }
        if (activeMarker != null && selectedTransform != null)
            activeMarker.position = selectedTransform.position + new Vector3(0f, kMarkerLift, 0f);
    }
}
