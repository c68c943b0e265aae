/*
 * Maps instance IDs to a file path and local ID, and turns references into file indices while a
 * file is written. Places are assigned before the objects referring to them are written; each file
 * then starts with BeginFile, and its externals are copied to the writer before the next BeginFile
 * clears them.
 */
#include "tools/DataBuilder/BuilderObjectStore.h"

#include "Runtime/BaseClasses/Object.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <algorithm>

BuilderObjectStore::BuilderObjectStore() : m_Previous(GetPersistentObjectStore())
{
    SetPersistentObjectStore(this);
}

BuilderObjectStore::~BuilderObjectStore()
{
    // A store installed later stays in place; the previous one returns only if this one is still
    // current.
    if (GetPersistentObjectStore() == this)
        SetPersistentObjectStore(m_Previous);
}

void BuilderObjectStore::Assign(const Object& object, const std::string& path, int localID)
{
    m_Places[object.GetInstanceID()] = Place{path, localID};
}

void BuilderObjectStore::BeginFile(const std::string& path)
{
    m_CurrentFile = path;
    m_Externals.clear();
}

void BuilderObjectStore::AddExternalsTo(SerializedFileWriter& writer) const
{
    for (const std::string& path : m_Externals)
        writer.AddExternal(path);
}

void BuilderObjectStore::MakeObjectUnpersistent(int instanceID, int /*mode*/)
{
    m_Places.erase(instanceID);
}

LocalSerializedObjectIdentifier BuilderObjectStore::InstanceIDToFileLocal(int instanceID)
{
    LocalSerializedObjectIdentifier local;
    auto place = m_Places.find(instanceID);
    // An object with no assigned place yields the default identifier and adds no external.
    if (place == m_Places.end())
        return local;
    local.localIdentifierInFile = place->second.localID;
    if (place->second.path == m_CurrentFile)
        return local;
    auto external = std::find(m_Externals.begin(), m_Externals.end(), place->second.path);
    if (external == m_Externals.end())
        external = m_Externals.insert(m_Externals.end(), place->second.path);
    // File index 0 is the file itself; externals count from 1.
    local.localSerializedFileIndex = static_cast<int>(external - m_Externals.begin()) + 1;
    return local;
}
