/*
 * Implements an in-memory physics SDK that runs no simulation: calls are logged in the kit, values
 * are stored, and answers come from the stored state or from scripted values. The kit creates the
 * SDK, which creates scenes; a scene owns its actors and joints, and an actor owns its shapes.
 * Their log entries go back up to the one kit, so it must outlive them. A recorded call enters the
 * log before it can be refused, so failures show there too. Ray and overlap queries test
 * world-aligned boxes, while sweeps return scripted hits. Trigger, contact and joint-break reports
 * wait in the scene until fetchResults delivers them.
 */
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/Fake/FakeMeshes.h"

#include "Platform/PhysicsKit/Fake/FakeHeightFieldShape.h"
#include "Platform/PhysicsKit/Fake/FakeJoints.h"
#include "Platform/PhysicsKit/Fake/FakeWheelShape.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
std::vector<double> VecArgs(const NxVec3& v)
{
    return {v.x, v.y, v.z};
}
} // namespace

FakePhysicsKit::~FakePhysicsKit()
{
    // Only a kit that was installed clears the global factory; one that never was must leave
    // another's registration alone.
    if (m_Installed)
        SetPhysicsKitFactory(nullptr);
}

void FakePhysicsKit::Install()
{
    SetPhysicsKitFactory(this);
    m_Installed = true;
}

NxPhysicsSDK* FakePhysicsKit::CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator,
                                               NxUserOutputStream* outputStream, const NxPhysicsSDKDesc& desc)
{
    // Recorded with a null object because no SDK exists yet. The allocator is logged only as
    // present (1) or absent (0).
    Record(nullptr, "CreatePhysicsSDK", {static_cast<double>(version), allocator != nullptr ? 1.0 : 0.0}, desc);
    if (failCreateSDK)
        return nullptr;
    auto* sdk = new FakeSDK(*this, desc, outputStream);
    // A second entry carries the new SDK's address, so later entries can be matched to the SDK
    // they were made on.
    Record(sdk, "CreatedSDK");
    return sdk;
}

bool FakePhysicsKit::InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream)
{
    Record(nullptr, "InitCooking", {allocator != nullptr ? 1.0 : 0.0, outputStream != nullptr ? 1.0 : 0.0});
    // A scripted failure leaves the previous cooking output in place, since the new stream is
    // stored only on success.
    if (failInitCooking)
        return false;
    m_CookingOutput = outputStream;
    return true;
}

void FakePhysicsKit::CloseCooking()
{
    Record(nullptr, "CloseCooking");
    m_CookingOutput = nullptr;
}

bool FakePhysicsKit::CookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    Record(nullptr, "CookTriangleMesh", {double(desc.numVertices), double(desc.numTriangles), double(desc.flags)}, desc);
    // The scripted failure is tested first, so the base cooker does not run and nothing is written
    // to the stream. The qualified call reaches the base implementation; an unqualified one would
    // recurse.
    return !failCooking && PhysicsKitFactory::CookTriangleMesh(desc, stream);
}

bool FakePhysicsKit::CookClothMesh(const NxClothMeshDesc& desc, NxStream& stream)
{
    Record(nullptr, "CookClothMesh", {double(desc.numVertices), double(desc.numTriangles), double(desc.flags)});
    return !failCooking && PhysicsKitFactory::CookClothMesh(desc, stream);
}

bool FakePhysicsKit::CookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    Record(nullptr, "CookConvexMesh", {double(desc.numVertices), double(desc.numTriangles), double(desc.flags)}, desc);
    return !failCooking && PhysicsKitFactory::CookConvexMesh(desc, stream);
}

// Appends one entry to the log. The arguments and the descriptor are taken by value and moved in,
// so the entry holds its own copy of the descriptor object and does not depend on the caller's
// staying alive.
void FakePhysicsKit::Record(const void* object, const std::string& name, std::vector<double> args, std::any desc)
{
    m_Calls.push_back(Call{object, name, std::move(args), std::move(desc)});
}

// Returns copies of the matching entries in the order they were recorded, so the result stays
// valid when later calls grow the log. The name must match exactly, including a prefix such as
// "NxActor::".
std::vector<FakePhysicsKit::Call> FakePhysicsKit::Calls(const std::string& name) const
{
    std::vector<Call> found;
    for (const Call& call : m_Calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

int FakePhysicsKit::Count(const std::string& name) const
{
    return static_cast<int>(
        std::count_if(m_Calls.begin(), m_Calls.end(), [&](const Call& call) { return call.name == name; }));
}

// A body in the descriptor is what makes the actor dynamic; without one m_Body keeps its defaults.
// The orientation is held as a quaternion, converted once here from the pose's matrix.
FakeActor::FakeActor(FakeScene& scene, const NxActorDesc& desc)
    : m_Scene(scene),
      m_UserData(desc.userData),
      m_Dynamic(desc.body != nullptr),
      m_Group(desc.group),
      m_ActorFlags(desc.flags),
      m_Position(desc.globalPose.t),
      m_Orientation(NxMat33ToQuat(desc.globalPose.M))
{
    if (desc.body != nullptr)
        m_Body = *desc.body;
    // Goes through createShape, so each shape is logged and checked as if added later. A refused
    // shape is reported and left out, and the actor is still built with the others.
    for (const NxShapeDesc* shape : desc.shapes)
        createShape(*shape);
}

FakeActor::~FakeActor() = default;

NxScene& FakeActor::getScene() const
{
    return m_Scene;
}

void FakeActor::setUserData(void* data)
{
    m_Scene.kit.Record(this, "NxActor::setUserData");
    m_UserData = data;
}

void FakeActor::setGroup(NxActorGroup group)
{
    m_Scene.kit.Record(this, "NxActor::setGroup", {static_cast<double>(group)});
    m_Group = group;
}

// Records the call, then stores the value unless it is not finite, which is refused.
template <class Value>
void FakeActor::StoreChecked(Value& field, const Value& value, const char* call, std::vector<double> args)
{
    // Recording comes before the check, so a refused value can still be seen in the log while the
    // field keeps its old value.
    m_Scene.kit.Record(this, call, std::move(args));
    if (!value.isFinite())
    {
        // The text is put together from the call's name in a temporary string, which lives only
        // until Report returns.
        m_Scene.GetReporter().Report(NXE_INVALID_PARAMETER, (std::string(call) + ": not finite").c_str(), __FILE__,
                                     __LINE__);
        return;
    }
    field = value;
}

void FakeActor::setGlobalPosition(const NxVec3& position)
{
    StoreChecked(m_Position, position, "NxActor::setGlobalPosition", VecArgs(position));
}

void FakeActor::setGlobalOrientationQuat(const NxQuat& orientation)
{
    StoreChecked(m_Orientation, orientation, "NxActor::setGlobalOrientationQuat",
                 {orientation.x, orientation.y, orientation.z, orientation.w});
}

void FakeActor::setLinearVelocity(const NxVec3& velocity)
{
    // A kinematic actor refuses velocities. This path records the call itself because it returns
    // before StoreChecked, which does the recording otherwise; either way there is exactly one
    // entry per call.
    if (readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Scene.kit.Record(this, "NxActor::setLinearVelocity", VecArgs(velocity));
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_OPERATION, "NxActor::setLinearVelocity: actor is kinematic");
        return;
    }
    StoreChecked(m_Body.linearVelocity, velocity, "NxActor::setLinearVelocity", VecArgs(velocity));
}

void FakeActor::setAngularVelocity(const NxVec3& velocity)
{
    if (readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Scene.kit.Record(this, "NxActor::setAngularVelocity", VecArgs(velocity));
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_OPERATION, "NxActor::setAngularVelocity: actor is kinematic");
        return;
    }
    StoreChecked(m_Body.angularVelocity, velocity, "NxActor::setAngularVelocity", VecArgs(velocity));
}

void FakeActor::wakeUp(float wakeCounterValue)
{
    m_Scene.kit.Record(this, "NxActor::wakeUp", {wakeCounterValue});
    // The counter value is only logged; no timer runs that would put the actor back to sleep.
    m_Body.sleeping = false;
}

void FakeActor::putToSleep()
{
    m_Scene.kit.Record(this, "NxActor::putToSleep");
    m_Body.sleeping = true;
}

// Builds the fake shape that matches the descriptor's type and returns it, or null after a report.
// The type field picks the cast, so it must agree with the descriptor's real class. The actor
// keeps ownership, and the returned pointer is valid until releaseShape or the actor's end.
NxShape* FakeActor::createShape(const NxShapeDesc& desc)
{
    m_Scene.kit.Record(this, "NxActor::createShape", {static_cast<double>(desc.type)});
    // A scripted failure takes the same path and gives the same report as an invalid descriptor,
    // so the caller cannot tell them apart.
    if (failCreateShape || !desc.isValid())
    {
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_PARAMETER, "NxActor::createShape: invalid descriptor");
        return nullptr;
    }
    std::unique_ptr<NxShape> shape;
    switch (desc.type)
    {
    case NX_SHAPE_BOX:
        shape = std::make_unique<FakeBoxShape>(*this, static_cast<const NxBoxShapeDesc&>(desc));
        break;
    case NX_SHAPE_SPHERE:
        shape = std::make_unique<FakeSphereShape>(*this, static_cast<const NxSphereShapeDesc&>(desc));
        break;
    case NX_SHAPE_CAPSULE:
        shape = std::make_unique<FakeCapsuleShape>(*this, static_cast<const NxCapsuleShapeDesc&>(desc));
        break;
    case NX_SHAPE_CONVEX:
    case NX_SHAPE_MESH:
        // The mesh type is resolved by the helper, which yields null when the descriptor's mesh is
        // not one of this kit's; nothing has been added to the actor at that point.
        shape = CreateFakeMeshShape(*this, desc);
        if (shape == nullptr)
        {
            KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_PARAMETER, "NxActor::createShape: not a mesh of this kit");
            return nullptr;
        }
        break;
    case NX_SHAPE_WHEEL:
        shape = MakeFakeWheelShape(*this, desc);
        break;
    case NX_SHAPE_HEIGHTFIELD:
        shape = std::make_unique<FakeHeightFieldShape>(*this, static_cast<const NxHeightFieldShapeDesc&>(desc));
        break;
    default:
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_PARAMETER, "NxActor::createShape: unsupported shape type");
        return nullptr;
    }
    // Two lists are kept in step: m_Shapes owns the objects, and m_ShapeList holds the same
    // pointers as a plain array. Moving the owner within its vector does not move the shape, so
    // the raw pointers stay good.
    m_Shapes.push_back(std::move(shape));
    m_ShapeList.push_back(m_Shapes.back().get());
    return m_ShapeList.back();
}

void FakeActor::releaseShape(NxShape& shape)
{
    m_Scene.kit.Record(this, "NxActor::releaseShape");
    auto found = std::find_if(m_Shapes.begin(), m_Shapes.end(), [&](const auto& s) { return s.get() == &shape; });
    if (found == m_Shapes.end())
    {
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_OPERATION, "NxActor::releaseShape: not a shape of this actor");
        return;
    }
    // The plain pointer goes first, while the shape still exists; erasing the owner then destroys
    // it. The find is used unchecked because a shape in m_Shapes is also in m_ShapeList.
    m_ShapeList.erase(std::find(m_ShapeList.begin(), m_ShapeList.end(), &shape));
    m_Shapes.erase(found);
}

void FakeActor::raiseActorFlag(NxActorFlag flag)
{
    m_Scene.kit.Record(this, "NxActor::raiseActorFlag", {static_cast<double>(flag)});
    m_ActorFlags |= flag;
}

void FakeActor::clearActorFlag(NxActorFlag flag)
{
    m_Scene.kit.Record(this, "NxActor::clearActorFlag", {static_cast<double>(flag)});
    // The cast makes the complement an unsigned 32-bit mask, so the other flags survive: flags 6
    // with flag 2 cleared leave 4.
    m_ActorFlags &= ~static_cast<uint32_t>(flag);
}

void FakeActor::raiseBodyFlag(NxBodyFlag flag)
{
    m_Scene.kit.Record(this, "NxActor::raiseBodyFlag", {static_cast<double>(flag)});
    // A static actor has no body, so the call is logged but changes nothing.
    if (m_Dynamic)
        m_Body.flags |= flag;
}

void FakeActor::clearBodyFlag(NxBodyFlag flag)
{
    m_Scene.kit.Record(this, "NxActor::clearBodyFlag", {static_cast<double>(flag)});
    if (m_Dynamic)
        m_Body.flags &= ~static_cast<uint32_t>(flag);
}

// Rebuilds the matrix from the stored quaternion, so after setGlobalPose the result may differ
// from the given matrix by rounding.
NxMat34 FakeActor::getGlobalPose() const
{
    NxMat34 pose;
    pose.M = NxQuatToMat33(m_Orientation);
    pose.t = m_Position;
    return pose;
}

void FakeActor::setGlobalPose(const NxMat34& pose)
{
    m_Scene.kit.Record(this, "NxActor::setGlobalPose", VecArgs(pose.t));
    // Both parts are checked before either is stored, so a bad pose never leaves the actor with a
    // new position and an old orientation. The log entry holds the translation only.
    if (!pose.t.isFinite() || !pose.M.isFinite())
    {
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_PARAMETER, "NxActor::setGlobalPose: not finite");
        return;
    }
    m_Position = pose.t;
    m_Orientation = NxMat33ToQuat(pose.M);
}

// The three move calls are logged only: the target is not stored, and getGlobalPose still returns
// the old pose, even after a simulate.
void FakeActor::moveGlobalPose(const NxMat34& pose)
{
    m_Scene.kit.Record(this, "NxActor::moveGlobalPose", VecArgs(pose.t));
}

void FakeActor::moveGlobalPosition(const NxVec3& position)
{
    m_Scene.kit.Record(this, "NxActor::moveGlobalPosition", VecArgs(position));
}

void FakeActor::moveGlobalOrientationQuat(const NxQuat& orientation)
{
    m_Scene.kit.Record(this, "NxActor::moveGlobalOrientationQuat",
                       {orientation.x, orientation.y, orientation.z, orientation.w});
}

// No mass is computed from the shapes. A positive total becomes the mass; otherwise the mass stays
// as it was and the density is merely logged, yet a dynamic actor still gets true.
bool FakeActor::updateMassFromShapes(float density, float totalMass)
{
    m_Scene.kit.Record(this, "NxActor::updateMassFromShapes", {density, totalMass});
    if (!m_Dynamic)
        return false;
    if (totalMass > 0.0f)
        m_Body.mass = totalMass;
    return true;
}

void FakeActor::setMass(float mass)
{
    m_Scene.kit.Record(this, "NxActor::setMass", {mass});
    // The finite test is needed beside the sign test: NaN compares false with everything and would
    // pass "<= 0", and infinity is positive.
    if (!std::isfinite(mass) || mass <= 0.0f)
    {
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_PARAMETER, "NxActor::setMass: not a positive mass");
        return;
    }
    m_Body.mass = mass;
}

void FakeActor::setCMassOffsetLocalPosition(const NxVec3& position)
{
    StoreChecked(m_Body.massLocalPose.t, position, "NxActor::setCMassOffsetLocalPosition", VecArgs(position));
}

NxVec3 FakeActor::getCMassGlobalPosition() const
{
    // The offset is in the actor's frame, so it is turned before being added. An actor at (5,0,0),
    // given a half turn about z and an offset of (1,0,0), has its centre of mass at (4,0,0).
    const NxVec3 offset = NxMul(NxQuatToMat33(m_Orientation), m_Body.massLocalPose.t);
    return NxVec3(m_Position.x + offset.x, m_Position.y + offset.y, m_Position.z + offset.z);
}

void FakeActor::setCMassOffsetLocalOrientation(const NxMat33& orientation)
{
    m_Scene.kit.Record(this, "NxActor::setCMassOffsetLocalOrientation");
    // A matrix that is not finite is dropped without a report, unlike the offset position, which
    // StoreChecked reports.
    if (orientation.isFinite())
        m_Body.massLocalPose.M = orientation;
}

void FakeActor::setMassSpaceInertiaTensor(const NxVec3& inertia)
{
    StoreChecked(m_Body.massSpaceInertia, inertia, "NxActor::setMassSpaceInertiaTensor", VecArgs(inertia));
}

void FakeActor::setLinearDamping(float damping)
{
    m_Scene.kit.Record(this, "NxActor::setLinearDamping", {damping});
    // Zero is allowed and means no damping. Negative or non-finite values are ignored without a
    // report, here and for the angular damping.
    if (std::isfinite(damping) && damping >= 0.0f)
        m_Body.linearDamping = damping;
}

void FakeActor::setAngularDamping(float damping)
{
    m_Scene.kit.Record(this, "NxActor::setAngularDamping", {damping});
    if (std::isfinite(damping) && damping >= 0.0f)
        m_Body.angularDamping = damping;
}

void FakeActor::setMaxAngularVelocity(float maxAngularVelocity)
{
    m_Scene.kit.Record(this, "NxActor::setMaxAngularVelocity", {maxAngularVelocity});
    if (std::isfinite(maxAngularVelocity))
        m_Body.maxAngularVelocity = maxAngularVelocity;
}

void FakeActor::setSleepLinearVelocity(float threshold)
{
    m_Scene.kit.Record(this, "NxActor::setSleepLinearVelocity", {threshold});
    if (std::isfinite(threshold))
        m_Body.sleepLinearVelocity = threshold;
}

void FakeActor::setSleepAngularVelocity(float threshold)
{
    m_Scene.kit.Record(this, "NxActor::setSleepAngularVelocity", {threshold});
    if (std::isfinite(threshold))
        m_Body.sleepAngularVelocity = threshold;
}

void FakeActor::setSolverIterationCount(uint32_t iterations)
{
    m_Scene.kit.Record(this, "NxActor::setSolverIterationCount", {static_cast<double>(iterations)});
    // Accepts 1 to 255 inclusive; anything outside is reported and the old count stays.
    if (iterations < 1 || iterations > 255)
    {
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_PARAMETER, "NxActor::setSolverIterationCount: out of range");
        return;
    }
    m_Body.solverIterationCount = iterations;
}

// v + w x (p - centre of mass).
NxVec3 FakeActor::getPointVelocity(const NxVec3& worldPoint) const
{
    // The arm runs from the centre of mass, not the actor's origin. With v zero, w = (0,0,2) and a
    // point 3 along x from the centre, the result is (0,6,0).
    const NxVec3 c = getCMassGlobalPosition();
    const NxVec3 r(worldPoint.x - c.x, worldPoint.y - c.y, worldPoint.z - c.z);
    const NxVec3& w = m_Body.angularVelocity;
    const NxVec3& v = m_Body.linearVelocity;
    return NxVec3(v.x + w.y * r.z - w.z * r.y, v.y + w.z * r.x - w.x * r.z, v.z + w.x * r.y - w.y * r.x);
}

NxVec3 FakeActor::getLocalPointVelocity(const NxVec3& localPoint) const
{
    // The global pose takes the point from the actor's frame to the world, and the world version
    // does the rest. The velocity returned is in world axes too.
    return getPointVelocity(NxMul(getGlobalPose(), localPoint));
}

// Shared by the four plain force and torque calls. The vector is not integrated, so velocities
// stay unchanged; the only effect besides the log entry is waking the body. The arguments are x,
// y, z, mode and the wake flag.
void FakeActor::RecordForce(const char* call, const NxVec3& v, NxForceMode mode, bool wakeUp)
{
    m_Scene.kit.Record(this, call, {v.x, v.y, v.z, static_cast<double>(mode), wakeUp ? 1.0 : 0.0});
    if (wakeUp)
        m_Body.sleeping = false;
}

void FakeActor::addForce(const NxVec3& force, NxForceMode mode, bool wakeUp)
{
    RecordForce("NxActor::addForce", force, mode, wakeUp);
}

void FakeActor::addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeUp)
{
    RecordForce("NxActor::addLocalForce", force, mode, wakeUp);
}

void FakeActor::addTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp)
{
    RecordForce("NxActor::addTorque", torque, mode, wakeUp);
}

void FakeActor::addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp)
{
    RecordForce("NxActor::addLocalTorque", torque, mode, wakeUp);
}

void FakeActor::addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeUp)
{
    // Written out here because RecordForce takes one vector only. The entry has seven values,
    // force, position and mode, and carries no wake flag.
    m_Scene.kit.Record(this, "NxActor::addForceAtPos",
                       {force.x, force.y, force.z, position.x, position.y, position.z, static_cast<double>(mode)});
    if (wakeUp)
        m_Body.sleeping = false;
}

uint32_t FakeActor::linearSweep(const NxVec3& motion, uint32_t flags, void* userData, uint32_t maxHits,
                                NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* callback)
{
    m_Scene.kit.Record(this, "NxActor::linearSweep",
                       {motion.x, motion.y, motion.z, static_cast<double>(flags), static_cast<double>(maxHits),
                        userData != nullptr ? 1.0 : 0.0, callback != nullptr ? 1.0 : 0.0});
    // The motion is not traced against any shape: the scene's scripted hits are the answer. The
    // user data and the callback are logged only as present or absent.
    return m_Scene.AnswerSweep(flags, maxHits, hits);
}

bool FakeActor::saveBodyToDesc(NxBodyDesc& desc) const
{
    // A static actor leaves the caller's descriptor untouched.
    if (!m_Dynamic)
        return false;
    desc = m_Body;
    return true;
}

template <class Base>
void FakeShapeOf<Base>::Record(const char* call, std::vector<double> args) const
{
    // Shapes reach the log through their actor. The cast is checked, so a shape on some other kind
    // of actor goes unlogged instead of breaking.
    if (auto* actor = dynamic_cast<FakeActor*>(&m_Actor))
        actor->GetFakeScene().kit.Record(this, call, std::move(args));
}

template <class Base>
void FakeShapeOf<Base>::setLocalPose(const NxMat34& pose)
{
    Record("NxShape::setLocalPose", VecArgs(pose.t));
    // Stored only when wholly finite; a bad pose is dropped without a report.
    if (pose.t.isFinite() && pose.M.isFinite())
        m_LocalPose = pose;
}

template <class Base>
void FakeShapeOf<Base>::setGlobalPose(const NxMat34& pose)
{
    Record("NxShape::setGlobalPose", VecArgs(pose.t));
    if (!pose.t.isFinite() || !pose.M.isFinite())
        return;
    // For a dynamic actor the call is logged and nothing moves.
    if (!m_Actor.isDynamic())
    {
        // A static actor's shape moves its actor: actor = pose x local pose inverse.
        const NxMat34 actorPose = NxMul(pose, NxInverse(m_LocalPose));
        auto& actor = static_cast<FakeActor&>(m_Actor);
        // Using the actor's own setters adds two actor entries to the log after the shape's entry.
        actor.setGlobalPosition(actorPose.t);
        actor.setGlobalOrientationQuat(NxMat33ToQuat(actorPose.M));
    }
}

// Encloses the turned local box in a world-aligned one, centred on the shape's position. The half
// size along a world axis is the sum of the local extents weighted by the absolute entries of that
// matrix row. Extents (2,1,1) after a quarter turn about z give (1,2,1).
template <class Base>
void FakeShapeOf<Base>::getWorldBounds(NxBounds3& bounds) const
{
    const NxMat34 pose = getGlobalPose();
    const NxVec3 e = LocalExtents();
    NxVec3 half;
    // Lets the loop write x, y and z by index.
    float* out[3] = {&half.x, &half.y, &half.z};
    for (int i = 0; i < 3; ++i)
        *out[i] = std::fabs(pose.M.m[i][0]) * e.x + std::fabs(pose.M.m[i][1]) * e.y + std::fabs(pose.M.m[i][2]) * e.z;
    bounds.min = NxVec3(pose.t.x - half.x, pose.t.y - half.y, pose.t.z - half.z);
    bounds.max = NxVec3(pose.t.x + half.x, pose.t.y + half.y, pose.t.z + half.z);
}

// Slab test: the ray is inside the box where its intervals for the three axes overlap, from the
// latest entry to the earliest exit. A ray from the origin along +x at a box with x from 4 to 6
// enters at 4 with normal (-1,0,0). Distances are in multiples of the direction's length, so they
// are true lengths only for a unit direction. On a miss the hit is left untouched; on a hit it is
// reset, and the caller must fill in the shape.
bool RayHitsBounds(const NxRay& ray, const NxBounds3& bounds, float maxDistance, NxRaycastHit& hit)
{
    const float origin[3] = {ray.orig.x, ray.orig.y, ray.orig.z};
    const float direction[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
    const float lo[3] = {bounds.min.x, bounds.min.y, bounds.min.z};
    const float hi[3] = {bounds.max.x, bounds.max.y, bounds.max.z};
    float enter = 0.0f;
    float leave = maxDistance;
    int axis = -1;
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to this pair of faces never crosses them, so it misses unless it starts
        // between them. Handling it here also avoids 0/0, which would give NaN for an origin lying
        // on a face.
        if (direction[i] == 0.0f)
        {
            if (origin[i] < lo[i] || origin[i] > hi[i])
                return false;
            continue;
        }
        float t0 = (lo[i] - origin[i]) / direction[i];
        float t1 = (hi[i] - origin[i]) / direction[i];
        // A negative direction meets the high face first, so the two are put in order.
        if (t0 > t1)
            std::swap(t0, t1);
        // Strictly greater: when two faces are entered at once, as at an edge, the first axis
        // keeps the normal.
        if (t0 > enter)
        {
            enter = t0;
            axis = i;
        }
        leave = std::min(leave, t1);
        // Also rejects boxes behind the ray, whose exit is negative while enter starts at 0.
        // Equality passes, so a ray that only grazes a corner counts as a hit.
        if (enter > leave)
            return false;
    }
    hit = NxRaycastHit();
    hit.distance = enter;
    hit.worldImpact = NxVec3(origin[0] + direction[0] * enter, origin[1] + direction[1] * enter,
                             origin[2] + direction[2] * enter);
    // With the origin inside the box no axis was entered: the distance is 0 and the normal keeps
    // its default.
    if (axis >= 0)
    {
        float normal[3] = {0, 0, 0};
        // The normal faces against the ray on the axis entered last.
        normal[axis] = direction[axis] > 0 ? -1.0f : 1.0f;
        hit.worldNormal = NxVec3(normal[0], normal[1], normal[2]);
    }
    return true;
}

bool SphereTouchesBounds(const NxSphere& sphere, const NxBounds3& bounds)
{
    const float c[3] = {sphere.center.x, sphere.center.y, sphere.center.z};
    const float lo[3] = {bounds.min.x, bounds.min.y, bounds.min.z};
    const float hi[3] = {bounds.max.x, bounds.max.y, bounds.max.z};
    float squared = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // The gap along one axis is zero when the centre lies between the faces. A centre at x = 5
        // against a face at x = 3 gives 2, so a radius of 2 just touches; comparing squares avoids
        // the root.
        const float d = c[i] < lo[i] ? lo[i] - c[i] : (c[i] > hi[i] ? c[i] - hi[i] : 0.0f);
        squared += d * d;
    }
    return squared <= sphere.radius * sphere.radius;
}

template <class Base>
bool FakeShapeOf<Base>::raycast(const NxRay& ray, float maxDistance, uint32_t hintFlags, NxRaycastHit& hit,
                                bool firstHit) const
{
    Record("NxShape::raycast", {maxDistance, static_cast<double>(hintFlags), firstHit ? 1.0 : 0.0});
    NxBounds3 bounds;
    getWorldBounds(bounds);
    if (!RayHitsBounds(ray, bounds, maxDistance, hit))
        return false;
    // The hit holds a non-const shape pointer, and RayHitsBounds has reset the hit, so it is set
    // after the test. The hint flags and firstHit are logged but do not alter the answer.
    hit.shape = const_cast<FakeShapeOf*>(this);
    return true;
}

template <class Base>
bool FakeShapeOf<Base>::checkOverlapSphere(const NxSphere& sphere) const
{
    Record("NxShape::checkOverlapSphere", {sphere.center.x, sphere.center.y, sphere.center.z, sphere.radius});
    NxBounds3 bounds;
    getWorldBounds(bounds);
    return SphereTouchesBounds(sphere, bounds);
}

// The template's members are defined in this source file, so other sources can link only against
// the bases instantiated here. A new shape interface needs its own line.
template class FakeShapeOf<NxBoxShape>;
template class FakeShapeOf<NxSphereShape>;
template class FakeShapeOf<NxCapsuleShape>;
template class FakeShapeOf<NxConvexShape>;
template class FakeShapeOf<NxTriangleMeshShape>;
template class FakeShapeOf<NxWheelShape>;
template class FakeShapeOf<NxHeightFieldShape>;

void FakeBoxShape::setDimensions(const NxVec3& halfExtents)
{
    Record("NxBoxShape::setDimensions", VecArgs(halfExtents));
    // A zero half extent is accepted, giving a flat box; one bad component refuses the whole
    // vector.
    if (halfExtents.isFinite() && halfExtents.x >= 0.0f && halfExtents.y >= 0.0f && halfExtents.z >= 0.0f)
        m_Dimensions = halfExtents;
}

void FakeSphereShape::setRadius(float radius)
{
    Record("NxSphereShape::setRadius", {radius});
    if (std::isfinite(radius) && radius > 0.0f)
        m_Radius = radius;
}

void FakeCapsuleShape::setDimensions(float radius, float height)
{
    // Logged as two calls, and each value is checked by itself: a bad radius with a good height
    // still changes the height. The height may be zero, the radius may not.
    setRadius(radius);
    setHeight(height);
}

void FakeCapsuleShape::setRadius(float radius)
{
    Record("NxCapsuleShape::setRadius", {radius});
    if (std::isfinite(radius) && radius > 0.0f)
        m_Radius = radius;
}

void FakeCapsuleShape::setHeight(float height)
{
    Record("NxCapsuleShape::setHeight", {height});
    if (std::isfinite(height) && height >= 0.0f)
        m_Height = height;
}

FakeCloth::FakeCloth(FakeScene& scene, const NxClothDesc& desc)
    : KitCloth(scene, desc, scene.GetReporter()), m_FakeScene(scene)
{
}

// Makes a cloth from a default descriptor, with just a particle count given by the caller.
FakeCloth::FakeCloth(FakeScene& scene, uint32_t particles)
    : KitCloth(scene, NxClothDesc(), scene.GetReporter()), m_FakeScene(scene), m_Particles(particles)
{
}

void FakeCloth::Note(const char* call, std::vector<double> args)
{
    m_FakeScene.kit.Record(this, std::string("NxCloth::") + call, std::move(args));
}

// Writes the scripted state into the cloth's lent buffers once, then forgets it, so a later fetch
// writes nothing until a new state is set. A state that does not fit is reported and dropped as
// well.
void FakeCloth::WriteScripted()
{
    if (!scripted.has_value())
        return;
    if (!WriteState(scripted->positions, scripted->triangles, scripted->parents))
        KIT_REPORT(Reporter(), NXE_INVALID_OPERATION, "FakeCloth: the scripted state exceeds the lent buffers");
    scripted.reset();
}

FakeScene::FakeScene(FakePhysicsKit& fakeKit, NxPhysicsSDK& sdk, const NxSceneDesc& desc, const KitReporter& reporter)
    : StoredScene(sdk, desc, reporter), kit(fakeKit)
{
}

FakeScene::~FakeScene()
{
    // Runs before the scene's actors and joints are destroyed, and uses the kit, which must still
    // exist.
    kit.Record(this, "ReleasedScene");
}

void FakeScene::setGravity(const NxVec3& gravity)
{
    kit.Record(this, "NxScene::setGravity", VecArgs(gravity));
    StoredScene::setGravity(gravity);
}

void FakeScene::setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method)
{
    kit.Record(this, "NxScene::setTiming", {maxTimestep, static_cast<double>(maxIter), static_cast<double>(method)});
    StoredScene::setTiming(maxTimestep, maxIter, method);
}

// Takes no step: actors keep their poses, and queued reports and scripted cloth states wait for
// fetchResults.
void FakeScene::simulate(float elapsedTime)
{
    kit.Record(this, "NxScene::simulate", {elapsedTime});
    IsValidTimeStep(elapsedTime);
}

void FakeScene::flushStream()
{
    kit.Record(this, "NxScene::flushStream");
}

// Delivers what was scripted since the last fetch: cloth states first, then the queued reports in
// the order they were queued. The result is true whatever the status or block arguments, which are
// only logged.
bool FakeScene::fetchResults(NxSimulationStatus status, bool block)
{
    kit.Record(this, "NxScene::fetchResults", {static_cast<double>(status), block ? 1.0 : 0.0});
    std::vector<std::function<void()>> reports;
    // The queue is emptied before any callback runs. A callback that queues a new report therefore
    // cannot disturb the loop below, and its report comes with the next fetch.
    reports.swap(m_PendingReports);
    for (uint32_t i = 0; i < getNbCloths(); ++i)
        static_cast<FakeCloth*>(getCloths()[i])->WriteScripted();
    for (auto& report : reports)
        report();
    return true;
}

void FakeScene::flushCaches()
{
    kit.Record(this, "NxScene::flushCaches");
}

void FakeScene::setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags)
{
    kit.Record(this, "NxScene::setActorGroupPairFlags",
               {static_cast<double>(group1), static_cast<double>(group2), static_cast<double>(flags)});
    StoredScene::setActorGroupPairFlags(group1, group2, flags);
}

void FakeScene::setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable)
{
    kit.Record(this, "NxScene::setGroupCollisionFlag",
               {static_cast<double>(group1), static_cast<double>(group2), enable ? 1.0 : 0.0});
    StoredScene::setGroupCollisionFlag(group1, group2, enable);
}

void FakeScene::setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags)
{
    kit.Record(this, "NxScene::setShapePairFlags", {static_cast<double>(flags)});
    StoredScene::setShapePairFlags(shape1, shape2, flags);
}

NxMaterial* FakeScene::createMaterial(const NxMaterialDesc& desc)
{
    kit.Record(this, "NxScene::createMaterial", {}, desc);
    if (kit.failCreateMaterial)
        return nullptr;
    return StoredScene::createMaterial(desc);
}

void FakeScene::releaseMaterial(NxMaterial& material)
{
    // The index is read before the base call, while the material is sure to exist.
    kit.Record(this, "NxScene::releaseMaterial", {static_cast<double>(material.getMaterialIndex())});
    StoredScene::releaseMaterial(material);
}

void FakeScene::setUserTriggerReport(NxUserTriggerReport* report)
{
    kit.Record(this, "NxScene::setUserTriggerReport", {report != nullptr ? 1.0 : 0.0});
    StoredScene::setUserTriggerReport(report);
}

void FakeScene::setUserContactReport(NxUserContactReport* report)
{
    kit.Record(this, "NxScene::setUserContactReport", {report != nullptr ? 1.0 : 0.0});
    StoredScene::setUserContactReport(report);
}

void FakeScene::setUserNotify(NxUserNotify* notify)
{
    kit.Record(this, "NxScene::setUserNotify", {notify != nullptr ? 1.0 : 0.0});
    StoredScene::setUserNotify(notify);
}

NxActor* FakeScene::createActor(const NxActorDesc& desc)
{
    kit.Record(this, "NxScene::createActor", {}, desc);
    // Counts down to a scripted failure. With 2, two calls pass (2 to 1, 1 to 0) and the third
    // finds 0 and sets failCreateActor, which stays set, so later calls fail as well. A negative
    // count turns this off. A call with an invalid descriptor uses up a count too.
    if (kit.actorsBeforeFailure == 0)
        kit.failCreateActor = true;
    else if (kit.actorsBeforeFailure > 0)
        --kit.actorsBeforeFailure;
    if (kit.failCreateActor)
        return nullptr;
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createActor: invalid descriptor");
        return nullptr;
    }
    m_Actors.push_back(std::make_unique<FakeActor>(*this, desc));
    return m_Actors.back().get();
}

void FakeScene::releaseActor(NxActor& actor)
{
    kit.Record(this, "NxScene::releaseActor");
    auto found = std::find_if(m_Actors.begin(), m_Actors.end(), [&](const auto& a) { return a.get() == &actor; });
    if (found == m_Actors.end())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseActor: not an actor of this scene");
        return;
    }
    // Destroys the actor together with its shapes, so pointers to either are dead afterwards.
    m_Actors.erase(found);
}

uint32_t FakeScene::getNbActors() const
{
    // A scripted count, when set, replaces the real one, so it need not match the actors held.
    return scriptedActors.value_or(static_cast<uint32_t>(m_Actors.size()));
}

namespace
{
std::vector<double> RayArgs(const NxRay& ray, uint32_t groups, float maxDist)
{
    // Fixed layout: origin, direction, groups, distance. Queries with hint flags append them as a
    // ninth value.
    return {ray.orig.x, ray.orig.y, ray.orig.z, ray.dir.x, ray.dir.y, ray.dir.z, static_cast<double>(groups), maxDist};
}

bool Considered(NxShape& shape, NxShapesType type, uint32_t groups)
{
    // A wheel is no solid: no query meets it, as in the Bullet kit.
    if (shape.isWheel() != nullptr)
        return false;
    const bool dynamic = shape.getActor().isDynamic();
    if (!(type & (dynamic ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES)))
        return false;
    // Each group is one bit of the mask: group 3 needs bit 8. The range test must come first,
    // because shifting a 32-bit value by 32 or more is undefined; such groups are not matched.
    return shape.getGroup() < 32 && (groups & (1u << shape.getGroup())) != 0;
}
} // namespace

// Every considered shape the ray meets, in actor and shape order.
static std::vector<NxRaycastHit> FakeRayHits(const std::vector<std::unique_ptr<FakeActor>>& actors, const NxRay& ray,
                                             NxShapesType type, uint32_t groups, float maxDist)
{
    std::vector<NxRaycastHit> hits;
    for (const auto& actor : actors)
    {
        if (actor->readActorFlag(NX_AF_DISABLE_COLLISION))
            continue;
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            NxShape* shape = actor->getShapes()[i];
            if (!Considered(*shape, type, groups) || shape->getFlag(NX_SF_DISABLE_RAYCASTING))
                continue;
            NxBounds3 bounds;
            shape->getWorldBounds(bounds);
            NxRaycastHit hit;
            if (RayHitsBounds(ray, bounds, maxDist, hit))
            {
                // Set after the test, which resets the hit.
                hit.shape = shape;
                hits.push_back(hit);
            }
        }
    }
    return hits;
}

bool FakeScene::RefuseRay(const NxRay& ray, float maxDist) const
{
    // An infinite distance is allowed and means no limit; NaN is refused because it would make the
    // comparisons in the box test meaningless.
    if (ray.orig.isFinite() && ray.dir.isFinite() && !std::isnan(maxDist))
        return false;
    KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene ray query: ray is not finite");
    return true;
}

bool FakeScene::raycastAnyShape(const NxRay& ray, NxShapesType type, uint32_t groups, float maxDist)
{
    kit.Record(this, "NxScene::raycastAnyShape", RayArgs(ray, groups, maxDist));
    return !RefuseRay(ray, maxDist) && !FakeRayHits(m_Actors, ray, type, groups, maxDist).empty();
}

NxShape* FakeScene::raycastClosestShape(const NxRay& ray, NxShapesType type, NxRaycastHit& hit, uint32_t groups,
                                        float maxDist, uint32_t hintFlags)
{
    std::vector<double> args = RayArgs(ray, groups, maxDist);
    args.push_back(hintFlags);
    kit.Record(this, "NxScene::raycastClosestShape", std::move(args));
    if (RefuseRay(ray, maxDist))
        return nullptr;
    const std::vector<NxRaycastHit> hits = FakeRayHits(m_Actors, ray, type, groups, maxDist);
    if (hits.empty())
        return nullptr;
    // The hits are unsorted, so the nearest is searched for. On equal distances the first is kept,
    // which is the shape of the earlier actor. When nothing is hit, the caller's hit stays
    // unchanged.
    hit = *std::min_element(hits.begin(), hits.end(),
                            [](const NxRaycastHit& a, const NxRaycastHit& b) { return a.distance < b.distance; });
    return hit.shape;
}

uint32_t FakeScene::raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType type, uint32_t groups,
                                     float maxDist, uint32_t hintFlags)
{
    std::vector<double> args = RayArgs(ray, groups, maxDist);
    args.push_back(hintFlags);
    kit.Record(this, "NxScene::raycastAllShapes", std::move(args));
    if (RefuseRay(ray, maxDist))
        return 0;
    uint32_t count = 0;
    // Hits arrive in actor and shape order, not by distance, and are all gathered before the first
    // callback.
    for (const NxRaycastHit& hit : FakeRayHits(m_Actors, ray, type, groups, maxDist))
    {
        // Counted before the callback, so the hit on which the report stops is included.
        ++count;
        if (!report.onHit(hit))
            break;
    }
    return count;
}

// Shared answer for actor and capsule sweeps. Without NX_SF_ALL_HITS at most one hit is given:
// with three scripted hits and room for eight, the result is 3 with the flag and 1 without. A null
// buffer gives 0. The script is not used up, so repeated sweeps get the same hits.
uint32_t FakeScene::AnswerSweep(uint32_t flags, uint32_t maxHits, NxSweepQueryHit* hits)
{
    const uint32_t wanted = (flags & NX_SF_ALL_HITS) ? maxHits : std::min(maxHits, 1u);
    const uint32_t count = std::min(wanted, static_cast<uint32_t>(scriptedSweepHits.size()));
    for (uint32_t i = 0; i < count && hits != nullptr; ++i)
        hits[i] = scriptedSweepHits[i];
    return hits != nullptr ? count : 0;
}

uint32_t FakeScene::linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, uint32_t flags, void* userData,
                                       uint32_t maxHits, NxSweepQueryHit* hits,
                                       NxUserEntityReport<NxSweepQueryHit>* callback, uint32_t groups)
{
    kit.Record(this, "NxScene::linearCapsuleSweep",
               {capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.p1.x, capsule.p1.y, capsule.p1.z, capsule.radius,
                motion.x, motion.y, motion.z, static_cast<double>(flags), static_cast<double>(maxHits),
                static_cast<double>(groups), userData != nullptr ? 1.0 : 0.0, callback != nullptr ? 1.0 : 0.0});
    // Written as a negated test so that a NaN radius is refused along with a negative one.
    if (!(capsule.radius >= 0.0f))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::linearCapsuleSweep: negative radius");
        return 0;
    }
    return AnswerSweep(flags, maxHits, hits);
}

uint32_t FakeScene::overlapSphereShapes(const NxSphere& sphere, NxShapesType type, uint32_t maxShapes, NxShape** shapes,
                                        NxUserEntityReport<NxShape*>* callback, uint32_t groups, bool accurate)
{
    kit.Record(this, "NxScene::overlapSphereShapes",
               {sphere.center.x, sphere.center.y, sphere.center.z, sphere.radius, static_cast<double>(maxShapes),
                shapes != nullptr ? 1.0 : 0.0, static_cast<double>(groups), accurate ? 1.0 : 0.0});
    // Tests the sphere's enclosing box, not the sphere, so it can find more than
    // checkOverlapSphere. For a unit sphere at the origin, bounds starting at (0.9, 0.9, 0.9)
    // overlap the box, though their squared distance of 2.43 exceeds 1. The accurate flag is only
    // logged.
    const NxBounds3 box{NxVec3(sphere.center.x - sphere.radius, sphere.center.y - sphere.radius,
                               sphere.center.z - sphere.radius),
                        NxVec3(sphere.center.x + sphere.radius, sphere.center.y + sphere.radius,
                               sphere.center.z + sphere.radius)};
    std::vector<NxShape*> found;
    for (const auto& actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            NxShape* shape = actor->getShapes()[i];
            NxBounds3 bounds;
            shape->getWorldBounds(bounds);
            // Two boxes overlap when their intervals meet on all three axes; touching counts.
            const bool overlaps = bounds.min.x <= box.max.x && bounds.max.x >= box.min.x && bounds.min.y <= box.max.y &&
                                  bounds.max.y >= box.min.y && bounds.min.z <= box.max.z && bounds.max.z >= box.min.z;
            if (Considered(*shape, type, groups) && overlaps)
                found.push_back(shape);
        }
    return ReportOverlappingShapes(found, maxShapes, shapes, callback);
}

bool FakeScene::checkOverlapSphere(const NxSphere& sphere, NxShapesType type, uint32_t groups)
{
    kit.Record(this, "NxScene::checkOverlapSphere",
               {sphere.center.x, sphere.center.y, sphere.center.z, sphere.radius, static_cast<double>(groups)});
    return AnyShapeTouches(sphere, type, groups);
}

// Does no logging itself, so that the capsule check can call it repeatedly and still leave one
// entry.
bool FakeScene::AnyShapeTouches(const NxSphere& sphere, NxShapesType type, uint32_t groups) const
{
    for (const auto& actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
        {
            NxShape* shape = actor->getShapes()[i];
            NxBounds3 bounds;
            shape->getWorldBounds(bounds);
            if (Considered(*shape, type, groups) && SphereTouchesBounds(sphere, bounds))
                return true;
        }
    return false;
}

bool FakeScene::checkOverlapCapsule(const NxCapsule& capsule, NxShapesType type, uint32_t groups)
{
    kit.Record(this, "NxScene::checkOverlapCapsule",
               {capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.p1.x, capsule.p1.y, capsule.p1.z, capsule.radius,
                static_cast<double>(groups)});
    // Spheres along the segment, closer than the radius: enough for the fake's bounds.
    for (int step = 0; step <= 16; ++step)
    {
        // Steps 0 to 16 give 17 spheres including both ends. A segment of length 8 is sampled
        // every 0.5.
        const float t = static_cast<float>(step) / 16.0f;
        const NxSphere sphere{NxVec3(capsule.p0.x + (capsule.p1.x - capsule.p0.x) * t,
                                     capsule.p0.y + (capsule.p1.y - capsule.p0.y) * t,
                                     capsule.p0.z + (capsule.p1.z - capsule.p0.z) * t),
                              capsule.radius};
        if (AnyShapeTouches(sphere, type, groups))
            return true;
    }
    return false;
}

void FakeScene::releaseCloth(NxCloth& cloth)
{
    kit.Record(this, "NxScene::releaseCloth");
    StoredScene::releaseCloth(cloth);
}

NxCloth* FakeScene::createCloth(const NxClothDesc& desc)
{
    kit.Record(this, "NxScene::createCloth", {static_cast<double>(desc.flags)}, desc);
    // An unset option counts as no refusal.
    if (refuseCloth.value_or(false))
        return nullptr;
    return StoredScene::createCloth(desc);
}

// Supplies the fake cloth class for this scene, on which the cast in fetchResults relies.
NxCloth* FakeScene::MakeCloth(const NxClothDesc& desc)
{
    return new FakeCloth(*this, desc);
}

FakeCloth* FakeScene::AddCloth(uint32_t particles)
{
    // Bypasses createCloth, so neither a log entry nor the scripted refusal applies; the scene
    // adopts the cloth.
    auto* cloth = new FakeCloth(*this, particles);
    AdoptCloth(cloth);
    return cloth;
}

void FakeScene::QueueTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status)
{
    // The shapes are captured by reference and must live until the next fetchResults. The listener
    // is looked up at delivery, so one set after queueing still gets the report, and with none the
    // report is dropped.
    m_PendingReports.push_back([this, &trigger, &other, status] {
        if (NxUserTriggerReport* report = getUserTriggerReport())
            report->onTrigger(trigger, other, status);
    });
}

void FakeScene::QueueContact(const NxContactPair& pair, uint32_t events)
{
    // The pair is copied, so the caller's may go away after this call. The lambda is mutable so
    // that the listener can be handed a non-const pair.
    m_PendingReports.push_back([this, copy = NxContactPair(pair), events]() mutable {
        if (NxUserContactReport* report = getUserContactReport())
            report->onContactNotify(copy, events);
    });
}

void FakeScene::QueueJointBreak(float force, NxJoint& joint)
{
    m_PendingReports.push_back([this, force, &joint] {
        // A broken joint of this scene is released when the engine lets the kit do so.
        auto found = std::find_if(m_Joints.begin(), m_Joints.end(), [&](const auto& j) { return j.get() == &joint; });
        if (auto* scripted = dynamic_cast<FakeJointScript*>(&joint))
            scripted->scriptedState = NX_JS_BROKEN;
        NxUserNotify* notify = getUserNotify();
        const bool release = notify != nullptr && notify->onJointBreak(force, joint);
        // Without a listener the joint is kept. A joint that is not in this scene is still
        // notified about but not erased. This release leaves no releaseJoint entry.
        if (release && found != m_Joints.end())
            m_Joints.erase(found);
    });
}

FakeSDK::~FakeSDK()
{
    // Done here because the base destructor runs only after the FakeSDK part is gone, while the
    // scenes still refer to this SDK.
    ReleaseAllScenes();
}

bool FakeSDK::setParameter(NxParameter parameter, float value)
{
    m_Kit.Record(this, "NxPhysicsSDK::setParameter", {static_cast<double>(parameter), value});
    return StoredSDK::setParameter(parameter, value);
}

NxScene* FakeSDK::createScene(const NxSceneDesc& desc)
{
    m_Kit.Record(this, "NxPhysicsSDK::createScene", {}, desc);
    if (m_Kit.failCreateScene)
        return nullptr;
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxPhysicsSDK::createScene: invalid descriptor");
        return nullptr;
    }
    NxScene* scene = AddScene(std::make_unique<FakeScene>(m_Kit, *this, desc, m_Reporter));
    // Logged with the scene's address as the object, so later entries can be matched to it.
    m_Kit.Record(scene, "CreatedScene");
    return scene;
}

void FakeSDK::releaseScene(NxScene& scene)
{
    // The scene's address is kept as a plain pointer value for comparison; it must not be followed
    // once the scene is gone.
    m_Kit.Record(this, "NxPhysicsSDK::releaseScene", {}, static_cast<const void*>(&scene));
    StoredSDK::releaseScene(scene);
}

NxCCDSkeleton* FakeSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    m_Kit.Record(this, "NxPhysicsSDK::createCCDSkeleton",
                 {static_cast<double>(mesh.numVertices), static_cast<double>(mesh.numTriangles)});
    return StoredSDK::createCCDSkeleton(mesh);
}

void FakeSDK::releaseCCDSkeleton(NxCCDSkeleton& skeleton)
{
    m_Kit.Record(this, "NxPhysicsSDK::releaseCCDSkeleton");
    StoredSDK::releaseCCDSkeleton(skeleton);
}

void FakeSDK::release()
{
    // Recorded first, since the object must not be touched once it has been released.
    m_Kit.Record(this, "NxPhysicsSDK::release");
    StoredSDK::release();
}

uint32_t FakeScene::getNbJoints() const
{
    return scriptedJoints.value_or(static_cast<uint32_t>(m_Joints.size()));
}

namespace
{
// The caller must have checked the descriptor's type, because the cast to Desc is unchecked.
template <class Joint, class Desc>
std::unique_ptr<NxJoint> MakeFakeJoint(FakeScene& scene, const NxJointDesc& desc)
{
    return std::make_unique<Joint>(scene, static_cast<const Desc&>(desc));
}
} // namespace

NxJoint* FakeScene::createJoint(const NxJointDesc& desc)
{
    // The descriptor arrives as its base type, so it is copied through its real class; otherwise
    // the log would lose the fields of the derived one. This precedes the failure checks, so
    // refused joints can be inspected too.
    std::any copy;
    switch (desc.getType())
    {
    case NX_JOINT_D6:
        copy = static_cast<const NxD6JointDesc&>(desc);
        break;
    case NX_JOINT_REVOLUTE:
        copy = static_cast<const NxRevoluteJointDesc&>(desc);
        break;
    case NX_JOINT_DISTANCE:
        copy = static_cast<const NxDistanceJointDesc&>(desc);
        break;
    }
    kit.Record(this, "NxScene::createJoint", {static_cast<double>(desc.getType())}, copy);
    if (kit.failCreateJoint)
        return nullptr;
    // A null result means the descriptor is valid; otherwise the text says what is wrong and is
    // reported as it stands.
    if (const char* problem = NxJointDescProblem(desc))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, problem);
        return nullptr;
    }
    std::unique_ptr<NxJoint> joint;
    switch (desc.getType())
    {
    case NX_JOINT_D6:
        joint = MakeFakeJoint<FakeD6Joint, NxD6JointDesc>(*this, desc);
        break;
    case NX_JOINT_REVOLUTE:
        joint = MakeFakeJoint<FakeRevoluteJoint, NxRevoluteJointDesc>(*this, desc);
        break;
    case NX_JOINT_DISTANCE:
        joint = MakeFakeJoint<FakeDistanceJoint, NxDistanceJointDesc>(*this, desc);
        break;
    }
    m_Joints.push_back(std::move(joint));
    return m_Joints.back().get();
}

void FakeScene::releaseJoint(NxJoint& joint)
{
    kit.Record(this, "NxScene::releaseJoint");
    auto found = std::find_if(m_Joints.begin(), m_Joints.end(), [&](const auto& j) { return j.get() == &joint; });
    if (found == m_Joints.end())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseJoint: not a joint of this scene");
        return;
    }
    // Destroys the joint, so the caller's reference is dead from here on.
    m_Joints.erase(found);
}
