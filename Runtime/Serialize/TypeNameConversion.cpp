/*
 * Keeps one process-wide table of the type names that stored data may be read under. Registration
 * fills it, and the type-tree matching read queries it when a stored type name differs from the
 * current one. Lookups go one step and are not chained: "vector_map" yields "map", though "map"
 * itself yields "vector".
 */
#include "Runtime/Serialize/TypeNameConversion.h"

#include <cstring>
#include <map>

namespace
{
struct CStringLess
{
    bool operator()(const std::string& a, const std::string& b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
};

std::multimap<std::string, std::string, CStringLess>& Conversions()
{
    // Built on the first call, so code that registers during static initialisation finds it ready
    // whatever the order.
    static std::multimap<std::string, std::string, CStringLess> table;
    return table;
}
} // namespace

void RegisterTypeNameConversion(const char* storedTypeName, const char* readAsTypeName)
{
    auto& table = Conversions();
    auto range = table.equal_range(storedTypeName);
    // Each pair is kept once, so registering the built-in table again adds nothing to its 20
    // entries.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == readAsTypeName)
            return;
    // Goes in behind the entries with an equal key, which keeps registration order.
    table.emplace(storedTypeName, readAsTypeName);
}

void RegisterTypeNameConversions()
{
    static const char* const kTable[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"TypelessData", "dynamic_array"},
        {"tricky_vector", "vector"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
    };
    for (const auto& entry : kTable)
        RegisterTypeNameConversion(entry[0], entry[1]);
}

std::vector<std::string> GetTypeNameConversions(const char* storedTypeName)
{
    std::vector<std::string> names;
    auto range = Conversions().equal_range(storedTypeName);
    for (auto it = range.first; it != range.second; ++it)
        names.push_back(it->second);
    return names;
}

size_t GetTypeNameConversionCount()
{
    return Conversions().size();
}
