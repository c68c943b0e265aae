#pragma once

#include <string>

// The networked scene the headless peers run (TovakDataBuilder --net-fixture DIR): a Data folder
// with main data, level 0 and "sharedassets0.assets" holding the level's two game scripts, the
// default-resources file of shaderFolder and the bundle's Info.plist beside the folder. Level 0
// holds three objects with a network view each, on scene IDs 1, 2 and 3:
//   "Mover"   synchronisation 1, observing its Transform (the server peer moves it);
//   "Counter" synchronisation 2, observing its game script NetCounter;
//   "Greeter" with the game script NetGreeter and its RPC "Hello".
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
} // namespace NetFixture
