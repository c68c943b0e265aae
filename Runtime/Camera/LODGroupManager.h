#pragma once

// The level-of-detail selection state that the applied quality level sets; the per-camera level
// selection reads both fields.
class LODGroupManager
{
public:
    // Larger values keep finer levels longer.
    float lodBias = 1.0f;
    // The highest-detail level allowed; finer levels are never chosen.
    int maximumLODLevel = 0;
};

// Null while no manager exists.
LODGroupManager* GetLODGroupManager();
// Not owned; null removes it.
void SetLODGroupManager(LODGroupManager* manager);
