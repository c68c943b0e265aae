/*
 * Stores and reads typed preferences through the standard user defaults, keeping no copy of its
 * own. A read checks the stored type first and falls back to the caller's default rather than
 * converting. Setters and deletions do not synchronize; PlayerPrefsSave does that for all of them.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "Platform/UIKit/UserDefaults.h"

#include <cstring>
#include <vector>

bool PlayerPrefsSetInt(const std::string& key, int value)
{
    GetStandardUserDefaults().SetInteger(key, value);
    return true;
}

bool PlayerPrefsSetFloat(const std::string& key, float value)
{
    GetStandardUserDefaults().SetFloat(key, value);
    return true;
}

bool PlayerPrefsSetString(const std::string& key, const std::string& value)
{
    GetStandardUserDefaults().SetString(key, value);
    return true;
}

int PlayerPrefsGetInt(const std::string& key, int defaultValue)
{
    UserDefaultsValue value;
    if (!GetStandardUserDefaults().GetValue(key, value) || !value.IsNumber())
        return defaultValue;
    // Signed and unsigned char, int, short, long and long long encodings.
    const char* type = value.GetObjCType();
    // The empty encoding needs its own test because strchr also finds the terminating zero and
    // would report a match. Only the first character counts, so "i" and "q" pass while "f" and "d"
    // give the default.
    if (type[0] == '\0' || std::strchr("cCiIsSlLqQ", type[0]) == nullptr)
        return defaultValue;
    return value.GetIntValue();
}

float PlayerPrefsGetFloat(const std::string& key, float defaultValue)
{
    UserDefaultsValue value;
    if (!GetStandardUserDefaults().GetValue(key, value) || !value.IsNumber())
        return defaultValue;
    const char* type = value.GetObjCType();
    // The whole encoding has to match, so a number stored as an integer gives the default here and
    // is not converted.
    if (std::strcmp(type, "f") != 0 && std::strcmp(type, "d") != 0)
        return defaultValue;
    return value.GetFloatValue();
}

std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue)
{
    UserDefaultsValue value;
    if (!GetStandardUserDefaults().GetValue(key, value) || value.type != UserDefaultsValue::kString)
        return defaultValue;
    return value.stringValue;
}

bool PlayerPrefsHasKey(const std::string& key)
{
    UserDefaultsValue value;
    return GetStandardUserDefaults().GetValue(key, value);
}

void PlayerPrefsDeleteKey(const std::string& key)
{
    GetStandardUserDefaults().Remove(key);
}

void PlayerPrefsDeleteAll()
{
    UserDefaults& defaults = GetStandardUserDefaults();
    // The keys are collected before the first removal, so the loop does not depend on a store that
    // is changing. Every key the store lists is removed, whoever wrote it.
    const std::vector<std::string> keys = defaults.GetAllKeys();
    for (const std::string& key : keys)
        defaults.Remove(key);
}

void PlayerPrefsSave()
{
    GetStandardUserDefaults().Synchronize();
}
