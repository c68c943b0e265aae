#pragma once

#include <string>

// The names the game's scripts load their shared assets by (the game's literal registry holds
// the same texts): the sprite quad mesh through the resources, the sprite shader by name.
constexpr const char* kGameSpriteQuadPath = "Meshes/SpriteQuad";
constexpr const char* kGameSpriteShaderFile = "Game-Sprite.shader";
constexpr const char* kGameTestsAssemblyName = "GameTests.dll";
constexpr const char* kGameTestRunnerClassName = "GameTestRunner";
constexpr const char* kGameTestLevelName = "Game Tests";

// The bundle the game's script tests run in: bundleFolder/Data with its main data file, the
// default resources, the level's shared assets and "resources.assets" (the game tables, the
// sprite quad and the sprite shader), Data/Managed linked to managedFolder when it is missing,
// and the landscape Info.plist. Level 0 "Game Tests" holds "Main Camera" (tag "MainCamera"),
// "UI Camera" (orthographic, size 320, depth 10, clearing depth only) and "Test Runner" with the
// game-tests runner. False, with the reason, when something cannot be made or written.
bool BuildGameTestBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                         const std::string& tablesFolder, const std::string& managedFolder, std::string& error);
