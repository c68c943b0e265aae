#pragma once

#include <string>

// The shared application's URL opening. This host has no browser or other application to hand
// the address to, so it only remembers the last one asked for; tests and headless runs read it.
void PlatformOpenURL(const std::string& url);
// Empty until a URL was opened.
std::string GetLastOpenedURL();
void ClearLastOpenedURL();
