/*
 * Turns particles into view-space quads of four vertices each. GenerateParticleQuadChunk runs a
 * range directly or splits it into slices, and GenerateParticleQuads picks the generator for each
 * slice by render mode. The generators take positions through localToWorld and view, limit the
 * size by depth, and pass four corners to WriteQuad with the sheet tiles and colour from FrameOf.
 * Slices share their inputs read-only and write separate parts of the output, so they need no
 * locking.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleQuads.h"

#include "Runtime/Graphics/ParticleSystem/ParticleRenderValues.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Threads/JobScheduler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// v grows upwards while rows count down from the top, hence the subtraction from 1. Frame 5 of a 4
// × 2 sheet is column 1, row 1, giving x 0.25, y 0, width 0.25 and height 0.5. tilesX must not be
// zero, because the frame is divided by it.
ParticleSheetRect ComputeSheetFrameUV(unsigned frame, int tilesX, int tilesY)
{
    const unsigned columns = static_cast<unsigned>(tilesX);
    const float column = static_cast<float>(frame % columns);
    const float row = static_cast<float>(frame / columns);
    const float fx = static_cast<float>(tilesX);
    const float fy = static_cast<float>(tilesY);
    return ParticleSheetRect{column / fx, 1.0f - 1.0f / fy - row / fy, 1.0f / fx, 1.0f / fy};
}

Vector3f StretchOffset(const Vector3f& head, const Vector3f& direction, float halfWidth)
{
    // The camera is the origin of view space, so this cross product is perpendicular to both the
    // line of sight and the streak, which turns the quad's width towards the viewer. A head at (0,
    // 0, −10) with direction (1, 0, 0) gives an offset of (0, −halfWidth, 0).
    const Vector3f side = Cross(head, direction);
    const float length = std::sqrt(side.x * side.x + side.y * side.y);
    // The length is zero when the streak has no extent or points straight at the camera; the
    // negated test also catches NaN.
    if (!(length > 0.0f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(side.x / length * halfWidth, side.y / length * halfWidth, 0.0f);
}

namespace
{
// The per-particle values every mode shares.
struct QuadFrame
{
    ParticleSheetRect current;
    ParticleSheetRect next;
    float blend;
    std::uint32_t color;
};

// Largest edge length allowed at view depth z, as a fraction of the view's width there.
float MaxSizeAt(const ParticleRenderContext& context, float z)
{
    if (context.orthographic)
        return context.maxParticleSize * context.farPlaneWidth;
    // The view looks down −z and its width grows linearly with distance. With a fraction of 0.5, a
    // far plane 200 wide at 100 and z = −10, the view is 20 wide and the limit is 10.
    return -z * context.maxParticleSize * context.farPlaneWidth / context.farClip;
}

QuadFrame FrameOf(const ParticleRenderContext& context, const ParticleRenderValues& values, int i)
{
    QuadFrame frame;
    // Without sheet values every particle shows frame 0 with no blend.
    float f = 0.0f;
    if (!values.sheetFrame.empty())
        f = static_cast<float>(context.tilesX) * static_cast<float>(context.tilesY) *
            values.sheetFrame[static_cast<std::size_t>(i)];
    // Negative, NaN or huge frames (a damaged sheet's tile counts) would make the unsigned
    // conversion undefined; 4294967040 is the largest float below 2^32.
    if (!(f > 0.0f))
        f = 0.0f;
    else if (f > 4294967040.0f)
        f = 4294967040.0f;
    // The whole part picks the tile and the remainder blends towards the next one: 0.34375 on a 4
    // × 4 sheet gives 5.5, so tiles 5 and 6 at 0.5.
    const unsigned n = static_cast<unsigned>(f);
    frame.blend = f - std::floor(f);
    frame.current = ComputeSheetFrameUV(n, context.tilesX, context.tilesY);
    // n + 1 cannot overflow after the clamp above. Past the last tile it runs off the sheet: frame
    // 16 of 4 × 4 has y −0.25, exactly one sheet below frame 0 at 0.75.
    frame.next = ComputeSheetFrameUV(n + 1, context.tilesX, context.tilesY);
    std::memcpy(&frame.color, &values.color[static_cast<std::size_t>(i)], sizeof(frame.color));
    return frame;
}

// Corners must come in the order of the u and v tables: top left, top right, bottom right, bottom
// left of the tile.
void WriteQuad(ParticleVertex* out, const Vector3f corners[4], const QuadFrame& frame)
{
    const ParticleSheetRect& a = frame.current;
    const ParticleSheetRect& b = frame.next;
    const float u[4] = {a.x, a.x + a.width, a.x + a.width, a.x};
    const float v[4] = {a.y + a.height, a.y + a.height, a.y, a.y};
    const float nu[4] = {b.x, b.x + b.width, b.x + b.width, b.x};
    const float nv[4] = {b.y + b.height, b.y + b.height, b.y, b.y};
    for (int k = 0; k < 4; ++k)
    {
        ParticleVertex& vertex = out[k];
        vertex.position = corners[k];
        vertex.normal = Vector3f(0.0f, 0.0f, 1.0f);
        vertex.color = frame.color;
        vertex.uv[0] = u[k];
        vertex.uv[1] = v[k];
        // The tangent carries no direction here: it holds the next tile's uv and the blend factor.
        vertex.tangent[0] = nu[k];
        vertex.tangent[1] = nv[k];
        vertex.tangent[2] = frame.blend;
        vertex.tangent[3] = 0.0f;
    }
}

void GenerateBillboards(const ParticleQuadJob& job, ParticleVertex* out)
{
    const ParticleRenderContext& context = *job.context;
    const ParticleSystemParticles& particles = *job.particles;
    const ParticleRenderValues& values = *job.values;
    for (int i = job.first; i < job.first + job.count; ++i, out += 4)
    {
        const std::size_t p = static_cast<std::size_t>(i);
        const Vector3f w = context.localToWorld.MultiplyPoint3(particles.position[p]);
        const Vector3f c = context.view.MultiplyPoint3(w);
        // The size is a full edge length, so the corners lie half of it from the centre along each
        // axis.
        const float h = 0.5f * std::min(values.size[p], MaxSizeAt(context, c.z));
        const float sa = std::sin(particles.rotation[p]);
        const float ca = std::cos(particles.rotation[p]);
        // Positive rotation, in radians, turns the quad clockwise in view space: at a quarter turn
        // corner 0 moves from (−h, h) to (h, h).
        const Vector3f corners[4] = {
            Vector3f(c.x - h * ca + h * sa, c.y + h * sa + h * ca, c.z),
            Vector3f(c.x + h * ca + h * sa, c.y + h * ca - h * sa, c.z),
            Vector3f(c.x + h * ca - h * sa, c.y - h * sa - h * ca, c.z),
            Vector3f(c.x - h * ca - h * sa, c.y + h * sa - h * ca, c.z),
        };
        WriteQuad(out, corners, FrameOf(context, values, i));
    }
}

void GenerateStretched(const ParticleQuadJob& job, ParticleVertex* out)
{
    const ParticleRenderContext& context = *job.context;
    const ParticleSystemParticles& particles = *job.particles;
    const ParticleRenderValues& values = *job.values;
    for (int i = job.first; i < job.first + job.count; ++i, out += 4)
    {
        const std::size_t p = static_cast<std::size_t>(i);
        const Vector3f w = context.localToWorld.MultiplyPoint3(particles.position[p]);
        const Vector3f v =
            context.localToWorld.MultiplyVector3(particles.velocity[p] + particles.animatedVelocity[p]) -
            context.cameraVelocityScale * context.cameraVelocity;
        const float speedSquared = SqrMagnitude(v);
        // b is the time the tail lags behind the head, so the streak is speed × velocityScale +
        // lengthScale × size long. Speed 4, scales 0.5 and 2 and size 1 give b = 1 and a length of
        // 4. Near zero speed b is 0, head and tail meet, and the quad collapses to a point.
        const float b =
            speedSquared > 1e-5f ? context.velocityScale + context.lengthScale * values.size[p] / std::sqrt(speedSquared)
                                 : 0.0f;
        const Vector3f head = context.view.MultiplyPoint3(w);
        const Vector3f tail = context.view.MultiplyPoint3(w - b * v);
        // Only the width is limited, using the tail's depth; the length above uses the full size.
        const float h = 0.5f * std::min(values.size[p], MaxSizeAt(context, tail.z));
        const Vector3f o = StretchOffset(head, head - tail, h);
        const Vector3f corners[4] = {head + o, tail + o, tail - o, head - o};
        WriteQuad(out, corners, FrameOf(context, values, i));
    }
}

// Horizontal and vertical billboards: corners built in world space from a right and an up axis.
void GenerateAxisAligned(const ParticleQuadJob& job, ParticleVertex* out, bool vertical)
{
    const ParticleRenderContext& context = *job.context;
    const ParticleSystemParticles& particles = *job.particles;
    const ParticleRenderValues& values = *job.values;
    // Horizontal quads lie in the world's xz plane, whatever the camera does.
    Vector3f right(1.0f, 0.0f, 0.0f);
    Vector3f up(0.0f, 0.0f, 1.0f);
    if (vertical)
    {
        up = Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f e(context.view.Get(0, 2), context.view.Get(1, 2), context.view.Get(2, 2));
        const Vector3f r = Cross(up, e);
        const float length = Magnitude(r);
        // If e is parallel to up there is no sideways direction; a zero axis avoids dividing by
        // almost nothing and flattens the quad to a vertical line.
        right = length < 1e-5f ? Vector3f(0.0f, 0.0f, 0.0f) : r / length;
    }
    for (int i = job.first; i < job.first + job.count; ++i, out += 4)
    {
        const std::size_t p = static_cast<std::size_t>(i);
        const Vector3f w = context.localToWorld.MultiplyPoint3(particles.position[p]);
        const Vector3f c = context.view.MultiplyPoint3(w);
        const float h = 0.5f * std::min(values.size[p], MaxSizeAt(context, c.z));
        const float sa = std::sin(particles.rotation[p]);
        const float ca = std::cos(particles.rotation[p]);
        Vector3f world[4];
        // In both branches each corner lies h from the centre, on an axis at zero rotation, so the
        // quad's diagonal equals the size. The vertical one starts at +right and the horizontal
        // one at −right.
        if (vertical)
        {
            world[0] = w + h * (ca * right + sa * up);
            world[1] = w + h * (ca * up - sa * right);
            world[2] = w - h * (ca * right + sa * up);
            world[3] = w + h * (sa * right - ca * up);
        }
        else
        {
            world[0] = w + h * (-ca * right + sa * up);
            world[1] = w + h * (sa * right + ca * up);
            world[2] = w + h * (ca * right - sa * up);
            world[3] = w + h * (-sa * right - ca * up);
        }
        // The corners are built in world space but vertices are stored in view space, as in the
        // other modes.
        Vector3f corners[4];
        for (int k = 0; k < 4; ++k)
            corners[k] = context.view.MultiplyPoint3(world[k]);
        WriteQuad(out, corners, FrameOf(context, values, i));
    }
}
} // namespace

void GenerateParticleQuads(const ParticleQuadJob& job)
{
    auto* out = static_cast<ParticleVertex*>(job.out);
    switch (job.context->renderMode)
    {
    case ParticleSystemRenderMode::Stretch:
        GenerateStretched(job, out);
        break;
    case ParticleSystemRenderMode::HorizontalBillboard:
        GenerateAxisAligned(job, out, false);
        break;
    case ParticleSystemRenderMode::VerticalBillboard:
        GenerateAxisAligned(job, out, true);
        break;
    default:
        // A stored mode without quad geometry still fills its chunk.
        GenerateBillboards(job, out);
        break;
    }
}

// Adapts the generator to the scheduler's function signature; the result is unused.
void* GenerateParticleQuadsJob(void* job)
{
    GenerateParticleQuads(*static_cast<const ParticleQuadJob*>(job));
    return nullptr;
}

// Generates one chunk's quads: a large chunk in jobs of at most 1024 particles, a small one (or
// any chunk when no job group is free) on the calling thread.
void GenerateParticleQuadChunk(const ParticleRenderContext& context, const ParticleSystemParticles& particles,
                   const ParticleRenderValues& values, int first, int count, void* out)
{
    constexpr int kJobThreshold = 1536;
    constexpr int kJobSize = 1024;
    JobScheduler* scheduler = GetJobSchedulerPtr();
    // A group is requested only for a large count with a scheduler present; −1 stands for running
    // here.
    const int group = count >= kJobThreshold && scheduler != nullptr ? scheduler->AcquireJobGroup(1) : -1;
    if (group < 0)
    {
        GenerateParticleQuads(ParticleQuadJob{&context, &particles, &values, first, count, out});
        return;
    }
    // Rounds up so the remainder gets its own job: 1536 particles make two jobs, of 1024 and 512.
    const int jobCount = (count + kJobSize - 1) / kJobSize;
    // Sized once and never grown, because submitted jobs keep pointers to its elements.
    std::vector<ParticleQuadJob> jobs(static_cast<std::size_t>(jobCount));
    for (int j = 0; j < jobCount; ++j)
    {
        ParticleQuadJob& job = jobs[static_cast<std::size_t>(j)];
        job = ParticleQuadJob{&context, &particles, &values, first + j * kJobSize,
                              std::min(kJobSize, count - j * kJobSize),
                              static_cast<ParticleVertex*>(out) + 4 * j * kJobSize};
        // A slice the scheduler does not accept is generated here, so no part of the output is
        // left unwritten.
        if (!scheduler->SubmitJob(group, &GenerateParticleQuadsJob, &job, nullptr))
            GenerateParticleQuads(job);
    }
    // The jobs read the local vector and the caller's references, so the function must not return
    // before they finish.
    scheduler->WaitForGroup(group);
}
