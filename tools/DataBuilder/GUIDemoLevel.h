#pragma once

#include <string>

// The immediate-mode GUI demo bundle: a Data folder whose level 0 holds only a camera that clears
// the screen to the demo's blue and one game object carrying the game's GUI demo script, with the
// default resources (built-in shaders and skin) beside it and the bundle's Info.plist (landscape,
// as the main demo). The bundle's Data/Managed links to the build's assemblies when it has none.
// False, with the reason, when a file cannot be written. Requires InitializeDataBuilderEngine.
bool BuildGUIDemoBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                        const std::string& managedFolder, std::string& error);

// The GUI demo's game object; its script draws the controls demo when it carries this name.
constexpr const char* kGUIDemoObjectName = "GUI Demo";
// The game script that shows the first camera's picture.
constexpr const char* kWebCamScriptClassName = "DemoWebCam";
