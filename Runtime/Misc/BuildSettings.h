#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>
#include <string>
#include <vector>

// What the build contains: its levels in build order with the files they are read from, the
// engine version it was made with, a hash per runtime class and two switches. Read from the main
// data file with the other global managers.
class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One entry of "runtimeClassHashes".
    struct ClassHash
    {
        int classID = 0;
        uint32_t hash = 0;

        static const char* GetTypeString() { return "pair"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    // Serialized as a "map" of pairs; kept sorted by class ID.
    struct ClassHashes
    {
        using value_type = ClassHash;
        std::vector<ClassHash> entries;

        static const char* GetTypeString() { return "map"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.TransferSTLStyleArray(entries);
        }
    };

    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    // Derives the level file names and the version number.
    void AfterLoad(int mode) override;

    // The file the level is read from; empty out of range.
    std::string GetLevelPathName(int index) const;
    // The scene's name without folder and extension; empty out of range.
    std::string GetLevelName(int index) const;
    // The first level whose name matches ignoring case; -1 when none does.
    int GetLevelIndexByName(const std::string& name) const;
    // 0 when the class has no stored hash.
    uint32_t GetClassHash(int classID) const;

    int GetLevelCount() const { return static_cast<int>(m_Levels.size()); }
    const std::vector<std::string>& GetLevels() const { return m_Levels; }
    // The levels' scene names in build order, as the data builder writes them.
    void SetLevels(const std::vector<std::string>& levels) { m_Levels = levels; }
    const std::string& GetVersion() const { return m_Version; }
    int GetVersionNumber() const { return m_VersionNumber; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    void SetEnableDynamicBatching(bool enable) { m_EnableDynamicBatching = enable; }
    bool IsDebugBuild() const { return m_IsDebugBuild; }

private:
    static constexpr int kReservedByteCount = 8;

    std::vector<std::string> m_Levels;
    std::vector<std::string> m_LevelFileNames;
    ClassHashes m_RuntimeClassHashes;
    // Kept as read; this player does not interpret them.
    uint8_t m_ReservedBytes[kReservedByteCount];
    bool m_EnableDynamicBatching;
    bool m_IsDebugBuild;
    std::string m_Version;
    int m_VersionNumber;
    std::string m_ReservedString;
};

// Manager-table slot 11; GetBuildSettings requires the manager to exist.
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

void RegisterBuildSettingsClass();
void RegisterBuildSettingsCallbacks();
