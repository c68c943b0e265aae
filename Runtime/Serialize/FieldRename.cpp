/*
 * Keeps a process-wide table from a class and its new field name to the old names, filled by
 * registration and queried by lookup.
 */
#include "Runtime/Serialize/FieldRename.h"

#include <cstring>
#include <map>
#include <utility>

namespace
{
using RenameKey = std::pair<std::string, std::string>;

struct RenameKeyLess
{
    bool operator()(const RenameKey& a, const RenameKey& b) const
    {
        const int byClass = std::strcmp(a.first.c_str(), b.first.c_str());
        if (byClass != 0)
            return byClass < 0;
        return std::strcmp(a.second.c_str(), b.second.c_str()) < 0;
    }
};

std::map<RenameKey, std::set<std::string>, RenameKeyLess>& Renames()
{
    // Built on first use, so a registration may run during static initialization.
    static std::map<RenameKey, std::set<std::string>, RenameKeyLess> renames;
    return renames;
}
} // namespace

void RegisterFieldRename(const char* className, const char* oldFieldName, const char* newFieldName)
{
    // Old names for one field add up; a repeated one changes nothing.
    Renames()[RenameKey(className, newFieldName)].insert(oldFieldName);
}

const std::set<std::string>* GetFieldRenames(const char* className, const char* newFieldName)
{
    // A lookup with find adds no empty entry, and map nodes stay put, so the returned pointer
    // survives later registrations.
    auto& renames = Renames();
    auto found = renames.find(RenameKey(className, newFieldName));
    return found != renames.end() ? &found->second : nullptr;
}
