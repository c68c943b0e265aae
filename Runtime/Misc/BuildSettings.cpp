/*
 * Reads the build's level list, version and class hashes, and answers lookups on them. Transfer
 * fills the stored fields; AfterLoad must then run, because the level file names, the version
 * number and the hash order that GetClassHash relies on are derived there.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/PathUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstdio>

namespace
{
std::string LevelName(const std::string& scenePath)
{
    // The folder is cut first, so a dot in a folder name cannot be taken for the extension:
    // "v1.2/Intro.scene" becomes "Intro".
    return PathWithoutExtension(PathLastComponent(scenePath));
}
} // namespace

template <class TransferFunction>
void BuildSettings::ClassHash::Transfer(TransferFunction& transfer)
{
    transfer.TransferInt(classID, "first");
    transfer.TransferUInt32(hash, "second");
}

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_ReservedBytes(),
      m_EnableDynamicBatching(true),
      m_IsDebugBuild(true),
      m_Version("1.6.0"),
      m_VersionNumber(static_cast<int>(VersionStringToNumber(m_Version)))
{
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    static const char* const kReservedByteNames[kReservedByteCount] = {
        "m_Reserved0", "m_Reserved1", "m_Reserved2", "m_Reserved3",
        "m_Reserved4", "m_Reserved5", "m_Reserved6", "m_Reserved7"};

    // The order of these calls is the order of the data, so moving one changes the format.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Levels, "levels");
    for (int i = 0; i < kReservedByteCount; ++i)
        transfer.Transfer(m_ReservedBytes[i], kReservedByteNames[i]);
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_ReservedString, "m_ReservedString");
    transfer.Transfer(m_RuntimeClassHashes, "runtimeClassHashes");
}

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

void BuildSettings::AfterLoad(int mode)
{
    Super::AfterLoad(mode);

    m_LevelFileNames = m_Levels;
    if (m_Levels.empty())
    {
        // Without levels, both lists still get one entry, so index 0 is valid and leads to the
        // main data file.
        m_LevelFileNames.assign(1, "mainData");
        m_Levels.assign(1, std::string());
    }
    else
    {
        m_LevelFileNames[0] = "mainData";
        char name[32];
        for (size_t i = 1; i < m_LevelFileNames.size(); ++i)
        {
            // File numbers run one behind the build index, as level 0 lives in the main data:
            // three levels give "mainData", "level0", "level1".
            std::snprintf(name, sizeof(name), "level%d", static_cast<int>(i - 1));
            m_LevelFileNames[i] = name;
        }
    }

    // The lookup is a binary search, so the hashes must be in class-ID order whatever order the
    // file gave them in; equal IDs keep their file order.
    std::stable_sort(m_RuntimeClassHashes.entries.begin(), m_RuntimeClassHashes.entries.end(),
                     [](const ClassHash& a, const ClassHash& b) { return a.classID < b.classID; });

    // The constructor derived this from its default version, which the loaded one has since
    // replaced.
    m_VersionNumber = static_cast<int>(VersionStringToNumber(m_Version));
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_LevelFileNames.size()))
        return std::string();
    return m_LevelFileNames[index];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Levels.size()))
        return std::string();
    return LevelName(m_Levels[index]);
}

int BuildSettings::GetLevelIndexByName(const std::string& name) const
{
    // Only bare scene names are compared, so scenes of the same name in different folders resolve
    // to the lowest index.
    for (size_t i = 0; i < m_Levels.size(); ++i)
        if (CompareIgnoreCase(name, LevelName(m_Levels[i])) == 0)
            return static_cast<int>(i);
    return -1;
}

uint32_t BuildSettings::GetClassHash(int classID) const
{
    const std::vector<ClassHash>& hashes = m_RuntimeClassHashes.entries;
    auto found = std::lower_bound(hashes.begin(), hashes.end(), classID,
                                  [](const ClassHash& entry, int id) { return entry.classID < id; });
    // The search stops at the first ID not below the wanted one, which may be a larger one. With
    // IDs 1, 4 and 20, asking for 5 lands on 20 and gives 0. Of duplicate IDs, the first in file
    // order wins.
    if (found != hashes.end() && found->classID == classID)
        return found->hash;
    return 0;
}

BuildSettings& GetBuildSettings()
{
    return *GetBuildSettingsPtr();
}

BuildSettings* GetBuildSettingsPtr()
{
    // Fetched from the manager table on each call rather than cached here; the cast is unchecked
    // and relies on that slot holding a BuildSettings.
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(kBuildSettings));
}

void RegisterBuildSettingsClass()
{
    RegisterClassAfterBase<BuildSettings>(&RegisterGlobalGameManagerClass, false);
}

void RegisterBuildSettingsCallbacks()
{
    RegisterClassCallbacks(BuildSettings::GetClassIDStatic(), &RegisterBuildSettingsClass, nullptr, nullptr);
}
