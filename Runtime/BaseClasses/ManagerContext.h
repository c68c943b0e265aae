#pragma once

class GameManager;

// Slots of the manager table; 0 to 17 hold global managers, 18 to 22 those of the loaded level.
enum ManagerContextSlot
{
    kPlayerSettings = 0,
    kInputManager = 1,
    kTagManager = 2,
    kAudioManager = 3,
    kScriptMapper = 4,
    kMonoManager = 5,
    kRenderManager = 6,
    kTimeManager = 7,
    kAnimationManager = 8,
    kDelayedCallManager = 9,
    kPhysicsManager = 10,
    kBuildSettings = 11,
    kNotificationManager = 12,
    kQualitySettings = 13,
    kResourceManager = 14,
    kNetworkManager = 15,
    kMasterServerInterface = 16,
    kNavMeshLayers = 17,
    kScene = 18,
    kRenderSettings = 19,
    kHaloManager = 20,
    kLightmapSettings = 21,
    kNavMeshSettings = 22,
    kGlobalManagerCount = 18,
};

// The engine's singletons by slot, with the class ID each slot expects. The table does not own
// the managers; a destroyed manager clears its slots.
struct ManagerContext
{
    static constexpr int kManagerCount = 23;

    GameManager* m_Managers[kManagerCount];
    int m_ManagerClassIDs[kManagerCount];

    constexpr ManagerContext() : m_Managers(), m_ManagerClassIDs()
    {
        for (int& classID : m_ManagerClassIDs)
            classID = -1;
    }

    void Clear();
    // Class IDs from the slots' class names; -1 for classes that are not registered.
    void InitializeClassIDs();
    static const char* GetSlotClassName(int slot);
};

namespace detail
{
// Defined in ManagerContext.cpp; constant-initialised, so it is usable before any constructor runs.
extern constinit ManagerContext s_ManagerContext;
} // namespace detail

// Inline: the audio mixer looks managers up per channel and block.
inline ManagerContext& GetManagerContext()
{
    return detail::s_ManagerContext;
}

// The slot must be 0 to 22.
inline GameManager* GetManagerFromContext(int slot)
{
    return GetManagerContext().m_Managers[slot];
}
inline GameManager* GetManagerPtrFromContext(int slot)
{
    return GetManagerContext().m_Managers[slot];
}
GameManager* GetManagerFromContextIndirect(int slot);
inline void SetManagerInContext(int slot, GameManager* manager)
{
    GetManagerContext().m_Managers[slot] = manager;
}

// True for the whole run: the player never clears it. Tests clear it to reach the edit-mode
// branches of the engine.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);
