#pragma once

#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One stored value: a number object (integer or float) or a string object, as the platform's
// defaults keep them; the type decides what a typed read accepts.
struct UserDefaultsValue
{
    enum Type
    {
        kInteger,
        kFloat,
        kString,
    };

    Type type = kInteger;
    int32_t integerValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;

    bool IsNumber() const { return type != kString; }
    // The number's type encoding: "i" for integers, "f" for floats; empty for strings.
    const char* GetObjCType() const;
    // A number's value converted like the platform's number object does (floats truncate).
    int32_t GetIntValue() const;
    float GetFloatValue() const;
};

// Host stand-in for the application's user defaults: a typed key/value store kept in one file.
// Writes are visible at once; Synchronize puts them on disk by writing a temporary file beside
// the store, syncing it and renaming it over the old one, so a crash leaves either the old or
// the new file, never a partial one. Safe to use from several threads.
class UserDefaults
{
public:
    // Empty path: values live only in memory.
    explicit UserDefaults(const std::string& path = std::string());
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Replaces the values with the file's; a missing file gives an empty store. Lines may end in
    // CR LF. A damaged line gives no value (reported) but is kept as it stands and written back
    // after the values, so a save loses nothing it held. False when the file exists but cannot be
    // read: the store then starts empty and does not save over that file.
    bool Load();
    // A new file for the store; the values are reloaded from it.
    bool SetPathAndLoad(const std::string& path);
    std::string GetPath() const;

    void SetInteger(const std::string& key, int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    // False when the key has no value.
    bool GetValue(const std::string& key, UserDefaultsValue& value) const;
    void Remove(const std::string& key);
    // Every key, in the store's order.
    std::vector<std::string> GetAllKeys() const;

    // Writes pending changes; true when nothing was pending or the file was replaced. Without a
    // path, or over a file that could not be read, pending changes are not kept: false.
    bool Synchronize();

private:
    void Store(const std::string& key, const UserDefaultsValue& value);

    mutable Mutex m_Mutex;
    std::map<std::string, UserDefaultsValue> m_Values;
    std::vector<std::string> m_DamagedLines;
    std::string m_Path;
    bool m_Dirty;
    bool m_KeepUnreadableFile;
};

// Where the standard store lives unless the player names a file: the sandbox's
// Library/Preferences folder; empty without a sandbox.
std::string GetDefaultUserDefaultsPath();
// The application's standard store, loaded from its file on first use.
UserDefaults& GetStandardUserDefaults();
// The player's preferences file option; the standard store reloads from it.
void SetStandardUserDefaultsPath(const std::string& path);
