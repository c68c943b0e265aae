/*
 * Turns paths into file indices and back: lookups use a lower-case key, while the list keeps the
 * spelling first seen, and an index is a position in that list.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Runtime/Utilities/StringUtility.h"

int PathNamePersistentManager::InsertPathNameInternal(const std::string& path, bool create)
{
    std::string key = ToLowerCopy(path);
    auto found = m_PathNameToIndex.find(key);
    if (found != m_PathNameToIndex.end())
        return found->second;
    if (!create)
        return -1;
    const int index = static_cast<int>(m_PathNames.size());
    m_PathNameToIndex.emplace(std::move(key), index);
    m_PathNames.push_back(path);
    // The base class keeps one slot per path, so both lists grow together and an index names the
    // same file in each.
    AddStreamSlot();
    return index;
}

std::string PathNamePersistentManager::PathIDToPathName(int fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_PathNames.size())
        return std::string();
    return m_PathNames[static_cast<size_t>(fileIndex)];
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifier(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = PathIDToPathName(fileIndex);
    identifier.type = 0;
    return identifier;
}
