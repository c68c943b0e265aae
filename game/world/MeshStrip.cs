using TovakEngine;

// The baked positions of a weapon's two trail points over one attack clip, one entry per sample.
public class MeshStripSamples
{
    public Vector3[] pointASamples;
    public Vector3[] pointBSamples;
}

// The trail a weapon leaves during an attack: a ribbon of ten pairs of points on its own object,
// the newest pair at the head. A baked weapon replays samples of its attack clips in step with
// the attack's time, so the ribbon's shape does not depend on the frame rate.
public class MeshStrip : MonoBehaviour
{
    public const string PointAName = "TrailA";
    public const string PointBName = "TrailB";
    public const string TrailObjectName = "WeaponTrail";
    // Game data: the trail texture of weapon kinds 1, 2 and 3.
    public static readonly string[] TrailTextureNames = { "trail_1", "trail_2", "trail_3" };
    public const int PairCount = 10;
    public const float StepSeconds = 0.015f;
    public const float SampleSeconds = 0.00375f;
    const float kSlowFrame = 0.03f;

    public GameObject trailObject;
    public Transform pointA;
    public Transform pointB;
    public Mesh mesh;
    public Vector3[] vertices = new Vector3[2 * PairCount];
    public Vector2[] uvs = new Vector2[2 * PairCount];
    public int[] triangles = new int[6 * (PairCount - 1)];
    public Transform trailTransform;
    public MeshStripSamples[] sampleSets;
    public UnitCharactor model;
    public bool initialized;
    public int filled;
    public float time;
    public bool emitting;

    public void Init()
    {
        initialized = true;
        pointA = AttachmentSpawner.FindChild(transform, PointAName);
        pointB = AttachmentSpawner.FindChild(transform, PointBName);
        if (pointA == null || pointB == null)
        {
            Debug.LogWarningWithContext(GameLiterals.MissingTrailPointsLine + gameObject.name, this);
            return;
        }
        trailObject = new GameObject(TrailObjectName);
        var renderer = (MeshRenderer)trailObject.AddComponent(typeof(MeshRenderer));
        var filter = (MeshFilter)trailObject.AddComponent(typeof(MeshFilter));
        var material = AssetLoader.Load(GameLiterals.TrailFolder, GameLiterals.TrailMaterialName, typeof(Material)) as Material;
        if (material != null)
            renderer.material = material;
        trailTransform = trailObject.transform;
        trailTransform.parent = transform.root;
        trailTransform.localPosition = Vector3.zero;
        trailTransform.localRotation = Quaternion.Euler(0f, 0f, 0f);
        mesh = filter.mesh;
        // Made here, not only at construction: a copy of a prefab whose data holds no arrays comes
        // with empty ones.
        vertices = new Vector3[2 * PairCount];
        uvs = new Vector2[2 * PairCount];
        triangles = new int[6 * (PairCount - 1)];
        for (int i = 0; i < PairCount; ++i)
        {
            uvs[2 * i] = new Vector2(i / 9f, 0f);
            uvs[2 * i + 1] = new Vector2(i / 9f, 1f);
            vertices[2 * i] = Vector3.zero;
            vertices[2 * i + 1] = new Vector3(0f, 0f, 1f);
        }
        for (int q = 0; q < PairCount - 1; ++q)
        {
            triangles[6 * q] = 2 * q;
            triangles[6 * q + 1] = 2 * q + 1;
            triangles[6 * q + 2] = 2 * q + 2;
            triangles[6 * q + 3] = 2 * q + 1;
            triangles[6 * q + 4] = 2 * q + 3;
            triangles[6 * q + 5] = 2 * q + 2;
        }
        mesh.vertices = vertices;
        mesh.uv = uvs;
        mesh.triangles = triangles;
        // The vertex count never changes, so the engine would keep the bounds of the first strip at
        // the origin and cull the ribbon wherever that box leaves the view.
        mesh.bounds = new Bounds(new Vector3(0f, 1f, 0f), new Vector3(6f, 6f, 6f));
    }

    void Start()
    {
        if (!initialized)
            Init();
        if (trailObject != null)
            trailObject.active = false;
        SetEmitting(false);
    }

    void OnDestroy()
    {
        if (trailObject != null)
            Destroy(trailObject);
    }

    void Update()
    {
        Tick(Time.deltaTime);
    }

    public bool IsEmitting() { return emitting; }

    public void SetEmitting(bool on)
    {
        emitting = on;
        Reset();
        if (trailObject != null)
            trailObject.active = on;
    }

    bool Baked() { return sampleSets != null && model != null; }

    // The sample set of the model's current attack clip; null for a variant without a clip (and
    // for an index the bake did not make), which replays as a set of no samples.
    MeshStripSamples CurrentSet()
    {
        int index = CurrentSetIndex();
        return index >= 0 && index < sampleSets.Length ? sampleSets[index] : null;
    }

    static int SampleCount(MeshStripSamples set)
    {
        return set != null && set.pointASamples != null ? set.pointASamples.Length : 0;
    }

    void LivePair(out Vector3 a, out Vector3 b)
    {
        Vector3 origin = trailTransform.position;
        a = pointA.position - origin;
        b = pointB.position - origin;
    }

    public void Reset()
    {
        if (trailObject == null)
            return;
        Vector3 a = Vector3.zero;
        Vector3 b = Vector3.zero;
        if (Baked())
        {
            MeshStripSamples set = CurrentSet();
            if (SampleCount(set) > 0)
            {
                a = set.pointASamples[0];
                b = set.pointBSamples[0];
            }
        }
        else
            LivePair(out a, out b);
        for (int i = 0; i < PairCount; ++i)
        {
            vertices[2 * i] = a;
            vertices[2 * i + 1] = b;
        }
        mesh.vertices = vertices;
        filled = PairCount - 1;
        time = 0f;
    }

    public void Step()
    {
        if (trailObject == null)
            return;
        if (filled >= PairCount)
        {
            for (int i = 2 * PairCount - 1; i >= 2; --i)
                vertices[i] = vertices[i - 2];
            filled = PairCount - 1;
        }
        int slot = PairCount - (filled + 1);
        Vector3 a;
        Vector3 b;
        if (Baked())
        {
            MeshStripSamples set = CurrentSet();
            int f = (int)(time / StepSeconds);
            if (f >= SampleCount(set))
            {
                Reset();
                trailObject.active = false;
                return;
            }
            a = set.pointASamples[f];
            b = set.pointBSamples[f];
        }
        else
            LivePair(out a, out b);
        vertices[2 * slot] = a;
        vertices[2 * slot + 1] = b;
        mesh.vertices = vertices;
        ++filled;
    }

    // A slow frame adds one pair per step time and then one for the frame's end.
    public void Tick(float dt)
    {
        if (!emitting)
            return;
        if (dt > kSlowFrame)
        {
            float t0 = time;
            for (float sum = 0f; sum < dt; sum += StepSeconds)
            {
                time += StepSeconds;
                Step();
            }
            time = t0 + dt;
            Step();
        }
        else
        {
            time += dt;
            Step();
        }
    }

    static int CountOf(UnitCharactor m, int state)
    {
        return m.variantCounts != null && state < m.variantCounts.Length ? m.variantCounts[state] : 0;
    }

    public int CurrentSetIndex()
    {
        if (model == null)
            return 0;
        switch (model.animState)
        {
            case 6: return model.variant;
            case 7: return CountOf(model, 6) + model.variant;
            case 8: return CountOf(model, 6) + CountOf(model, 7) + model.variant;
            default: return 0;
        }
    }

    // toRoot.MultiplyVector(point - origin) in the same arithmetic, without copying the matrix
    // or building the difference.
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
    static Vector3 RootDirection(ref Matrix4x4 toRoot, Vector3 point, Vector3 origin)
    {
        float x = point.x - origin.x;
        float y = point.y - origin.y;
        float z = point.z - origin.z;
        Vector3 result;
        result.x = (float)((double)toRoot.m00 * x + (double)toRoot.m01 * y + (double)toRoot.m02 * z);
        result.y = (float)((double)toRoot.m10 * x + (double)toRoot.m11 * y + (double)toRoot.m12 * z);
        result.z = (float)((double)toRoot.m20 * x + (double)toRoot.m21 * y + (double)toRoot.m22 * z);
        return result;
    }

    public void Bake(UnitCharactor m)
    {
        model = m;
        if (!initialized)
            Init();
        if (trailObject == null)
            return;
        if (m.weaponKind >= 1 && m.weaponKind <= 3)
        {
            var texture = AssetLoader.Load(GameLiterals.TrailFolder, TrailTextureNames[m.weaponKind - 1], typeof(Texture2D)) as Texture2D;
            Material material = trailObject.renderer.material;
            if (texture != null && material != null)
                material.mainTexture = texture;
        }
        // A strip baked again (a pooled weapon on its next unit) refills the arrays of its last
        // bake where the counts match rather than leaving them to the collector.
        MeshStripSamples[] previous = sampleSets;
        int slots = CountOf(m, 6) + CountOf(m, 7) + CountOf(m, 8);
        sampleSets = previous != null && previous.Length == slots ? previous : new MeshStripSamples[slots];
        trailTransform.parent = m.transform;
        trailTransform.localPosition = Vector3.zero;
        trailTransform.localRotation = Quaternion.Euler(0f, 0f, 0f);
        Vector3 origin = trailTransform.position;
        Animation animation = m.FindAnimation();
        Transform root = transform.root;
        int k = 0;
        for (int s = 6; s <= 8; ++s)
            for (int v = 0; v < CountOf(m, s); ++v, ++k)
            {
                string name = m.GetAnimationName(s, v);
                AnimationState state = animation != null && name.Length > 0 ? animation[name] : null;
                MeshStripSamples last = previous != null && k < previous.Length ? previous[k] : null;
                sampleSets[k] = null;
                if (state == null)
                    continue;
                animation.Play(name);
                int n = (int)(state.length / SampleSeconds);
                MeshStripSamples set = last;
                if (set == null || set.pointASamples == null || set.pointASamples.Length != n || set.pointBSamples == null ||
                    set.pointBSamples.Length != n)
                    set = new MeshStripSamples { pointASamples = new Vector3[n], pointBSamples = new Vector3[n] };
                Vector3[] samplesA = set.pointASamples, samplesB = set.pointBSamples;
                for (int i = 0; i < n; ++i)
                {
                    state.time = i * SampleSeconds;
                    animation.Sample();
                    Matrix4x4 toRoot = root.worldToLocalMatrix;
                    samplesA[i] = RootDirection(ref toRoot, pointA.position, origin);
                    samplesB[i] = RootDirection(ref toRoot, pointB.position, origin);
                }
                sampleSets[k] = set;
            }
    }
}
