/*
 * Draws the particles of the emitter on the same game object as textured quads whose corners are
 * computed on the CPU in view space. UpdateRenderer matches visibility to the particle count,
 * UpdateTransformInfo derives the bounds, and Render picks the axes and the size limit, sorts if
 * asked, and writes four vertices per particle into a dynamic buffer. The animation tile table is
 * derived from the tile counts, or supplied by a caller, and Render reads it to choose each
 * particle's rectangle. Particles stay owned by the emitter, yet the sorted mode reorders that
 * array in place.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/ParticleSystem/ParticleQuads.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace
{
constexpr std::uint32_t kLegacyChannelMask = 15;
// Distance from the centre to a corner of a square with side 1.
constexpr float kHalfSqrt2 = 0.70710677f;

// Returns null for a null game object, and callers treat a null result as having nothing to draw
// or bound.
ParticleEmitter* EmitterOf(Tovak::GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<ParticleEmitter*>(gameObject->QueryComponentByClassID(
                                       ParticleEmitter::GetClassIDStatic()))
                                 : nullptr;
}

// The result is dereferenced unchecked, so the game object must have a transform.
Transform& TransformOf(Tovak::GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryTransform());
}

// The scratch keys of the sorted mode: one buffer for the program, grown when short.
std::vector<float>& SortKeys()
{
    // Shared by every renderer, so keys are meaningful only within one Render call. It may be
    // longer than the current particle count.
    static std::vector<float> s_Keys;
    return s_Keys;
}

// Corner order matters: WriteQuad gives corners 0 to 3 the texture corners top left, top right,
// bottom right and bottom left.
struct Corners
{
    Vector3f c[4];
};

// Needs room for four vertices at out. The rectangle's y is its lower edge, so corners 0 and 1 get
// y + height.
void WriteQuad(LegacyParticleVertex* out, const Corners& corners, std::uint32_t color, const ParticleUVRect& r)
{
    const float u[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
    const float v[4] = {r.y + r.height, r.y + r.height, r.y, r.y};
    for (int k = 0; k < 4; ++k)
    {
        out[k].position = corners.c[k];
        out[k].normal = Vector3f(0.0f, 0.0f, 1.0f);
        out[k].color = color;
        out[k].uv[0] = u[k];
        out[k].uv[1] = v[k];
    }
}
} // namespace

// Sorts ascending and moves keys and particles together; both arrays must hold count entries.
void SortLegacyParticlesByKey(Particle* particles, float* keys, int count)
{
    // An insertion pass gives the gnome sort's order; once the inversions pass the count (a
    // camera turn reverses the array) a stable sort finishes from where it stopped, which keeps
    // equal keys in the same order and so gives the same result.
    long long moves = 0;
    int i = 1;
    // The limit is tested between insertions, so the last one may overshoot it. Five reversed keys
    // make 1, 3, then 6 moves; 6 exceeds 5, so the loop stops at i = 4 with the first four sorted.
    for (; i < count && moves <= count; ++i)
    {
        const float key = keys[i];
        const Particle particle = particles[i];
        int j = i;
        // The strict comparison leaves equal keys in their order; with >= they would swap, and
        // equally deep particles could flicker.
        while (j > 0 && keys[j - 1] > key)
        {
            keys[j] = keys[j - 1];
            particles[j] = particles[j - 1];
            --j;
            ++moves;
        }
        keys[j] = key;
        particles[j] = particle;
    }
    // Reached the end, so everything is sorted. Counts of 0 and 1 also leave here, as i starts at
    // 1.
    if (i >= count)
        return;
    // Sorting indexes lets one permutation apply to both arrays: order[k] is the old place of the
    // entry that ends up at k.
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [keys](int a, int b) { return keys[a] < keys[b]; });
    std::vector<Particle> sortedParticles(static_cast<std::size_t>(count));
    std::vector<float> sortedKeys(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
    {
        sortedParticles[static_cast<std::size_t>(k)] = particles[order[static_cast<std::size_t>(k)]];
        sortedKeys[static_cast<std::size_t>(k)] = keys[order[static_cast<std::size_t>(k)]];
    }
    // Copied back as raw bytes, so Particle must remain trivially copyable.
    std::memcpy(particles, sortedParticles.data(), sortedParticles.size() * sizeof(Particle));
    std::memcpy(keys, sortedKeys.data(), sortedKeys.size() * sizeof(float));
}

// Starts hidden; UpdateRenderer shows it once the emitter has particles.
ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererParticle, label, mode)
{
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer() = default;

// The tile table is not transferred, as AfterLoad rebuilds it from the tile counts. The strings
// name the stored values, so renaming one, including the spaced "UV Animation", would lose
// existing data.
template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_UVAnimation, "UV Animation");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

void ParticleRenderer::ResetDefaults()
{
    Super::ResetDefaults();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = ParticleRenderMode::Billboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    // A fraction of the view width: particles are capped at a quarter of it.
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    if (m_UVAnimation.xTile < 2)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 2)
        m_UVAnimation.yTile = 1;
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

// The base loads first, then the table is built from the loaded counts.
void ParticleRenderer::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    GenerateUVTiles();
}

// Replaces the whole table, including rectangles given to SetUVTiles. An empty table makes Render
// use the full texture.
void ParticleRenderer::GenerateUVTiles()
{
    m_UVAnimation.xTile = std::max(1, m_UVAnimation.xTile);
    m_UVAnimation.yTile = std::max(1, m_UVAnimation.yTile);
    const int x = m_UVAnimation.xTile;
    const int y = m_UVAnimation.yTile;
    m_UVTiles.clear();
    // A table over the quad budget of one draw would never be used fully; files may ask for any.
    const long long count = static_cast<long long>(x) * y;
    // The count is 64-bit because a product such as 65536 by 65536 does not fit an int. A single
    // tile needs no table either.
    if (count <= 1 || count > (1 << 20))
        return;
    m_UVTiles.resize(static_cast<std::size_t>(count));
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    for (int i = 0; i < static_cast<int>(count); ++i)
    {
        const float column = static_cast<float>(i % x);
        const float row = static_cast<float>(i / x);
        // Tiles run left to right from the top row, while v grows upwards. With 4 by 2 tiles, i =
        // 5 is column 1, row 1, giving x = 0.25, y = 1 - 0.5 - 0.5 = 0, width 0.25 and height 0.5.
        m_UVTiles[static_cast<std::size_t>(i)] = ParticleUVRect{column / fx, 1.0f - 1.0f / fy - row / fy, 1.0f / fx, 1.0f / fy};
    }
}

// An unchanged count returns early and so keeps a table set through SetUVTiles; a changed one
// overwrites it.
void ParticleRenderer::SetUVAnimationXTile(int tiles)
{
    tiles = std::max(tiles, 1);
    if (tiles == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = tiles;
    GenerateUVTiles();
}

void ParticleRenderer::SetUVAnimationYTile(int tiles)
{
    tiles = std::max(tiles, 1);
    if (tiles == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = tiles;
    GenerateUVTiles();
}

// No rebuild is needed, since cycles only scales the frame count at draw time.
void ParticleRenderer::SetUVAnimationCycles(float cycles)
{
    cycles = cycles < 0.0f ? 0.0f : cycles;
    if (cycles != m_UVAnimation.cycles)
        m_UVAnimation.cycles = cycles;
}

// Copies the rectangles, so the caller keeps its array. Null or a count of 0 or less leaves the
// table empty. The next GenerateUVTiles discards what is set here.
void ParticleRenderer::SetUVTiles(const ParticleUVRect* rects, int count)
{
    m_UVTiles.clear();
    if (rects == nullptr || count <= 0)
        return;
    m_UVTiles.assign(rects, rects + count);
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = EmitterOf(GetGameObject()))
    {
        const bool hasParticles = emitter->GetParticleCount() > 0;
        SetVisible(hasParticles);
        // Particles move even while the transform stands still, so the bounds must be refreshed
        // whenever there are some.
        if (hasParticles)
            SetTransformDirty();
    }
    else
    {
        // Without an emitter there is nothing to follow each frame.
        SetInPendingUpdateList(false);
    }
    Super::UpdateRenderer();
}

void ParticleRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    if (m_MatrixDirty)
    {
        info.invScale = 1.0f;
        info.transformType = GetBatchRootTransform().CalculateTransformMatrix(info.worldMatrix);
    }
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = EmitterOf(GetGameObject());
    if (emitter == nullptr)
    {
        // With no emitter both boxes collapse to a point at the origin.
        info.worldAABB = info.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const ParticleEmitterInfo& emitterInfo = emitter->GetInfo();
    // A copy, so the growth below does not feed back into the emitter's own bounds.
    MinMaxAABB box = emitterInfo.bounds;
    // Stretched quads trail behind their particles, so each tail end must be inside the box too.
    // Near-still particles are skipped, which also avoids dividing by zero.
    if (m_StretchParticles == ParticleRenderMode::Stretch)
    {
        const LegacyParticleArray& particles = emitter->GetParticles();
        for (int i = 0; i < particles.size(); ++i)
        {
            const Particle& p = particles[i];
            const float speedSquared = SqrMagnitude(p.velocity);
            if (speedSquared > 0.00001f)
                box.Encapsulate(p.position -
                                p.velocity * (m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSquared)));
        }
    }
    // Covers a quad turned to any angle: the largest particle, of size 2, reaches 1.414 from its
    // centre.
    const float pad = emitterInfo.maxParticleSize * kHalfSqrt2;
    box.m_Min -= Vector3f(pad, pad, pad);
    box.m_Max += Vector3f(pad, pad, pad);
    const AABB centred(box);
    Transform& transform = TransformOf(*GetGameObject());
    // The box is in the space the particles are simulated in, and the other one is derived from
    // it. Only position and rotation are used, matching the unscaled matrix in Render.
    if (emitterInfo.useWorldSpace)
    {
        info.worldAABB = centred;
        info.localAABB = InverseTransformAABB(centred, transform.GetPosition(), transform.GetRotation());
    }
    else
    {
        info.localAABB = centred;
        info.worldAABB = TransformAABBByPositionRotation(centred, transform.GetPosition(), transform.GetRotation());
    }
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    Tovak::GameObject* gameObject = GetGameObject();
    ParticleEmitter* emitter = EmitterOf(gameObject);
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return;
    LegacyParticleArray& particles = emitter->GetParticles();
    const int count = particles.size();
    const ParticleEmitterInfo& info = emitter->GetInfo();
    // Modes without geometry of their own draw billboards.
    int mode = m_StretchParticles;
    if (mode < ParticleRenderMode::Billboard || mode > ParticleRenderMode::VerticalBillboard)
        mode = ParticleRenderMode::Billboard;

    // Axes of a horizontal quad, lying flat in the x-z plane.
    Vector3f right(1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    if (mode == ParticleRenderMode::VerticalBillboard)
    {
        // Upright quads keep y as up and turn about it towards the camera: forward (0, 0, 1) gives
        // right (1, 0, 0). Looking straight up or down makes the cross product zero, hence the
        // normalize with a fallback.
        up = Vector3f(0.0f, 1.0f, 0.0f);
        Tovak::GameObject* cameraObject = camera->GetGameObject();
        const Vector3f forward = cameraObject != nullptr
                                     ? RotateVectorByQuaternion(TransformOf(*cameraObject).GetRotation(), Vector3f(0.0f, 0.0f, 1.0f))
                                     : Vector3f(0.0f, 0.0f, 1.0f);
        right = NormalizeVector3OrFallback(Cross(up, forward));
    }

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    // Takes particle positions to view space. For local particles it includes the object's
    // unscaled matrix, and the camera velocity is turned into local space to be comparable with
    // particle velocities.
    Matrix4x4f m = view;
    Vector3f cameraVelocity = camera->GetVelocity();
    if (!info.useWorldSpace)
    {
        Transform& transform = TransformOf(*gameObject);
        Matrix4x4f noScale;
        transform.GetLocalToWorldMatrixNoScale(noScale);
        m = view * noScale;
        cameraVelocity = transform.InverseTransformDirection(cameraVelocity);
    }
    const float farWidth = camera->CalculateFarPlaneWorldWidth();
    const float farClip = camera->GetFar();
    const bool orthographic = camera->GetOrthographic();
    // Largest world size allowed at view depth z, which is negative in front of the camera. With a
    // far width and far distance of 1000 and a limit of 0.25, z = -4 allows 4 * 0.25 = 1. An
    // orthographic view has the same width at every depth.
    auto maxSize = [&](float z) {
        return orthographic ? m_MaxParticleSize * farWidth : -z * m_MaxParticleSize * farWidth / farClip;
    };

    if (mode == ParticleRenderMode::SortedBillboard)
    {
        std::vector<float>& keys = SortKeys();
        if (keys.size() < static_cast<std::size_t>(count))
        {
            // Clearing first spares copying old keys when the buffer grows.
            keys.clear();
            keys.resize(static_cast<std::size_t>(count));
        }
        // The dot product is view depth without the translation, which is equal for all particles
        // and cannot change the order. Ascending keys put the farthest first, so nearer quads
        // blend over them.
        const Vector3f row(m.Get(2, 0), m.Get(2, 1), m.Get(2, 2));
        for (int i = 0; i < count; ++i)
            keys[static_cast<std::size_t>(i)] = Dot(row, particles[i].position);
        // The emitter's array stays sorted afterwards, so the next frame usually begins nearly in
        // order, the cheap case for the insertion pass.
        SortLegacyParticlesByKey(particles.data(), keys.data(), count);
    }

    // The frame position in 64 bits: a huge stored cycle count must not overflow the conversion.
    const std::vector<ParticleUVRect>& tiles = m_UVTiles;
    const double frames = std::clamp(static_cast<double>(tiles.size()) * static_cast<double>(m_UVAnimation.cycles), 0.0,
                                     static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2));
    // Fractions are dropped: 4 tiles at 2.6 cycles give 10 frames. Zero cycles give 0 frames, and
    // every particle shows tile 0.
    const auto totalFrames = static_cast<std::int64_t>(frames);

    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const std::uint32_t vertices = 4u * static_cast<std::uint32_t>(count);
    void* memory = nullptr;
    // The last exit: once a chunk is held, control always reaches ReleaseChunk below.
    if (!vbo->GetChunk(kLegacyChannelMask, vertices, 0, DynamicVBO::kDrawQuads, &memory, nullptr) || memory == nullptr)
        return;
    auto* out = static_cast<LegacyParticleVertex*>(memory);

    // Sorting changes only the order and the vertical mode only the axes, so both share the
    // geometry of their plain counterpart.
    int geometry = mode;
    if (geometry == ParticleRenderMode::SortedBillboard)
        geometry = ParticleRenderMode::Billboard;
    if (geometry == ParticleRenderMode::VerticalBillboard)
        geometry = ParticleRenderMode::HorizontalBillboard;
    // Stays set from the first rotated particle on. Earlier ones had rotation 0, for which both
    // paths give the same corners.
    bool rotated = false;
    for (int i = 0; i < count; ++i, out += 4)
    {
        const Particle& p = particles[i];
        if (p.rotation != 0.0f)
            rotated = true;
        const Vector3f P = m.MultiplyPoint3(p.position);
        Corners corners;
        switch (geometry)
        {
        case ParticleRenderMode::Stretch:
        case ParticleRenderMode::ForwardStretch:
        {
            const Vector3f w = p.velocity - cameraVelocity * m_CameraVelocityScale;
            const float speedSquared = SqrMagnitude(w);
            // Scales the velocity into a stretch length. Size 0.5, length scale 2, velocity scale
            // 0 and speed 4 give 0.25, thus a tail of 1 unit. Near-zero speed gives no stretch
            // instead of a division by zero.
            const float b = speedSquared > 0.00001f ? m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSquared)
                                                    : 0.0f;
            if (geometry == ParticleRenderMode::Stretch)
            {
                const Vector3f tail = m.MultiplyPoint3(p.position - w * b);
                // The width limit is taken at the tail's depth, not at the particle's.
                const float h = std::min(p.size, maxSize(tail.z)) * 0.5f;
                const Vector3f o = StretchOffset(P, P - tail, h);
                corners = Corners{{P + o, tail + o, tail - o, P - o}};
            }
            else
            {
                const Vector3f B = m.MultiplyPoint3(p.position + w * b);
                float dx = B.x - P.x, dy = B.y - P.y;
                // Seen end on, or with no stretch, the quad has no direction on screen, so x is
                // used to keep the division below valid.
                if (dx * dx + dy * dy < 0.00001f)
                {
                    dx = 1.0f;
                    dy = 0.0f;
                }
                const float h = std::min(p.size, maxSize(B.z)) * 0.5f;
                const float length = std::sqrt(dx * dx + dy * dy);
                const float nx = dx / length * h, ny = dy / length * h;
                // The screen direction turned a quarter, with length h: a direction of (3, 4) and
                // h = 0.5 give n = (0.3, 0.4) and q = (-0.4, 0.3).
                const Vector3f q(-ny, nx, 0.0f);
                corners = Corners{{Vector3f(P.x + q.x, P.y + q.y, P.z), Vector3f(B.x + q.x, B.y + q.y, B.z),
                                   Vector3f(B.x - q.x, B.y - q.y, B.z), Vector3f(P.x - q.x, P.y - q.y, P.z)}};
            }
            break;
        }
        case ParticleRenderMode::HorizontalBillboard:
        {
            // The depth is pushed back by the half diagonal because the corners of this quad may
            // differ in depth, which loosens the limit slightly.
            const float h = std::min(p.size, maxSize(P.z - kHalfSqrt2 * p.size)) * 0.5f;
            Vector3f r = right, u = up;
            if (rotated)
            {
                // One rule for every particle of the draw: the in-plane axes turned by the
                // rotation, equal to the unrotated quad at rotation 0.
                const float sa = std::sin(p.rotation), ca = std::cos(p.rotation);
                // Both lines read the unturned right and up; using the new r in the second would
                // skew the quad.
                r = right * ca + up * sa;
                u = up * ca - right * sa;
            }
            corners = Corners{{m.MultiplyPoint3(p.position + (u - r) * h), m.MultiplyPoint3(p.position + (r + u) * h),
                               m.MultiplyPoint3(p.position + (r - u) * h), m.MultiplyPoint3(p.position - (r + u) * h)}};
            break;
        }
        default:
        {
            // Facing quads are offset in view x and y only, so all four corners share the
            // particle's depth.
            const float h = std::min(p.size, maxSize(P.z)) * 0.5f;
            if (!rotated)
            {
                corners = Corners{{Vector3f(P.x - h, P.y + h, P.z), Vector3f(P.x + h, P.y + h, P.z),
                                   Vector3f(P.x + h, P.y - h, P.z), Vector3f(P.x - h, P.y - h, P.z)}};
            }
            else
            {
                const float sa = std::sin(p.rotation), ca = std::cos(p.rotation);
                const float hc = h * ca, hs = h * sa;
                // Positive rotation turns clockwise on screen: at 90 degrees corner 0 moves from
                // the top left to the top right.
                corners = Corners{{Vector3f(P.x - hc + hs, P.y + hs + hc, P.z), Vector3f(P.x + hc + hs, P.y + hc - hs, P.z),
                                   Vector3f(P.x + hc - hs, P.y - hs - hc, P.z), Vector3f(P.x - hc - hs, P.y + hs - hc, P.z)}};
            }
            break;
        }
        }
        ParticleUVRect rect{0.0f, 0.0f, 1.0f, 1.0f};
        if (!tiles.empty())
        {
            // Life runs from 1 at birth to 0 at the end; without a start energy it stays 1, the
            // first tile.
            const float life = p.startEnergy > 0.0f ? std::clamp(p.energy / p.startEnergy, 0.0f, 1.0f) : 1.0f;
            const double position = (1.0 - static_cast<double>(life)) * static_cast<double>(totalFrames);
            // With 4 tiles and 8 total frames, energy 1 of 4 gives life 0.25, position 6 and tile
            // 2. At life 0 the position is 8, which wraps to tile 0.
            const auto frame = static_cast<std::uint64_t>(position) % tiles.size();
            rect = tiles[static_cast<std::size_t>(frame)];
        }
        std::uint32_t color;
        // Copies the colour's bytes unchanged, without an aliasing cast.
        std::memcpy(&color, &p.color, sizeof(color));
        WriteQuad(out, corners, color, rect);
    }
    vbo->ReleaseChunk(vertices, 0);
    // The corners are already in view space, so the camera's view must not be applied again. It is
    // put back after the draw for whatever renders next.
    device.SetViewMatrix(Matrix4x4f());
    if (const MaterialPropertyBlock* block = GetCustomPropertiesPtr())
        device.SetMaterialProperties(*block);
    // Two triangles per quad.
    vbo->DrawChunk(channels, 2 * count);
    device.SetViewMatrix(view);
}

namespace
{
void RegisterParticleRendererClass()
{
    RegisterClassAfterBase<ParticleRenderer>(&RegisterRendererClass, false);
}
} // namespace

void RegisterParticleRendererCallbacks()
{
    RegisterClassCallbacks(ParticleRenderer::GetClassIDStatic(), &RegisterParticleRendererClass, nullptr, nullptr);
}
