#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <vector>

// The assets a level needs, kept at local ID 1 of the level's shared-asset file so that they
// can be read on the loading thread before the level itself.
class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150)
    DECLARE_OBJECT_SERIALIZE()
public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Listing an asset here keeps nothing alive.
    bool IgnoreInUnusedAssetScan() const override { return true; }

    std::vector<PPtr<Object>>& GetAssets() { return m_Assets; }

private:
    std::vector<PPtr<Object>> m_Assets;
};

void RegisterPreloadDataClass();
void RegisterPreloadDataCallbacks();
