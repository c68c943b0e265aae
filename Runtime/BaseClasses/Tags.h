#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>
#include <string>

// Tag and layer names. The tables are process-wide: the built-in entries are registered at
// engine start-up, the user entries come from the TagManager read from the main data file.

constexpr uint32_t kUntaggedTag = 0;
constexpr uint32_t kMainCameraTag = 5;
// The tag at position i of the stored tag list has number kFirstUserTag + i.
constexpr uint32_t kFirstUserTag = 20000;
constexpr uint32_t kLastUserTag = 30000;
constexpr int kNumLayers = 32;
constexpr int kFirstUserLayer = 8;

// Empty when the layer has no name; out of 0 to 31 also logs "Layer index out of bounds".
std::string LayerToString(uint32_t layer);
// -1 when no layer has the name.
int StringToLayer(const std::string& name);
// Empty when the number has no tag.
std::string TagToString(uint32_t tag);
// -1 when no tag has the name.
int StringToTag(const std::string& name);

// Record one entry; a name or number registered already keeps its first entry.
void RegisterDefaultTag(uint32_t tag, const std::string& name);
void RegisterDefaultLayer(int layer, const std::string& name);
// Forgets every entry, then registers the built-in tags and layers.
void RegisterDefaultTagsAndLayerMasks();
int GetDefaultLayer();

// The global manager that stores the user tags and the layer names. It keeps no tables of its
// own: writing collects the user tags, reading replaces every entry.
class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, 78)
    DECLARE_OBJECT_SERIALIZE()
public:
    TagManager(MemoryLabel label, ObjectCreationMode mode);
};

void RegisterTagManagerClass();
void RegisterTagManagerCallbacks();
