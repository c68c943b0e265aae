/*
 * Moves an upright capsule by collide and slide and keeps the kinematic actor that stands for it.
 * A move first pushes the capsule out of what it overlaps, then sweeps up, sideways and down,
 * sliding along what blocks it. Flags and hits gather in an Attempt and go out once the final
 * position is known. The sweeps advance m_Position alone; the actor follows when UpdateActor runs,
 * so updateControllers belongs after the moves. The manager owns the controllers and lets each
 * recognise another's actor.
 */
#include "Platform/PhysicsKit/KitController.h"

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxScene.h"
#include "Platform/PhysicsKit/NxShape.h"

#include <algorithm>
#include <cmath>

namespace
{
// The gap a sweep leaves before what it hits, so the next sweep does not start touching.
constexpr float kGap = 0.001f;
// Lengths up to this count as zero, which keeps the divisions by a length below away from zero.
constexpr float kTiny = 1e-6f;
constexpr int kSlideIterations = 8;
constexpr int kDepenetrationRounds = 4;

NxVec3 Add(const NxVec3& a, const NxVec3& b)
{
    return NxVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
NxVec3 Sub(const NxVec3& a, const NxVec3& b)
{
    return NxVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
NxVec3 Scale(const NxVec3& a, float s)
{
    return NxVec3(a.x * s, a.y * s, a.z * s);
}
float Dot(const NxVec3& a, const NxVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const NxVec3& a)
{
    return std::sqrt(Dot(a, a));
}
NxVec3 ToFloat(const NxExtendedVec3& p)
{
    return NxVec3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}
// Adds to the extended position directly, so repeated small moves do not pass it through float.
void Advance(NxExtendedVec3& p, const NxVec3& d)
{
    p.x += d.x;
    p.y += d.y;
    p.z += d.z;
}

enum PassKind
{
    kUpPass,
    kSidePass,
    kDownPass,
};
} // namespace

// What one run of the passes gathered. move() may throw it away and start a fresh one, so nothing
// in it is reported until the run is accepted.
struct KitController::Attempt
{
    uint32_t flags = 0;
    std::vector<Found> found;
    // The down pass's first support was too steep to stand on.
    bool steepSupport = false;
    bool downHit = false;
    // The grown capsule's lowest point when the move began: nothing higher than the step offset
    // above it is stood on.
    float foot = 0.0f;
};

KitController::KitController(NxScene& scene, const NxCapsuleControllerDesc& desc)
    : m_Scene(scene), m_Position(desc.position), m_SlopeLimit(desc.slopeLimit), m_SkinWidth(desc.skinWidth),
      m_StepOffset(desc.stepOffset), m_Radius(desc.radius), m_Height(desc.height), m_ClimbingMode(desc.climbingMode),
      m_Interaction(desc.interactionFlag), m_Callback(desc.callback), m_UserData(desc.userData)
{
}

// Releases through the scene, so the scene has to outlive the controller.
KitController::~KitController()
{
    if (m_Actor != nullptr)
        m_Scene.releaseActor(*m_Actor);
}

// The body and shape descriptors are locals lent by pointer for the createActor call. The actor
// gets the bare radius, while the sweeps add the skin width to it.
bool KitController::CreateActor()
{
    NxBodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = NxVec3(1.0f, 1.0f, 1.0f);
    body.flags = NX_BF_KINEMATIC;
    NxCapsuleShapeDesc shape;
    shape.radius = m_Radius;
    shape.height = m_Height;
    NxActorDesc desc;
    desc.globalPose.t = ToFloat(m_Position);
    desc.body = &body;
    desc.shapes.push_back(&shape);
    m_Actor = m_Scene.createActor(desc);
    return m_Actor != nullptr;
}

// Places the capsule without a sweep. An overlap at the new place is resolved by the Depenetrate
// of the next colliding move, and the actor follows at UpdateActor.
bool KitController::setPosition(const NxExtendedVec3& position)
{
    m_Position = position;
    return true;
}

// Off has two effects: move() translates without sweeping, and the actor's own collision is
// disabled.
void KitController::setCollision(bool enabled)
{
    m_Collision = enabled;
    if (m_Actor == nullptr)
        return;
    if (enabled)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

// The centre stays where it is, so a larger radius can reach into the ground until the next move
// pushes the capsule out. Shape 0 is the capsule CreateActor put in.
bool KitController::setRadius(float radius)
{
    m_Radius = radius;
    if (m_Actor != nullptr && m_Actor->getNbShapes() > 0)
        if (NxCapsuleShape* capsule = m_Actor->getShapes()[0]->isCapsule())
            capsule->setRadius(radius);
    return true;
}

bool KitController::setHeight(float height)
{
    m_Height = height;
    if (m_Actor != nullptr && m_Actor->getNbShapes() > 0)
        if (NxCapsuleShape* capsule = m_Actor->getShapes()[0]->isCapsule())
            capsule->setHeight(height);
    return true;
}

void KitController::UpdateActor()
{
    if (m_Actor != nullptr)
        m_Actor->moveGlobalPosition(ToFloat(m_Position));
}

// Leaving one shape can push the capsule into another, so the query is repeated, up to
// kDepenetrationRounds times. Overlap left after the last round stays.
void KitController::Depenetrate(uint32_t groups)
{
    std::vector<NxVec3> pushes;
    for (int round = 0; round < kDepenetrationRounds; ++round)
    {
        pushes.clear();
        Penetrations(ToFloat(m_Position), m_Radius + m_SkinWidth, m_Height * 0.5f, groups, pushes);
        if (pushes.empty())
            return;
        NxVec3 total;
        for (const NxVec3& push : pushes)
            total = Add(total, push);
        Advance(m_Position, total);
    }
}

float KitController::Pass(const NxVec3& motion, int iterations, bool flatten, bool downward, uint32_t groups,
                          Attempt& attempt)
{
    const float total = Length(motion);
    if (total <= kTiny)
        return 0.0f;
    const NxVec3 direction = Scale(motion, 1.0f / total);
    const PassKind kind = downward ? kDownPass : (flatten ? kSidePass : kUpPass);
    float travelled = 0.0f;
    NxVec3 remaining = motion;
    for (int i = 0; i < iterations; ++i)
    {
        const float length = Length(remaining);
        if (length <= kTiny)
            break;
        const NxVec3 center = ToFloat(m_Position);
        // Downwards a little further: ground exactly at the end of the pass still counts.
        const float reach = kind == kDownPass ? length + 2.0f * kGap : length;
        SweepHit hit;
        ++m_SweepCount;
        if (!SweepCapsule(center, m_Radius + m_SkinWidth, m_Height * 0.5f, Scale(remaining, reach / length), groups,
                          hit))
        {
            // Only the remaining motion is applied on a miss; the extra reach of a down pass is
            // for finding ground, not for moving.
            Advance(m_Position, remaining);
            travelled += length;
            break;
        }
        // hit.t is a fraction of reach, so the product is a distance. Ground 0.1 below a 0.1 down
        // pass is hit within the reach of 0.102 and the capsule stops at 0.099. The clamp prevents
        // a backward move when the hit is nearer than kGap, and a move past length when it lies in
        // the extra reach.
        const float advance = std::clamp(hit.t * reach - kGap, 0.0f, length);
        Advance(m_Position, Scale(remaining, advance / length));
        travelled += advance;
        // Keeps the direction the pass began with, not the slid one, and the path length up to
        // this hit.
        attempt.found.push_back(Found{hit, direction, travelled});
        if (kind == kUpPass)
        {
            attempt.flags |= NXCC_COLLISION_UP;
            break;
        }
        NxVec3 normal = hit.normal;
        // The slope limit is compared with the normal's y, so it acts as a cosine: 0.707 accepts
        // slopes up to about 45 degrees.
        if (kind == kDownPass)
        {
            // An edge answers with a slanted normal; the surface just beyond the contact decides.
            bool walkable = normal.y >= m_SlopeLimit;
            if (!walkable && hit.point.y - attempt.foot <= m_StepOffset)
            {
                // Shifts the probe 0.02 away from the capsule's axis, over the ledge whose edge
                // was touched. A contact right under the axis has no outward direction and is
                // probed almost in place.
                NxVec3 outward(hit.point.x - center.x, 0.0f, hit.point.z - center.z);
                const float outwardLength = Length(outward);
                if (outwardLength > kTiny)
                    outward = Scale(outward, 0.02f / outwardLength);
                NxVec3 surface;
                if (SurfaceBelow(Add(hit.point, outward), groups, surface))
                    walkable = surface.y >= m_SlopeLimit;
            }
            const bool first = !attempt.downHit;
            attempt.downHit = true;
            // Even flat ground is refused when it lies too high: with a step offset of 0.3, up to
            // 0.301 above the foot is accepted.
            if (hit.point.y - attempt.foot > m_StepOffset + kGap)
                walkable = false;
            if (walkable)
            {
                attempt.flags |= NXCC_COLLISION_DOWN;
                break;
            }
            if (first)
                attempt.steepSupport = true;
        }
        // A down pass gets here too when its support cannot be stood on, and then slides down it
        // as along a wall.
        attempt.flags |= NXCC_COLLISION_SIDES;
        if (flatten)
        {
            // The side pass must keep its height, so it slides on the horizontal part of the
            // normal. A vertical normal has none, and the pass ends.
            normal.y = 0.0f;
            const float normalLength = Length(normal);
            if (normalLength <= kTiny)
                break;
            normal = Scale(normal, 1.0f / normalLength);
        }
        // Removes the part of the unspent motion that runs into the surface: leftover (1, 0, 0)
        // against normal (-0.6, 0, 0.8) becomes (0.64, 0, 0.48).
        const NxVec3 leftover = Scale(remaining, 1.0f - advance / length);
        remaining = Sub(leftover, Scale(normal, Dot(leftover, normal)));
    }
    return travelled;
}

void KitController::RunPasses(const NxVec3& disp, float step, uint32_t groups, Attempt& attempt)
{
    const float rise = std::max(disp.y, 0.0f);
    const float fall = std::max(-disp.y, 0.0f);
    // Taken before the lift; measured after it, ledges would seem lower by the height of the step.
    attempt.foot = static_cast<float>(m_Position.y) - m_Height * 0.5f - (m_Radius + m_SkinWidth);
    const float up = Pass(NxVec3(0.0f, rise + step, 0.0f), 1, false, false, groups, attempt);
    // Only the lift beyond the asked rise is given back. A rise of 0.1 with a step of 0.3 goes up
    // 0.4 and down 0.3; under a ceiling that stops it at 0.2, the down pass is 0.1.
    const float lifted = std::max(up - rise, 0.0f);
    Pass(NxVec3(disp.x, 0.0f, disp.z), kSlideIterations, true, false, groups, attempt);
    Pass(NxVec3(0.0f, -(fall + lifted), 0.0f), kSlideIterations, false, true, groups, attempt);
}

void KitController::move(const NxVec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags,
                         float sharpness, const NxGroupsMask*)
{
    collisionFlags = 0;
    m_Sharpness = sharpness;
    // A refused displacement skips depenetration as well, and the flags are already cleared.
    if (!disp.isFinite() || Length(disp) < minDist)
        return;
    if (!m_Collision)
    {
        Advance(m_Position, disp);
        return;
    }
    Depenetrate(activeGroups);
    // Saved after depenetration, so a second run starts from the freed place.
    const NxExtendedVec3 start = m_Position;
    const bool sideways = disp.x != 0.0f || disp.z != 0.0f;
    // Without sideways motion there is nothing to step onto, so a plain fall is not preceded by a
    // lift.
    const float step = sideways ? m_StepOffset : 0.0f;
    Attempt attempt;
    RunPasses(disp, step, activeGroups, attempt);
    // Stepping up onto something too steep to stand on: the move is made again without the step.
    if (step > 0.0f && attempt.steepSupport)
    {
        m_Position = start;
        attempt = Attempt();
        RunPasses(disp, 0.0f, activeGroups, attempt);
    }
    collisionFlags = attempt.flags;
    // Callbacks run last, when m_Position is final and a discarded attempt can no longer add hits.
    for (const Found& found : attempt.found)
        Report(found);
}

void KitController::Report(const Found& found)
{
    if (m_Callback == nullptr || found.hit.shape == nullptr)
        return;
    // findController is set by the manager; while it is empty, another controller's actor is
    // reported as an ordinary shape.
    KitController* other = findController ? findController(found.hit.shape->getActor()) : nullptr;
    if (other != nullptr)
    {
        NxControllersHit hit;
        hit.controller = this;
        hit.other = other;
        m_Callback->onControllerHit(hit);
        return;
    }
    NxControllerShapeHit hit;
    hit.controller = this;
    hit.shape = found.hit.shape;
    hit.worldPos = NxExtendedVec3(found.hit.point.x, found.hit.point.y, found.hit.point.z);
    hit.worldNormal = found.hit.normal;
    hit.dir = found.dir;
    hit.length = found.length;
    m_Callback->onShapeHit(hit);
}

KitControllerManager::~KitControllerManager() = default;

NxController* KitControllerManager::getController(uint32_t index)
{
    return index < m_Controllers.size() ? m_Controllers[index].get() : nullptr;
}

// The manager keeps ownership. The returned pointer holds until release or purge, since growing
// the vector moves the unique_ptrs and not the controllers. If the actor cannot be made, the new
// controller is destroyed here.
NxController* KitControllerManager::createController(NxScene* scene, const NxCapsuleControllerDesc& desc)
{
    if (scene == nullptr || !desc.isValid())
        return nullptr;
    std::unique_ptr<KitController> controller = m_Maker(*scene, desc);
    if (controller == nullptr || !controller->CreateActor())
        return nullptr;
    controller->findController = [this](const NxActor& actor) { return FindByActor(actor); };
    m_Controllers.push_back(std::move(controller));
    return m_Controllers.back().get();
}

// Erasing destroys the controller and with it its actor, and shifts the indices of those after it.
// A controller this manager does not own is ignored.
void KitControllerManager::releaseController(NxController& controller)
{
    auto found = std::find_if(m_Controllers.begin(), m_Controllers.end(),
                              [&](const std::unique_ptr<KitController>& c) { return c.get() == &controller; });
    if (found != m_Controllers.end())
        m_Controllers.erase(found);
}

void KitControllerManager::updateControllers()
{
    for (const std::unique_ptr<KitController>& controller : m_Controllers)
        controller->UpdateActor();
}

// Matches by the actor's address; null means the actor belongs to no controller of this manager.
KitController* KitControllerManager::FindByActor(const NxActor& actor) const
{
    for (const std::unique_ptr<KitController>& controller : m_Controllers)
        if (controller->getActor() == &actor)
            return controller.get();
    return nullptr;
}
