#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/GUID.h"

#include <string>

// The terrain demo's Data folder (TovakDataBuilder --terrain-demo DIR), a bundle of its own
// beside the main demo: main data with the global managers and level 0, "sharedassets0.assets"
// with "Demo Terrain" (its textures and tree prefab), the two splat shaders of
// shaderFolder/terrain and the level's script, the default-resources file of shaderFolder and
// the bundle's Info.plist beside the folder. Level 0 holds "Main Camera" looking over the
// terrain with the game script DemoTerrain (its field "data" = "Demo Terrain"), a white
// "Directional Light" and "Terrain" at the origin with a terrain collider on the data.
// "Network" carries the game script DemoNet (its field "marker" = the prefab "Net Marker" of the
// shared assets: a 1 m cyan box with a network view of synchronisation 1 observing its Transform
// and the game script DemoNetMarker), which the main data's network manager lists under
// kMarkerAssetGUID. The navigation data and the two walkers come from TerrainDemoNavigation.h.
// DIR/Managed links to managedFolder (the build's Data/Managed) unless it is
// there already.
// False, with the reason, when a shader text has an error or a file cannot be written.
bool BuildTerrainDemoFolder(const std::string& dataFolder, const std::string& shaderFolder,
                            const std::string& managedFolder, std::string& error);

namespace TerrainDemo
{
constexpr const char* kCameraName = "Main Camera";
constexpr const char* kLightName = "Directional Light";
constexpr const char* kTerrainName = "Terrain";
constexpr const char* kScriptClassName = "DemoTerrain";
// The built-in terrain component on "Terrain" and its settings there.
constexpr const char* kTerrainScriptName = "Terrain";
constexpr int kTerrainScriptResourceID = 12000;
constexpr float kPixelError = 5.0f;
constexpr float kBaseMapDistance = 60.0f;
constexpr float kDetailDistance = 40.0f;
constexpr float kDetailDensity = 1.0f;
constexpr float kTreeBillboardDistance = 70.0f;
constexpr float kTreeDistance = 200.0f;
constexpr float kTreeCrossFadeLength = 5.0f;
constexpr int kMaxMeshTrees = 50;
constexpr const char* kShaderSubfolder = "terrain";
constexpr const char* kFirstPassShaderName = "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass";
constexpr const char* kAddPassShaderName = "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass";
constexpr float kCameraPitchDegrees = 30.0f;
constexpr float kCameraFieldOfView = 60.0f;
constexpr float kCameraFar = 1000.0f;
inline const Vector3f kCameraPosition(64.0f, 30.0f, -10.0f);
// The clear colour (102, 153, 204).
inline const ColorRGBAf kClearColor(0.4f, 0.6f, 0.8f, 1.0f);
constexpr float kAmbient = 0.3f;
constexpr const char* kNetworkName = "Network";
constexpr const char* kNetScriptClassName = "DemoNet";
constexpr const char* kMarkerName = "Net Marker";
constexpr const char* kMarkerScriptClassName = "DemoNetMarker";
// (40, 220, 230).
inline const ColorRGBAf kMarkerColor(40.0f / 255.0f, 220.0f / 255.0f, 230.0f / 255.0f, 1.0f);
inline const GUID kMarkerAssetGUID = [] {
    GUID guid;
    guid.data[0] = 0x4E65744D;
    guid.data[1] = 0x61726B65;
    guid.data[2] = 0x72000001;
    guid.data[3] = 0x00000001;
    return guid;
}();
} // namespace TerrainDemo
