using TovakEngine;

// Keeps the battle camera on its target: the camera hangs under a pivot that follows the target
// and turns by yaw and pitch, so the camera orbits it at a fixed offset. An optional limit keeps
// the camera's world x from falling below a value.
public class CameraRig : MonoBehaviour
{
    public const string CameraName = "BattleCamera";
    const float kBaseHeight = 6f;
    const float kBaseDistance = 5f;
    const float kAreaInsetX = 8f;
    const float kAreaInsetZ = 5.5f;
    const float kPitchMin = -25f;
    const float kPitchMax = 30f;
    // One full turn: beyond it no yaw clears the limit.
    const int kFollowSteps = 360;

    public Transform target;
    public Camera rigCamera;
    public Transform pivot;
    public Vector3 areaMin;
    public Vector3 areaMax;
    public float yaw;
    public float pitch;
    public float zoomScale = 1.0f;
    public float offsetX;
    public float heightOffset;
    public bool xLimitOn;
    public float xLimit;

    static GameObject FindCamera()
    {
        GameObject found = GameObject.Find(CameraName);
        if (found == null)
            Debug.LogWarningObject(GameLiterals.CameraRigNoCameraLine + CameraName);
        return found;
    }

    void Start()
    {
        ResetView();
    }

    public void ResetView()
    {
        GameObject found = FindCamera();
        if (found != null)
            found.transform.rotation = Quaternion.Euler(40f, 180f, 0f);
    }

    public void Attach(Component followed)
    {
        AttachInArea(followed, null);
    }

    public void AttachInArea(Component followed, Collider area)
    {
        GameObject found = FindCamera();
        if (found == null)
            return;
        rigCamera = found.camera;
        target = followed.transform;
        pivot = found.transform.parent;
        if (area != null)
        {
            Bounds bounds = area.bounds;
            Vector3 min = bounds.min;
            Vector3 max = bounds.max;
            areaMin = new Vector3(min.x + kAreaInsetX, min.y, min.z + kAreaInsetZ);
            areaMax = new Vector3(max.x - kAreaInsetX, max.y, max.z - kAreaInsetZ);
        }
        if (pivot != null)
            pivot.position = target.position;
        found.transform.localPosition = new Vector3(offsetX, kBaseHeight + heightOffset, kBaseDistance) * zoomScale;
    }

    public void SetXLimit(float limit)
    {
        xLimitOn = true;
        xLimit = limit;
    }

    public void ClearXLimit()
    {
        xLimitOn = false;
    }

    bool BelowLimit()
    {
        return xLimitOn && rigCamera != null && rigCamera.transform.position.x < xLimit;
    }

    // The pivot at the stored angles, unless that puts the camera below the limit.
    void TurnPivot()
    {
        if (pivot == null)
            return;
        Quaternion before = pivot.rotation;
        pivot.rotation = Quaternion.Euler(pitch, yaw, 0f);
        if (BelowLimit())
            pivot.rotation = before;
    }

    public void Rotate(float delta)
    {
        yaw += delta;
        TurnPivot();
    }

    public void Pitch(float delta)
    {
        pitch = Mathf.Clamp(pitch + delta, kPitchMin, kPitchMax);
        TurnPivot();
    }

    public void SetZoomScale(float value)
    {
        zoomScale = value;
    }

    public void SetOffsetX(float value)
    {
        offsetX = value;
    }

    public void SetHeightOffset(float value)
    {
        heightOffset = value;
    }

    void LateUpdate()
    {
        Follow();
    }

    public void Follow()
    {
        if (pivot == null || target == null)
            return;
        pivot.position = target.position;
        if (!BelowLimit())
            return;
        float step = target.position.z < rigCamera.transform.position.z ? 1f : -1f;
        for (int n = 0; n < kFollowSteps && BelowLimit(); ++n)
            Rotate(step);
    }
}
