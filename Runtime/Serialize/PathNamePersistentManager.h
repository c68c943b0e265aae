#pragma once

#include "Runtime/Serialize/PersistentManager.h"

#include <map>
#include <string>
#include <vector>

// The persistent manager over a registry of file paths. Paths match without regard to ASCII
// letter case and keep the spelling of their first registration; they are never removed.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cachedBlockCount) : PersistentManager(cachedBlockCount) {}

    int InsertPathName(const std::string& path, bool create) override { return InsertPathNameInternal(path, create); }
    int InsertPathNameInternal(const std::string& path, bool create) override;
    std::string PathIDToPathName(int fileIndex) override;
    FileIdentifier PathIDToFileIdentifier(int fileIndex) override;

private:
    std::vector<std::string> m_PathNames;
    std::map<std::string, int> m_PathNameToIndex;
};
