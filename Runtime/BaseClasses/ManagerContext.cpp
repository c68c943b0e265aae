/*
 * Keeps the process-wide table of engine managers and the flag that tells a playing world from
 * edit mode. The header's inline accessors read and write the table by slot, while
 * InitializeClassIDs looks up each slot's class name to find the class ID expected there. Clear
 * drops the manager pointers and leaves those class IDs in place.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/Object.h"

#include <cstdint>

constinit ManagerContext detail::s_ManagerContext;

namespace
{
constinit uint8_t s_IsWorldPlaying = 1;

// Indexed by slot, so the order must follow ManagerContextSlot: entry 18 is "Scene" because kScene
// is 18.
const char* const kSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings", "InputManager",        "TagManager",       "AudioManager",          "ScriptMapper",
    "MonoManager",    "RenderManager",       "TimeManager",      "AnimationManager",      "DelayedCallManager",
    "PhysicsManager", "BuildSettings",       "NotificationManager", "QualitySettings",    "ResourceManager",
    "NetworkManager", "MasterServerInterface", "NavMeshLayers",  "Scene",                 "RenderSettings",
    "HaloManager",    "LightmapSettings",    "NavMeshSettings",
};
} // namespace

void ManagerContext::Clear()
{
    for (GameManager*& manager : m_Managers)
        manager = nullptr;
}

void ManagerContext::InitializeClassIDs()
{
    for (int& classID : m_ManagerClassIDs)
        classID = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        m_ManagerClassIDs[slot] = Object::StringToClassID(kSlotClassNames[slot]);
}

const char* ManagerContext::GetSlotClassName(int slot)
{
    // Slot -1 or 23 yields an empty string instead of a read outside the array.
    return slot >= 0 && slot < kManagerCount ? kSlotClassNames[slot] : "";
}

GameManager* GetManagerFromContextIndirect(int slot)
{
    return GetManagerPtrFromContext(slot);
}

bool IsWorldPlaying()
{
    return s_IsWorldPlaying != 0;
}

void SetIsWorldPlaying(bool playing)
{
    s_IsWorldPlaying = playing ? 1 : 0;
}
