/*
 * Connects the navigation classes used by scripts to their native side: agents, off-mesh links,
 * level-wide mesh queries and path objects. Agent and link calls resolve the managed self and
 * forward to the component, while the static queries fetch the current level's mesh on each call
 * and report a miss or failure if there is none. A managed path owns a native record through its
 * m_Ptr field; its constructor allocates it, path calculations fill it, corner reading uses it and
 * the finaliser frees it. Constant tables pair the managed names with these functions, and the
 * functions at the end return them as spans.
 */
#include "Runtime/ExportGenerated/NavMeshBindings.h"

#include <mono/metadata/object.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "External/NavLib/Mesh/Source/NavQueryFilter.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

// A raise from an internal call skips the native destructors of its frame: every receiver and
// record is resolved and checked before anything owning is alive.
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Call this before making anything that owns memory, since resolving the receiver may raise and
// skip destructors.
NavMeshAgent& Agent(MonoObject* self)
{
    return ScriptingReceiver<NavMeshAgent>(self);
}

OffMeshLink& Link(MonoObject* self)
{
    return ScriptingReceiver<OffMeshLink>(self);
}

MonoClass* Vector3Class()
{
    return GetCommonScriptingClass(&CommonScriptingClasses::vector3, "Vector3");
}

// The managed path's native record (its first field); null for a null path or a freed record.
NavMeshPath* PathRecord(MonoObject* path)
{
    if (path == nullptr)
        return nullptr;
    // The field is found by name in the object's class on each call, so renaming m_Ptr on the
    // managed side would make every path look as if it had no record.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(path), "m_Ptr");
    NavMeshPath* record = nullptr;
    if (field != nullptr)
        mono_field_get_value(path, field, &record);
    return record;
}

void SetPathRecord(MonoObject* path, NavMeshPath* record)
{
    // Mono copies a value-type field from the address it is given, hence &record and not record.
    // If the field is not found, nothing is stored.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(path), "m_Ptr"))
        mono_field_set_value(path, field, &record);
}

// Gives null both when there are no settings and when the settings hold no mesh, so callers need a
// single test. The pointer is fetched anew for each query and not kept, because a level change may
// replace the mesh.
NavMesh* LevelNavMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings != nullptr ? settings->GetNavMesh() : nullptr;
}

// Default costs; only the polygons whose flags meet the mask.
QueryFilter MaskFilter(int mask)
{
    QueryFilter filter;
    // The cast keeps the bit pattern: a script mask of -1 becomes 0xFFFFFFFF, which includes
    // polygons with any flag set.
    filter.SetIncludeFlags(static_cast<std::uint32_t>(mask));
    return filter;
}

// Fills every field of the result for a query that had no mesh to search, so the script never
// reads stale values from its own struct. The infinite distance keeps the miss from comparing as
// nearer than a real hit.
void MissHit(NavMeshHit& hit)
{
    hit.position = Vector3f(kInfinity, kInfinity, kInfinity);
    hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
    hit.distance = kInfinity;
    hit.hit = 0;
}

// NavMeshAgent
#define AGENT_GETTER(Type, Name, Expression)                                                                     \
    Type NavMeshAgent_Get_##Name(MonoObject* self)                                                               \
    {                                                                                                            \
        NavMeshAgent& agent = Agent(self);                                                                       \
        return Expression;                                                                                       \
    }
// The statement is pasted in as text and relies on the names agent and value, so neither may be
// renamed here alone. The receiver is resolved before the statement runs.
#define AGENT_SETTER(Type, Name, Statement)                                                                      \
    void NavMeshAgent_Set_##Name(MonoObject* self, Type value)                                                   \
    {                                                                                                            \
        NavMeshAgent& agent = Agent(self);                                                                       \
        Statement;                                                                                               \
    }

// These lines define the accessor functions that the table below refers to by name. A property
// with only a getter, such as PathStatus or RemainingDistance, is read-only for scripts. Boolean
// setters turn any non-zero byte into true, and the walkable mask passes through an unsigned cast
// both ways, so -1 is written as all bits set and reads back as -1 if stored unchanged.
AGENT_GETTER(int, ObstacleAvoidanceType, agent.GetObstacleAvoidanceType())
AGENT_SETTER(int, ObstacleAvoidanceType, agent.SetObstacleAvoidanceType(value))
AGENT_GETTER(float, Height, agent.GetHeight())
AGENT_SETTER(float, Height, agent.SetHeight(value))
AGENT_GETTER(float, Radius, agent.GetRadius())
AGENT_SETTER(float, Radius, agent.SetRadius(value))
AGENT_GETTER(MonoBoolean, UpdateRotation, agent.GetUpdateRotation())
AGENT_SETTER(MonoBoolean, UpdateRotation, agent.SetUpdateRotation(value != 0))
AGENT_GETTER(MonoBoolean, UpdatePosition, agent.GetUpdatePosition())
AGENT_SETTER(MonoBoolean, UpdatePosition, agent.SetUpdatePosition(value != 0))
AGENT_GETTER(float, Acceleration, agent.GetAcceleration())
AGENT_SETTER(float, Acceleration, agent.SetAcceleration(value))
AGENT_GETTER(float, AngularSpeed, agent.GetAngularSpeed())
AGENT_SETTER(float, AngularSpeed, agent.SetAngularSpeed(value))
AGENT_GETTER(float, Speed, agent.GetSpeed())
AGENT_SETTER(float, Speed, agent.SetSpeed(value))
AGENT_GETTER(int, WalkableMask, static_cast<int>(agent.GetWalkableMask()))
AGENT_SETTER(int, WalkableMask, agent.SetWalkableMask(static_cast<std::uint32_t>(value)))
AGENT_GETTER(int, PathStatus, agent.GetPathStatus())
AGENT_GETTER(MonoBoolean, IsPathStale, agent.IsPathStale())
AGENT_GETTER(MonoBoolean, PathPending, agent.PathPending())
AGENT_GETTER(MonoBoolean, HasPath, agent.HasPath())
AGENT_GETTER(MonoBoolean, AutoRepath, agent.GetAutoRepath())
AGENT_SETTER(MonoBoolean, AutoRepath, agent.SetAutoRepath(value != 0))
AGENT_GETTER(MonoBoolean, AutoTraverseOffMeshLink, agent.GetAutoTraverseOffMeshLink())
AGENT_SETTER(MonoBoolean, AutoTraverseOffMeshLink, agent.SetAutoTraverseOffMeshLink(value != 0))
AGENT_GETTER(MonoBoolean, IsOnOffMeshLink, agent.IsOnOffMeshLink())
AGENT_GETTER(float, BaseOffset, agent.GetBaseOffset())
AGENT_SETTER(float, BaseOffset, agent.SetBaseOffset(value))
AGENT_GETTER(float, RemainingDistance, agent.GetRemainingDistance())
AGENT_GETTER(float, StoppingDistance, agent.GetStoppingDistance())
AGENT_SETTER(float, StoppingDistance, agent.SetStoppingDistance(value))
#undef AGENT_GETTER
#undef AGENT_SETTER

#define AGENT_VECTOR_GETTER(Name, Operation)                                                                     \
    void NavMeshAgent_INTERNAL_get_##Name(MonoObject* self, Vector3f* value)                                     \
    {                                                                                                            \
        NavMeshAgent& agent = Agent(self);                                                                       \
        *value = agent.Operation();                                                                              \
    }
AGENT_VECTOR_GETTER(Destination, GetDestination)
AGENT_VECTOR_GETTER(Velocity, GetVelocity)
AGENT_VECTOR_GETTER(NextPosition, GetNextPosition)
AGENT_VECTOR_GETTER(SteeringTarget, GetSteeringTarget)
AGENT_VECTOR_GETTER(DesiredVelocity, GetDesiredVelocity)
AGENT_VECTOR_GETTER(PathEndPosition, GetPathEndPosition)
#undef AGENT_VECTOR_GETTER

void NavMeshAgent_INTERNAL_set_Destination(MonoObject* self, const Vector3f* value)
{
    // The result of SetDestination is dropped here because a property setter has nothing to
    // return.
    Agent(self).SetDestination(*value);
}

void NavMeshAgent_INTERNAL_set_Velocity(MonoObject* self, const Vector3f* value)
{
    Agent(self).SetVelocity(*value);
}

void NavMeshAgent_INTERNAL_set_NextPosition(MonoObject* self, const Vector3f* value)
{
    Agent(self).SetNextPosition(*value);
}

MonoBoolean NavMeshAgent_SetDestination(MonoObject* self, const Vector3f* target)
{
    // Same native call as the destination property, but the script learns whether the request was
    // accepted.
    return Agent(self).SetDestination(*target);
}

float NavMeshAgent_GetLayerCost(MonoObject* self, int layer)
{
    return Agent(self).GetLayerCost(layer);
}

void NavMeshAgent_SetLayerCost(MonoObject* self, int layer, float cost)
{
    Agent(self).SetLayerCost(layer, cost);
}

MonoBoolean NavMeshAgent_SamplePathPosition(MonoObject* self, int mask, float maxDistance, NavMeshHit* hit)
{
    // The hit is written straight into the caller's struct. The mask goes to the agent as a plain
    // number, not wrapped in a filter as the level-wide queries do.
    return Agent(self).SamplePathPosition(mask, maxDistance, *hit);
}

MonoBoolean NavMeshAgent_CalculatePathInternal(MonoObject* self, const Vector3f* target, MonoObject* path)
{
    NavMeshAgent& agent = Agent(self);
    NavMeshPath* record = PathRecord(path);
    // A null path and a path whose record was freed both end here as a null reference exception.
    // The static NavMesh version of this call returns false in those cases instead.
    if (record == nullptr)
        RaiseNullReferenceException();
    // The native call returns a polygon count, and a path counts as found from one polygon up; 0
    // gives false.
    return agent.CalculatePolygonPath(*target, *record) > 0;
}

MonoBoolean NavMeshAgent_Raycast(MonoObject* self, const Vector3f* target, NavMeshHit* hit)
{
    return Agent(self).Raycast(*target, *hit);
}

MonoBoolean NavMeshAgent_FindClosestEdge(MonoObject* self, NavMeshHit* hit)
{
    return Agent(self).DistanceToEdge(*hit);
}

void NavMeshAgent_CopyPathTo(MonoObject* self, MonoObject* path)
{
    NavMeshAgent& agent = Agent(self);
    // The record is the destination here and is overwritten in place, so the managed object keeps
    // the same m_Ptr.
    NavMeshPath* record = PathRecord(path);
    if (record == nullptr)
        RaiseNullReferenceExceptionFormat("%s", "(null)");
    agent.CopyPathTo(*record);
}

MonoBoolean NavMeshAgent_SetPath(MonoObject* self, MonoObject* path)
{
    NavMeshAgent& agent = Agent(self);
    // The agent receives the record by reference, and the managed path object goes on owning it.
    NavMeshPath* record = PathRecord(path);
    if (record == nullptr)
        RaiseNullReferenceException();
    return agent.SetPath(*record);
}

void NavMeshAgent_ResetPath(MonoObject* self)
{
    Agent(self).ResetPath();
}

void NavMeshAgent_Resume(MonoObject* self)
{
    Agent(self).Resume();
}

void NavMeshAgent_Stop(MonoObject* self, MonoBoolean stopUpdates)
{
    Agent(self).Stop(stopUpdates != 0);
}

void NavMeshAgent_Move(MonoObject* self, const Vector3f* offset)
{
    Agent(self).Move(*offset);
}

void NavMeshAgent_CompleteOffMeshLink(MonoObject* self)
{
    Agent(self).CompleteOffMeshLink();
}

// Returns a whole struct by value, so the table registers it through MakeOutSlotInternalCall and
// not the plain maker used for the other entries. Moving it to the plain form would change how the
// result travels back to managed code.
OffMeshLinkData NavMeshAgent_GetCurrentOffMeshLinkDataInternal(MonoObject* self)
{
    OffMeshLinkData data;
    Agent(self).GetCurrentOffMeshLinkData(data);
    return data;
}

void NavMeshAgent_ActivateCurrentOffMeshLink(MonoObject* self, MonoBoolean activated)
{
    Agent(self).ActivateCurrentOffMeshLink(activated != 0);
}

// Expands to two table entries, setter first and then getter. For example, (height, Height) yields
// set_height bound to NavMeshAgent_Set_Height and get_height bound to NavMeshAgent_Get_Height. It
// needs both functions to exist, so read-only properties use AGENT_CALL.
#define AGENT_PROPERTY_CALLS(Name, Prop)                                                                         \
    MakeScriptingInternalCall("TovakEngine.NavMeshAgent::set_" #Name, &NavMeshAgent_Set_##Prop),                 \
        MakeScriptingInternalCall("TovakEngine.NavMeshAgent::get_" #Name, &NavMeshAgent_Get_##Prop)
// Name has to be a string literal, since it is joined to the class prefix at compile time.
#define AGENT_CALL(Name, Function) MakeScriptingInternalCall("TovakEngine.NavMeshAgent::" Name, &Function)

// The vector properties are listed under their INTERNAL_get_ and INTERNAL_set_ names because they
// pass the vector by pointer, while scalar properties use the plain get_ and set_ names.
const ScriptingInternalCall kNavMeshAgentInternalCalls[] = {
    AGENT_PROPERTY_CALLS(obstacleAvoidanceType, ObstacleAvoidanceType),
    AGENT_PROPERTY_CALLS(height, Height),
    AGENT_PROPERTY_CALLS(radius, Radius),
    AGENT_PROPERTY_CALLS(updateRotation, UpdateRotation),
    AGENT_PROPERTY_CALLS(updatePosition, UpdatePosition),
    AGENT_PROPERTY_CALLS(acceleration, Acceleration),
    AGENT_PROPERTY_CALLS(angularSpeed, AngularSpeed),
    AGENT_PROPERTY_CALLS(speed, Speed),
    AGENT_PROPERTY_CALLS(walkableMask, WalkableMask),
    AGENT_CALL("GetLayerCost", NavMeshAgent_GetLayerCost),
    AGENT_CALL("SetLayerCost", NavMeshAgent_SetLayerCost),
    AGENT_CALL("SamplePathPosition", NavMeshAgent_SamplePathPosition),
    AGENT_CALL("INTERNAL_CALL_CalculatePathInternal", NavMeshAgent_CalculatePathInternal),
    AGENT_CALL("INTERNAL_CALL_Raycast", NavMeshAgent_Raycast),
    AGENT_CALL("FindClosestEdge", NavMeshAgent_FindClosestEdge),
    AGENT_CALL("CopyPathTo", NavMeshAgent_CopyPathTo),
    AGENT_CALL("SetPath", NavMeshAgent_SetPath),
    AGENT_CALL("ResetPath", NavMeshAgent_ResetPath),
    AGENT_CALL("Resume", NavMeshAgent_Resume),
    AGENT_CALL("Stop", NavMeshAgent_Stop),
    AGENT_CALL("INTERNAL_CALL_Move", NavMeshAgent_Move),
    AGENT_CALL("INTERNAL_get_pathEndPosition", NavMeshAgent_INTERNAL_get_PathEndPosition),
    AGENT_CALL("get_pathStatus", NavMeshAgent_Get_PathStatus),
    AGENT_CALL("get_isPathStale", NavMeshAgent_Get_IsPathStale),
    AGENT_CALL("get_pathPending", NavMeshAgent_Get_PathPending),
    AGENT_CALL("get_hasPath", NavMeshAgent_Get_HasPath),
    AGENT_PROPERTY_CALLS(autoRepath, AutoRepath),
    AGENT_PROPERTY_CALLS(autoTraverseOffMeshLink, AutoTraverseOffMeshLink),
    AGENT_CALL("CompleteOffMeshLink", NavMeshAgent_CompleteOffMeshLink),
    MakeOutSlotInternalCall<&NavMeshAgent_GetCurrentOffMeshLinkDataInternal>(
        "TovakEngine.NavMeshAgent::GetCurrentOffMeshLinkDataInternal"),
    AGENT_CALL("ActivateCurrentOffMeshLink", NavMeshAgent_ActivateCurrentOffMeshLink),
    AGENT_CALL("get_isOnOffMeshLink", NavMeshAgent_Get_IsOnOffMeshLink),
    AGENT_PROPERTY_CALLS(baseOffset, BaseOffset),
    AGENT_CALL("get_remainingDistance", NavMeshAgent_Get_RemainingDistance),
    AGENT_CALL("INTERNAL_get_desiredVelocity", NavMeshAgent_INTERNAL_get_DesiredVelocity),
    AGENT_CALL("INTERNAL_get_steeringTarget", NavMeshAgent_INTERNAL_get_SteeringTarget),
    AGENT_CALL("INTERNAL_set_nextPosition", NavMeshAgent_INTERNAL_set_NextPosition),
    AGENT_CALL("INTERNAL_get_nextPosition", NavMeshAgent_INTERNAL_get_NextPosition),
    AGENT_CALL("INTERNAL_set_velocity", NavMeshAgent_INTERNAL_set_Velocity),
    AGENT_CALL("INTERNAL_get_velocity", NavMeshAgent_INTERNAL_get_Velocity),
    AGENT_PROPERTY_CALLS(stoppingDistance, StoppingDistance),
    AGENT_CALL("INTERNAL_set_destination", NavMeshAgent_INTERNAL_set_Destination),
    AGENT_CALL("INTERNAL_get_destination", NavMeshAgent_INTERNAL_get_Destination),
    AGENT_CALL("INTERNAL_CALL_SetDestination", NavMeshAgent_SetDestination),
};
#undef AGENT_PROPERTY_CALLS
#undef AGENT_CALL

// OffMeshLink
void OffMeshLink_Set_CostOverride(MonoObject* self, float cost)
{
    Link(self).SetCostOverride(cost);
}

float OffMeshLink_Get_CostOverride(MonoObject* self)
{
    return Link(self).GetCostOverride();
}

MonoBoolean OffMeshLink_Get_Occupied(MonoObject* self)
{
    return Link(self).GetOccupied();
}

void OffMeshLink_Set_Activated(MonoObject* self, MonoBoolean activated)
{
    Link(self).SetActivated(activated != 0);
}

MonoBoolean OffMeshLink_Get_Activated(MonoObject* self)
{
    return Link(self).GetActivated();
}

// NavMesh
int NavMesh_GetNavMeshLayerFromName(MonoString* name)
{
    const NavMeshLayers* layers = GetNavMeshLayers();
    // With no layer data the answer is -1, and the name is not even converted.
    return layers != nullptr ? layers->GetNavMeshLayerFromName(ScriptingStringToStdString(name)) : -1;
}

float NavMesh_GetLayerCost(int layer)
{
    const NavMeshLayers* layers = GetNavMeshLayers();
    // Without layer data a layer costs the neutral 1.0.
    return layers != nullptr ? layers->GetLayerCost(layer) : 1.0f;
}

void NavMesh_SetLayerCost(int layer, float cost)
{
    // Without layer data the cost is dropped, so a following GetLayerCost still answers 1.0.
    if (NavMeshLayers* layers = GetNavMeshLayers())
        layers->SetLayerCost(layer, cost);
}

MonoBoolean NavMesh_SamplePosition(const Vector3f* source, NavMeshHit* hit, float maxDistance, int mask)
{
    NavMesh* navMesh = LevelNavMesh();
    if (navMesh == nullptr)
    {
        // The struct is filled before returning false, so the script can read it even after a
        // failed query.
        MissHit(*hit);
        return false;
    }
    return navMesh->SamplePosition(*source, *hit, MaskFilter(mask), maxDistance);
}

MonoBoolean NavMesh_FindClosestEdge(const Vector3f* source, NavMeshHit* hit, int mask)
{
    NavMesh* navMesh = LevelNavMesh();
    if (navMesh == nullptr)
    {
        MissHit(*hit);
        return false;
    }
    return navMesh->DistanceToEdge(*source, *hit, MaskFilter(mask));
}

// Fills the path's record with a route between two points, without any agent. A missing mesh and a
// missing record are both reported as false; nothing is raised, unlike the agent's version.
MonoBoolean NavMesh_CalculatePathInternal(const Vector3f* source, const Vector3f* target, int mask, MonoObject* path)
{
    NavMesh* navMesh = LevelNavMesh();
    NavMeshPath* record = PathRecord(path);
    if (navMesh == nullptr || record == nullptr)
        return false;
    return navMesh->CalculatePolygonPath(*source, *target, MaskFilter(mask), *record) > 0;
}

MonoBoolean NavMesh_Raycast(const Vector3f* source, const Vector3f* target, NavMeshHit* hit, int mask)
{
    NavMesh* navMesh = LevelNavMesh();
    if (navMesh == nullptr)
    {
        // With no mesh nothing can block the ray, so the result describes one that reached its
        // target: position is the target, distance is the full length and hit is 0. From (0, 0, 0)
        // to (3, 0, 4) the distance is 5. MissHit would be wrong here, as it would report an
        // infinite distance.
        const Vector3f d = *target - *source;
        hit->position = *target;
        hit->normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit->distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        hit->hit = 0;
        return false;
    }
    // The result follows the native raycast, where true means the ray was blocked, in line with
    // the false returned above for a free path.
    return navMesh->Raycast(*source, *target, *hit, MaskFilter(mask));
}

// OffMeshLinkData
MonoObject* OffMeshLinkData_GetOffMeshLinkInternal(int instanceID)
{
    // An ID that resolves to nothing and one that belongs to another type of object both give null
    // from the cast, and the script then sees a null link.
    auto* link = dynamic_cast<OffMeshLink*>(PPtrToAnyObject(instanceID));
    return link != nullptr ? GetOrCreateScriptingWrapperOfType(link, nullptr) : nullptr;
}

const ScriptingInternalCall kNavMeshAndOffMeshLinkInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.OffMeshLink::set_costOverride", &OffMeshLink_Set_CostOverride),
    MakeScriptingInternalCall("TovakEngine.OffMeshLink::get_costOverride", &OffMeshLink_Get_CostOverride),
    MakeScriptingInternalCall("TovakEngine.OffMeshLink::get_occupied", &OffMeshLink_Get_Occupied),
    MakeScriptingInternalCall("TovakEngine.OffMeshLink::set_activated", &OffMeshLink_Set_Activated),
    MakeScriptingInternalCall("TovakEngine.OffMeshLink::get_activated", &OffMeshLink_Get_Activated),
    MakeScriptingInternalCall("TovakEngine.NavMesh::GetNavMeshLayerFromName", &NavMesh_GetNavMeshLayerFromName),
    MakeScriptingInternalCall("TovakEngine.NavMesh::GetLayerCost", &NavMesh_GetLayerCost),
    MakeScriptingInternalCall("TovakEngine.NavMesh::SetLayerCost", &NavMesh_SetLayerCost),
    MakeScriptingInternalCall("TovakEngine.NavMesh::INTERNAL_CALL_SamplePosition", &NavMesh_SamplePosition),
    MakeScriptingInternalCall("TovakEngine.NavMesh::INTERNAL_CALL_FindClosestEdge", &NavMesh_FindClosestEdge),
    MakeScriptingInternalCall("TovakEngine.NavMesh::INTERNAL_CALL_CalculatePathInternal",
                              &NavMesh_CalculatePathInternal),
    MakeScriptingInternalCall("TovakEngine.NavMesh::INTERNAL_CALL_Raycast", &NavMesh_Raycast),
    MakeScriptingInternalCall("TovakEngine.OffMeshLinkData::GetOffMeshLinkInternal",
                              &OffMeshLinkData_GetOffMeshLinkInternal),
};

// NavMeshPath. The finaliser frees the record on the runtime's finaliser thread: a record is
// never shared, and the allocator may be called from any thread.
int NavMeshPath_Get_Status(MonoObject* self)
{
    const NavMeshPath* record = PathRecord(self);
    // A path without a record reads as invalid, so the property can be queried after the record is
    // gone without raising.
    return record != nullptr ? record->status : NavMeshPath::kPathInvalid;
}

// Computes the corner points of a stored path into a temporary native buffer, then returns them as
// a new managed Vector3 array. The corners are worked out on every call and not cached, so scripts
// pay for each read.
MonoArray* NavMeshPath_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPath* record = PathRecord(self);
    NavMesh* navMesh = LevelNavMesh();
    const int polygons = record != nullptr ? record->polygonCount : 0;
    // No record, no polygons and no level mesh all give an empty array, never a null one, so
    // scripts can loop over the result without a check.
    if (navMesh == nullptr || polygons <= 0)
        return CreateScriptingArrayCopy(nullptr, 0, Vector3Class());
    // The buffer has room for two more corners than there are polygons, and the same limit is
    // passed to the native call so that it cannot write past the end.
    const int capacity = polygons + 2;
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(Vector3f);
    alignas(16) unsigned char onStack[2000];
    // Short paths avoid the allocator. At 12 bytes a corner, 163 polygons need 165 corners or 1980
    // bytes, and the test gives 1995, which is under 2000, so the stack is used. With 164 the test
    // gives 2007 and the buffer comes from the allocator. A larger Vector3f would need this
    // formula changed too.
    const bool small = 12 * polygons + 39 < static_cast<int>(sizeof(onStack));
    void* buffer = small ? onStack : AllocateWithLabel(bytes, 16, kMemTempOverflow);
    auto* corners = static_cast<Vector3f*>(buffer);
    const int count = navMesh->CalculatePathCorners(*record, corners, capacity);
    // A zero or negative count becomes an empty array. The elements are copied out here, so the
    // buffer may go afterwards.
    MonoArray* result = CreateScriptingArrayCopy(corners, count > 0 ? static_cast<size_t>(count) : 0, Vector3Class());
    // Only the allocated buffer is freed, under the label it was allocated with; the stack one
    // must not be passed to the allocator.
    if (!small)
        FreeWithLabel(buffer, kMemTempOverflow);
    return result;
}

void NavMeshPath_DestroyNavMeshPath(MonoObject* self)
{
    NavMeshPath* record = PathRecord(self);
    if (record == nullptr)
        return;
    // The field is cleared before the record is destroyed, so a second call finds null and
    // returns, and later reads see a path without a record instead of a dangling pointer.
    SetPathRecord(self, nullptr);
    // The record was built by placement new, so its destructor is called by hand and the memory
    // goes back separately under the same label.
    record->~NavMeshPath();
    FreeWithLabel(record, kMemNavigation);
}

void NavMeshPath_Construct(MonoObject* self)
{
    // Must stay paired with DestroyNavMeshPath: memory from this allocator and label, not from
    // plain new.
    void* memory = MallocWithLabel(sizeof(NavMeshPath), kMemNavigation);
    SetPathRecord(self, new (memory) NavMeshPath());
}

const ScriptingInternalCall kNavMeshPathInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.NavMeshPath::get_status", &NavMeshPath_Get_Status),
    MakeScriptingInternalCall("TovakEngine.NavMeshPath::CalculateCornersInternal",
                              &NavMeshPath_CalculateCornersInternal),
    MakeScriptingInternalCall("TovakEngine.NavMeshPath::DestroyNavMeshPath", &NavMeshPath_DestroyNavMeshPath),
    MakeScriptingInternalCall("TovakEngine.NavMeshPath::.ctor", &NavMeshPath_Construct),
};
} // namespace

// The span views a constant array with static lifetime, so callers may keep it for as long as the
// program runs.
std::span<const ScriptingInternalCall> GetNavMeshAgentInternalCalls()
{
    return kNavMeshAgentInternalCalls;
}

std::span<const ScriptingInternalCall> GetNavMeshAndOffMeshLinkInternalCalls()
{
    return kNavMeshAndOffMeshLinkInternalCalls;
}

std::span<const ScriptingInternalCall> GetNavMeshPathInternalCalls()
{
    return kNavMeshPathInternalCalls;
}
