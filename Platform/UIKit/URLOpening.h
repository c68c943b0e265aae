#pragma once

#include <string>

// The shared application's URL opening. This host has no browser or other application to hand
// the address to, so it remembers the last one asked for (tests read it) and prints the line
// "-> openURL: ADDRESS", so a run shows what a device would open.
void PlatformOpenURL(const std::string& url);
// Empty until a URL was opened.
std::string GetLastOpenedURL();
void ClearLastOpenedURL();
