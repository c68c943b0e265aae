/*
 * Keeps the process-wide tables that translate tag and layer names to numbers and back, and moves
 * the user part of them to and from serialized data. Lookups and registration reach one TagTables
 * object through Tables(). Registration keeps the first entry it sees, so reading a TagManager has
 * to reset the tables to the built-in entries before it adds the stored ones. Writing runs the
 * other way and copies names out of the tables into temporary lists.
 */
#include "Runtime/BaseClasses/Tags.h"

#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
const char* const kTagsSourceFile = "Runtime/BaseClasses/Tags";

using PermanentString = std::basic_string<char, std::char_traits<char>, LabelledAllocator<char>>;

PermanentString MakeString(std::string_view text)
{
    return PermanentString(text.data(), text.size(), LabelledAllocator<char>(kMemPermanent));
}

// The is_transparent member lets find() take a string_view, so a lookup compares in place and
// builds no PermanentString in the permanent label.
struct NameLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
};

template <class Key, class Value, class Less = std::less<Key>>
using PermanentMap = std::map<Key, Value, Less, LabelledAllocator<std::pair<const Key, Value>>>;

struct TagTables
{
    PermanentMap<PermanentString, int, NameLess> tagNameToNumber{
        LabelledAllocator<std::pair<const PermanentString, int>>(kMemPermanent)};
    // Sorted by number, which TagManager::Transfer relies on to walk the user tags in order from
    // kFirstUserTag.
    PermanentMap<uint32_t, PermanentString> tagNumberToName{
        LabelledAllocator<std::pair<const uint32_t, PermanentString>>(kMemPermanent)};
    PermanentMap<PermanentString, int, NameLess> layerNameToNumber{
        LabelledAllocator<std::pair<const PermanentString, int>>(kMemPermanent)};
    // Index = layer number; empty = no name.
    std::vector<PermanentString, LabelledAllocator<PermanentString>> layerNames{
        kNumLayers, MakeString(""), LabelledAllocator<PermanentString>(kMemPermanent)};
};

TagTables& Tables()
{
    // Built on the first call, so code that registers during start-up does not depend on the order
    // in which static objects are constructed.
    static TagTables tables;
    return tables;
}

int TagManagerInstanceID()
{
    const GameManager* manager = GetManagerFromContext(kTagManager);
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

void LogRegistration(const std::string& text, int line)
{
    LogMessageString(text, 0, kTagsSourceFile, line, kLogModeLog, TagManagerInstanceID());
}
} // namespace

std::string LayerToString(uint32_t layer)
{
    // The comparison is unsigned, so a negative layer passed by a caller is caught too: -1 arrives
    // as 4294967295.
    if (layer >= static_cast<uint32_t>(kNumLayers))
    {
        LogMessage("Layer index out of bounds", 0, kTagsSourceFile, 138, kLogModeError);
        return std::string();
    }
    const PermanentString& name = Tables().layerNames[static_cast<size_t>(layer)];
    return std::string(name.data(), name.size());
}

int StringToLayer(const std::string& name)
{
    const auto& map = Tables().layerNameToNumber;
    auto found = map.find(std::string_view(name));
    return found != map.end() ? found->second : -1;
}

std::string TagToString(uint32_t tag)
{
    const auto& map = Tables().tagNumberToName;
    auto found = map.find(tag);
    return found != map.end() ? std::string(found->second.data(), found->second.size()) : std::string();
}

int StringToTag(const std::string& name)
{
    const auto& map = Tables().tagNameToNumber;
    auto found = map.find(std::string_view(name));
    return found != map.end() ? found->second : -1;
}

void RegisterDefaultTag(uint32_t tag, const std::string& name)
{
    TagTables& tables = Tables();
    // The two maps are filled independently. Registering 20000 as "Player" while "Player" is
    // already 6 logs and leaves StringToTag at 6, yet the next step still records 20000, so
    // TagToString(20000) also gives "Player".
    if (!tables.tagNameToNumber.emplace(MakeString(name), static_cast<int>(tag)).second && !name.empty())
        LogRegistration("Default GameObject Tag: " + name + " already registered", 55);
    // A repeated number is logged even when the name is empty, unlike a repeated name above.
    if (!tables.tagNumberToName.emplace(tag, MakeString(name)).second)
        LogRegistration("Default GameObject Tag for name: " + name + " already registered", 58);
}

void RegisterDefaultLayer(int layer, const std::string& name)
{
    // layerNames has exactly kNumLayers cells, so this check also guards the indexing below.
    if (layer < 0 || layer >= kNumLayers)
        return;
    TagTables& tables = Tables();
    // Several layers may be unnamed. The first of them takes the empty key, and the others are
    // dropped here without a log entry.
    if (!tables.layerNameToNumber.emplace(MakeString(name), layer).second && !name.empty())
        LogRegistration("Default GameObject BitMask: " + name + " already registered", 157);
    PermanentString& cell = tables.layerNames[static_cast<size_t>(layer)];
    // An empty cell counts as free, so a layer registered with an empty name can still be named
    // later.
    if (!cell.empty())
        LogRegistration("Default GameObject BitMask for name: " + name + " already registered", 162);
    else
        cell = MakeString(name);
}

void RegisterDefaultTagsAndLayerMasks()
{
    TagTables& tables = Tables();
    tables.tagNameToNumber.clear();
    tables.tagNumberToName.clear();
    tables.layerNameToNumber.clear();
    // The strings are emptied in place because the vector must keep its 32 cells for LayerToString
    // to index.
    for (PermanentString& name : tables.layerNames)
        name.clear();

    RegisterDefaultTag(0, "Untagged");
    RegisterDefaultTag(1, "Respawn");
    RegisterDefaultTag(2, "Finish");
    RegisterDefaultTag(3, "EditorOnly");
    RegisterDefaultTag(5, "MainCamera");
    RegisterDefaultTag(7, "GameController");
    RegisterDefaultTag(6, "Player");

    RegisterDefaultLayer(0, "Default");
    RegisterDefaultLayer(1, "TransparentFX");
    RegisterDefaultLayer(2, "Ignore Raycast");
    RegisterDefaultLayer(4, "Water");
}

int GetDefaultLayer()
{
    return 0;
}

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

// One function serves both directions: the local lists are filled from the tables before the
// transfers when writing, and turned back into table entries after them when reading.
template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    std::vector<std::string> tags;
    std::string layers[kNumLayers];
    if (transfer.IsWriting())
    {
        const auto& numbers = Tables().tagNumberToName;
        // Reading numbers the tags by position, so the names must leave in ascending number order,
        // with both ends of the range included.
        for (auto it = numbers.lower_bound(kFirstUserTag); it != numbers.end() && it->first <= kLastUserTag; ++it)
            tags.emplace_back(it->second.data(), it->second.size());
        // The stored list always ends with an empty name.
        if (tags.empty() || !tags.back().empty())
            tags.emplace_back();
        for (int layer = 0; layer < kNumLayers; ++layer)
            layers[layer] = LayerToString(static_cast<uint32_t>(layer));
    }

    transfer.Transfer(tags, "tags", 2048);
    for (int layer = 0; layer < kNumLayers; ++layer)
    {
        const bool builtin = layer < kFirstUserLayer;
        // Each layer is a field of its own, from "Builtin Layer 0" to "Builtin Layer 7" and then
        // "User Layer 8" to "User Layer 31".
        const std::string name = FormatString(builtin ? "Builtin Layer %d" : "User Layer %d", layer);
        transfer.Transfer(layers[layer], name.c_str(), builtin ? 16 : 0);
    }

    if (transfer.IsReading())
    {
        // Without this reset the old entries would win over the stored ones, since registration
        // keeps the first entry.
        RegisterDefaultTagsAndLayerMasks();
        // The closing empty name is registered as well. A list of "Enemy" and "" gives 20000 and
        // 20001, and the next write finds an empty last name and adds no second one.
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterDefaultTag(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);
        // The built-in layers keep their built-in names.
        for (int layer = kFirstUserLayer; layer < kNumLayers; ++layer)
            RegisterDefaultLayer(layer, layers[layer]);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(TagManager)

void RegisterTagManagerClass()
{
    RegisterClassAfterBase<TagManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterTagManagerCallbacks()
{
    RegisterClassCallbacks(TagManager::GetClassIDStatic(), &RegisterTagManagerClass, nullptr, nullptr);
}
