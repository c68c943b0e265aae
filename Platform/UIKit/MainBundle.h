#pragma once

#include <map>
#include <string>
#include <vector>

// One Info.plist value: a string or an array of strings.
struct InfoPlistValue
{
    std::string string;
    std::vector<std::string> array;
    bool isArray = false;
};
using InfoDictionary = std::map<std::string, InfoPlistValue>;

// The application's main bundle: its folder and its Info.plist dictionary.
void SetMainBundle(const std::string& bundlePath, const InfoDictionary& info);
std::string GetMainBundlePath();
InfoDictionary GetMainBundleInfoDictionary();
// False when the key is missing or holds an array.
bool GetInfoPlistString(const std::string& key, std::string& value);
// Empty when the key is missing or holds a string.
std::vector<std::string> GetInfoPlistArray(const std::string& key);
