/*
 * Records by instance ID, not by pointer, the objects registered while the world plays, and
 * answers membership from that one set.
 */
#include "Runtime/Misc/RuntimeCreatedObjects.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"

#include <set>

namespace
{
std::set<int>& RuntimeCreatedObjects()
{
    // Built on first use, whichever caller comes first.
    static std::set<int> objects;
    return objects;
}
} // namespace

void RegisterRuntimeCreatedObject(Object* object)
{
    if (object == nullptr || !IsWorldPlaying())
        return;
    RuntimeCreatedObjects().insert(object->GetInstanceID());
}

bool IsRuntimeCreatedObject(int instanceID)
{
    return RuntimeCreatedObjects().count(instanceID) != 0;
}
