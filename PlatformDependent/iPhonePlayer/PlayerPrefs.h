#pragma once

#include <string>

// The player's preferences: typed values under UTF-8 keys in the application's user defaults.
// Keys are used unchanged, so a script key and an engine key of the same text are one entry.
// Each typed read accepts only what its own setter writes.

// The setters always succeed.
bool PlayerPrefsSetInt(const std::string& key, int value);
bool PlayerPrefsSetFloat(const std::string& key, float value);
bool PlayerPrefsSetString(const std::string& key, const std::string& value);

// The default when the key is absent or holds another type.
int PlayerPrefsGetInt(const std::string& key, int defaultValue = 0);
float PlayerPrefsGetFloat(const std::string& key, float defaultValue = 0.0f);
std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue = std::string());

// True for a value of any type, an empty string included.
bool PlayerPrefsHasKey(const std::string& key);
void PlayerPrefsDeleteKey(const std::string& key);
void PlayerPrefsDeleteAll();
// Puts the values on permanent storage.
void PlayerPrefsSave();
