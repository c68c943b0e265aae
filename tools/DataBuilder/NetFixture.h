#pragma once

#include "Runtime/Utilities/GUID.h"

#include <string>

// The networked scene the headless peers run (TovakDataBuilder --net-fixture DIR): a Data folder
// with main data, level 0 and "sharedassets0.assets" holding the level's two game scripts, the
// default-resources file of shaderFolder and the bundle's Info.plist beside the folder. Level 0
// holds three objects with a network view each, on scene IDs 1, 2 and 3:
//   "Mover"   synchronisation 1, observing its Transform (the server peer moves it);
//   "Counter" synchronisation 2, observing its game script NetCounter;
//   "Greeter" with the game script NetGreeter and its RPC "Hello".
// A fourth, "Spawner", has no view: its game script NetSpawner makes player 1 instantiate the
// prefab "Pair" (a root with a view and the game script NetPair, a child "Second" with a view;
// both synchronisation 0), which player 2 destroys. The network manager lists Pair under
// kPairAssetGUID.
// DIR/Managed links to managedFolder unless it is there already. False, with the reason.
bool BuildNetFixtureFolder(const std::string& dataFolder, const std::string& shaderFolder,
                           const std::string& managedFolder, std::string& error);

namespace NetFixture
{
constexpr const char* kMoverName = "Mover";
constexpr const char* kCounterName = "Counter";
constexpr const char* kGreeterName = "Greeter";
constexpr const char* kCounterScriptClassName = "NetCounter";
constexpr const char* kGreeterScriptClassName = "NetGreeter";
// The managed field of NetCounter that holds its count.
constexpr const char* kCounterFieldName = "count";
constexpr const char* kGreeterRPCName = "Hello";
constexpr const char* kSpawnerName = "Spawner";
constexpr const char* kSpawnerScriptClassName = "NetSpawner";
constexpr const char* kPairName = "Pair";
constexpr const char* kPairChildName = "Second";
constexpr const char* kPairScriptClassName = "NetPair";
inline const GUID kPairAssetGUID = [] {
    GUID guid;
    guid.data[0] = 0x4E657450;
    guid.data[1] = 0x61697200;
    guid.data[2] = 1;
    guid.data[3] = 2;
    return guid;
}();
} // namespace NetFixture
