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

// An XML property list whose top dictionary holds strings and arrays of strings; <true/>,
// <false/>, <integer> and <real> values are kept as their text ("true", "false", the number).
// False with the reason on anything else.
bool ParseInfoPlist(const std::string& text, InfoDictionary& info, std::string& error);
// The bundle in the folder, with its "Info.plist": a missing file gives an empty dictionary, an
// unreadable or malformed one is logged and read as empty.
void OpenMainBundle(const std::string& bundlePath);
// imageNamed: the path of the bundle's "<name>.png", empty when the bundle has no such image.
std::string FindBundleImage(const std::string& name);
