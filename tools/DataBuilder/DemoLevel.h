#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AudioClip;
class BuilderObjectStore;
class AnimationClip;
class Mesh;
class MonoScript;
class Object;
class OcclusionPortal;
class PreloadData;
class Renderer;
class RenderTexture;
class Shader;
class Texture2D;
namespace Tovak
{
class GameObject;
class Material;
}

// The demo's first level: one game object carrying the game's demo script, the main camera
// that clears the screen to the demo's colour and hears the level, the level's render settings
// and a directional light, a static floor box whose top is y = 0 (not drawn, its script logs what
// lands on it) and three drawn 1 m cubes with rigid bodies (mass 1) that fall onto it, a drawn
// text, a cube spun by its animation clip, a statically batched row of small cubes below the
// floor's top, a non-uniformly scaled pillar, a skinned bar whose upper bone a script turns, a cube swinging on a hinge, and a
// speaker at the origin that loops a one-second beep clip, a LOD group, and a wall whose closed
// doorway portal hides the cube behind it, four quads showing the pictures of one atlas, and a
// monitor quad showing what a second camera draws into a render texture. The player reads level 0 from
// "mainData" and its assets (scripts, clips, meshes, texture, shaders, materials) from
// "sharedassets0.assets".
class DemoLevel
{
public:
    static constexpr const char* kSharedAssetsFileName = "sharedassets0.assets";
    static constexpr const char* kGameObjectName = "Demo";
    static constexpr const char* kCameraName = "Main Camera";
    // The script class of game/ that the game object carries.
    static constexpr const char* kScriptClassName = "DemoMover";
    static constexpr const char* kScriptAssemblyName = "Assembly-CSharp.dll";
    // Past the global managers, which take local IDs 1 to the manager count.
    static constexpr int kFirstSceneLocalID = 101;
    static constexpr const char* kFloorName = "Floor";
    static constexpr const char* kCubeName = "Cube";
    static constexpr const char* kWalkerName = "Walker";
    // A mesh collider on the cube mesh, scaled (4, 1, 4), its top at y = 0.5, away from the rest;
    // a raycast collider of length 2 stands above it.
    static constexpr const char* kLedgeName = "Ledge";
    static constexpr const char* kProbeName = "Probe";
    static constexpr Vector3f kLedgePosition = Vector3f(40.0f, 0.0f, 0.0f);
    static constexpr const char* kTextName = "Demo Text";
    static constexpr const char* kText = "Tovak";
    static constexpr const char* kSpeakerName = "Speaker";
    // The speaker's script of game/: it reports the beep clip and doubles its pitch later on.
    static constexpr const char* kSpeakerScriptClassName = "DemoSpeaker";
    // The beep: 1 s of 16-bit mono at 22050 Hz, a 440 Hz sine of amplitude 0.5 for the first
    // 0.2 s with 5 ms fades, then silence.
    static constexpr const char* kBeepClipName = "DemoBeep";
    static constexpr int kBeepRate = 22050;
    static constexpr float kBeepSeconds = 1.0f;
    static constexpr float kBeepToneSeconds = 0.2f;
    static constexpr float kBeepFadeSeconds = 0.005f;
    static constexpr float kBeepFrequency = 440.0f;
    static constexpr float kBeepAmplitude = 0.5f;
    static constexpr const char* kLightName = "Directional Light";
    static constexpr const char* kSpinnerName = "Spinner";
    // The spinner turns about y, a quarter turn each half second, by a looping 2 s clip that its
    // Animation plays automatically; an event at 1 s calls the spin script.
    static constexpr const char* kSpinClipName = "Spin";
    static constexpr const char* kSpinScriptClassName = "DemoSpin";
    static constexpr const char* kLabelScriptClassName = "DemoLabel";
    // The social script of game/ on the demo game object: signs in and loads a leaderboard.
    static constexpr const char* kSocialScriptClassName = "DemoSocial";
    // The notifications script of game/ on the demo game object.
    static constexpr const char* kNotificationsScriptClassName = "DemoNotifications";
    // The device script of game/ on the demo game object: device facts, location, compass and a banner.
    static constexpr const char* kDeviceScriptClassName = "DemoDevice";
    static constexpr const char* kGUIScriptClassName = "DemoGUI";
    static constexpr const char* kLabelName = "Label";
    // The main camera's overlay script of game/: a texture square, a GL bar and a queued ghost mesh.
    static constexpr const char* kOverlayScriptClassName = "DemoOverlay";
    static constexpr const char* kSpinEventFunction = "OnHalfTurn";
    static constexpr float kSpinClipLength = 2.0f;
    // The floor's script of game/, which logs what lands on it.
    static constexpr const char* kFloorScriptClassName = "DemoFloor";
    // The bar: 1 x 4 x 1, standing at kBarPosition, bone 0 at its foot and bone 1 (turned by the
    // script kBenderClassName) at its middle, drawn unlit in orange (255, 128, 0).
    static constexpr const char* kBarName = "Skinned Bar";
    static constexpr const char* kBenderClassName = "BarBender";
    static const Vector3f kBarPosition;
    static constexpr const char* kRowName = "Row";
    static constexpr const char* kPillarName = "Pillar";
    static constexpr float kSpinnerSize = 1.5f;
    static constexpr int kRowCubeCount = 4;
    static constexpr float kRowCubeSize = 0.5f;
    static constexpr float kRowHeight = -1.2f;
    static constexpr float kCameraPitchDegrees = 18.0f;
    static const Vector3f kCameraPosition;
    static const Vector3f kPillarPosition;
    static const Vector3f kTextPosition;
    static const Vector3f kPillarScale;
    static constexpr int kCubeCount = 3;
    // The middle cube starts turned about z.
    static constexpr float kCubeTiltDegrees = 20.0f;
    static const Vector3f kCubePositions[kCubeCount];
    // The floor is the unit box scaled, so that the builder's cube mesh drawn at the same scale
    // matches it.
    static const Vector3f kFloorScale;
    // A group of two levels on one spot: a red cube while the group stands taller than half the
    // screen, a blue one down to a hundredth; from the camera it shows the blue one.
    static constexpr const char* kLODGroupName = "LOD Group";
    static constexpr float kLOD0Height = 0.5f;
    static constexpr float kLOD1Height = 0.01f;
    static const Vector3f kLODGroupPosition;
    static constexpr float kLODCubeSize = 0.8f;
    // A wall with an open doorway holding a closed occlusion portal, and a green static cube
    // behind it in line of sight: the level's occlusion data has one cell around the level, the
    // cube as its one static object and one gate that hides it while the portal is closed.
    static constexpr const char* kWallName = "Wall";
    static constexpr const char* kPortalName = "Doorway Portal";
    static constexpr const char* kHiddenCubeName = "Hidden Cube";
    // The demo object's script of game/ that opens the portal at its 120th frame.
    static constexpr const char* kPortalScriptClassName = "DemoPortal";
    // The sparks' script of game/ that counts them and recolours them through the particle API.
    static constexpr const char* kParticlesScriptClassName = "DemoParticles";
    // Vibrates, opens an address and plays the intro movie near the end of the demo.
    static constexpr const char* kMediaScriptClassName = "DemoMedia";
    static const Vector3f kDoorwayCenter;
    static const Vector3f kDoorwaySize;
    static constexpr float kWallThickness = 0.2f;
    static constexpr float kWallPostWidth = 0.6f;
    static constexpr float kLintelHeight = 0.6f;
    static const Vector3f kHiddenCubePosition;
    static constexpr const char* kGlowName = "Glow";
    static constexpr const char* kFlareName = "Demo Flare";
    static constexpr int kFlareTextureSize = 64;
    static const Vector3f kGlowPosition;
    static constexpr float kHiddenCubeSize = 0.6f;
    // Four 32 x 32 pictures packed with padding 2 into one atlas: a checkerboard decoded from
    // PNG bytes, a gradient decoded from JPEG bytes, and a ring and stripes made directly. Four
    // unlit quads side by side along the bottom of the frame show them, each through its
    // rectangle of the atlas.
    static constexpr const char* kAtlasName = "Demo Atlas";
    static constexpr const char* kAtlasQuadName = "Atlas Quad";
    static constexpr int kAtlasPictureCount = 4;
    static constexpr int kAtlasPictureSize = 32;
    static constexpr int kAtlasPadding = 2;
    static constexpr float kAtlasQuadSize = 0.8f;
    static constexpr float kAtlasQuadSpacing = 0.9f;
    static const Vector3f kAtlasQuadsCenter;
    // The picture's RGB at (x, y), y from the top.
    static void AtlasPicturePixel(int picture, int x, int y, std::uint8_t rgb[3]);
    // A 1 m cube (mass 1) on a hinge about z through kPendulumPivot, 1.5 m above its centre,
    // no connected body; it starts kPendulumDegrees out from hanging straight, behind the
    // falling cubes.
    static constexpr const char* kPendulumName = "Pendulum";
    static constexpr float kPendulumDegrees = 45.0f;
    static constexpr float kPendulumArm = 1.5f;
    static const Vector3f kPendulumPivot;
    // An undrawn 40 kg cart (a 1 x 0.3 x 1.6 m box) behind the cubes, on four wheel colliders of
    // radius 0.3 that hold it up on their suspensions.
    static constexpr const char* kCartName = "Cart";
    static constexpr const char* kCartWheelName = "Cart Wheel";
    static const Vector3f kCartPosition;
    // A 128 x 128 render texture (ARGB32, 24-bit depth) that "MirrorCamera" draws into every
    // frame: from the front right of the spinner, looking at it, cleared to magenta, blind to the
    // monitor's layer. The unlit quad "Monitor" on the left of the main camera's view shows it.
    static constexpr const char* kMirrorTextureName = "Mirror Texture";
    static constexpr const char* kMirrorCameraName = "MirrorCamera";
    static constexpr const char* kMonitorName = "Monitor";
    static constexpr int kMirrorTextureSize = 128;
    static constexpr int kMonitorLayer = 8;
    static constexpr float kMonitorSize = 1.2f;
    static constexpr float kMirrorCameraPitchDegrees = 25.0f;
    static constexpr float kMirrorCameraYawDegrees = -45.0f;
    static const Vector3f kMonitorPosition;
    static const Vector3f kMirrorCameraPosition;
    // A world-space line of five points zig-zagging at the lower right, 0.2 wide turning red to
    // 0.05 wide yellow, and a trail (1 s, 0.3 wide to 0) behind the swinging pendulum; both unlit
    // vertex colour through the built-in "Particle Alpha Blend" shader.
    static constexpr const char* kZigZagName = "Zig-Zag";
    static constexpr int kZigZagPointCount = 5;
    static const Vector3f kZigZagPoints[kZigZagPointCount];
    static constexpr float kTrailTime = 1.0f;
    // A projector 3 m in front of the wall's lintel, looking at it, casts a soft-edged yellow
    // spot on it (its own GLSL shader; the ES 1.1 device shows no spot).
    static constexpr const char* kProjectorName = "Spot Projector";
    static constexpr float kProjectorFieldOfView = 20.0f;
    static const Vector3f kProjectorTarget;
    // A cube with a procedural material whose one texture is a baked checker: 16 x 16 RGBA32
    // texels in 4 x 4 squares of orange and dark blue. It sits low on the right, in front of the
    // wall, facing the camera.
    static constexpr const char* kProcCubeName = "ProcCube";
    static constexpr int kProcCheckerSize = 16;
    static constexpr int kProcCheckerSquare = 4;
    static constexpr float kProcCubeSize = 0.4f;
    static constexpr int kProcPackageSize = 64;
    static const Vector3f kProcCubePosition;
    // A 1.8 x 0.6 m banner of kClothColumns x kClothRows vertices, an interactive cloth drawn by
    // a cloth renderer in rose, pinned along its top edge to a thin static rail below the middle
    // of the (undrawn) floor; a steady breeze blows it away from the camera.
    static constexpr const char* kClothName = "Banner";
    static constexpr const char* kClothRailName = "Banner Rail";
    static constexpr int kClothColumns = 13;
    static constexpr int kClothRows = 6;
    static constexpr float kClothWidth = 1.8f;
    static constexpr float kClothHeight = 0.6f;
    static const Vector3f kClothPosition;
    // The checker's texel (x, y): orange (255, 128, 0) or dark blue (0, 0, 128), opaque.
    static void ProcCheckerTexel(int x, int y, std::uint8_t rgba[4]);

    // Helpers the builder's other levels share. A script asset of the game assembly's class.
    static MonoScript* CreateScript(const char* className);
    // The game object gets a behaviour of the script (only the reference is written).
    static bool AddScript(Tovak::GameObject& gameObject, MonoScript& script, std::string& error);
    static Quaternionf EulerDegrees(float x, float y, float z);
    // Places a level's objects in the store: the preload table at local ID 1 of the shared assets
    // with the assets after it (each listed in the table), and in "mainData" from
    // kFirstSceneLocalID every game object followed by its components, then the level's other
    // objects. The scene objects with their local IDs. A later level names its own two files.
    static std::vector<std::pair<int, Object*>> PlaceLevel(BuilderObjectStore& store, PreloadData& preload,
                                                           const std::vector<Object*>& assets,
                                                           const std::vector<Tovak::GameObject*>& gameObjects,
                                                           const std::vector<Object*>& levelObjects,
                                                           const char* levelFile = "mainData",
                                                           const char* sharedFile = kSharedAssetsFileName);
    // The shared-asset file of objects placed so.
    static std::vector<uint8_t> BuildSharedAssetsFile(BuilderObjectStore& store, PreloadData& preload,
                                                      const std::vector<Object*>& assets,
                                                      const char* sharedFile = kSharedAssetsFileName);

    DemoLevel() = default;
    ~DemoLevel();
    DemoLevel(const DemoLevel&) = delete;
    DemoLevel& operator=(const DemoLevel&) = delete;

    // The built-in shader the level's materials use and the built-in font's material, for the
    // drawn objects; without them (null) the level is made without its meshes and materials.
    void SetBuiltins(Shader* diffuse, Tovak::Material* fontMaterial)
    {
        m_Diffuse = diffuse;
        m_FontMaterial = fontMaterial;
    }
    // The built-in shader of the line's and trail's material; without it (null) they are left out.
    void SetParticleShader(Shader* particle) { m_ParticleShader = particle; }
    // The built-in particle material the sparks' renderer draws with; without it, none.
    void SetBuiltinParticleMaterial(Tovak::Material* material) { m_BuiltinParticleMaterial = material; }
    // Requires InitializeDataBuilderEngine. False, with the reason, when an object cannot be made.
    bool Create(BuilderObjectStore& store, std::string& error);
    // The beep's samples as floats, before the WAV writer quantises them.
    static std::vector<float> BeepSamples();
    // The level's asset file: its preload table at local ID 1, then the level's scripts, clips,
    // meshes, texture, shaders and materials.
    std::vector<uint8_t> BuildSharedAssets(BuilderObjectStore& store) const;
    // (local ID, object) of the scene objects that go into "mainData".
    const std::vector<std::pair<int, Object*>>& GetSceneObjects() const { return m_SceneObjects; }

private:
    bool AddWalker(std::string& error);
    bool AddMeshAndRaycastColliders(std::string& error);
    bool AddPhysicsObject(const char* name, const Vector3f& position, const Quaternionf& rotation,
                          const Vector3f& scale, bool dynamic, MonoScript* script, std::string& error);
    bool AddSpinner(std::string& error);
    bool AddSkinnedBar(std::string& error);
    void FillSpinClip();
    bool AddSpeaker(std::string& error);
    bool CreateDrawingAssets(std::string& error);
    // textured: the demo's white texture on "_MainTex"; else none, so the shader's default
    // ("white", the built-in white texture) shows the colour.
    Tovak::Material* NewMaterial(const char* name, const ColorRGBAf& color, bool textured = true);
    // The scene's lightmap settings: no lightmaps, and four probes in one cell.
    bool AddLightmapSettings(std::string& error);
    // A mesh filter with the mesh and a mesh renderer with the material; nothing without assets.
    bool AddMeshRenderer(Tovak::GameObject& gameObject, Mesh* mesh, Tovak::Material* material, std::string& error);
    Tovak::GameObject* AddGameObject(const char* name, const Vector3f& position, const Quaternionf& rotation,
                                     const Vector3f& scale, std::string& error);
    // A glowing point with a halo and a lens flare (a builder-made flare of soft discs), and the
    // camera's flare layer.
    bool AddGlowAndFlare(std::string& error);
    // The camera's GUI layer and a screen-space label in the top-left corner.
    bool AddLabel(std::string& error);
    bool CreateDrawnObjects(std::string& error);
    bool AddLODGroup(std::string& error);
    bool AddWallAndHiddenCube(std::string& error);
    bool CreateAtlasAssets(std::string& error);
    bool AddAtlasQuads(std::string& error);
    bool AddPendulum(std::string& error);
    bool AddCart(std::string& error);
    bool CreateMirrorAssets(std::string& error);
    bool AddMirrorAndMonitor(std::string& error);
    bool AddLineAndTrail(std::string& error);
    bool AddSparks(std::string& error);
    bool AddEmbers(std::string& error);
    bool CreateProceduralAssets(std::string& error);
    bool AddProceduralCube(std::string& error);
    bool CreateClothAssets(std::string& error);
    bool AddCloth(std::string& error);

    Shader* m_Diffuse = nullptr;
    Tovak::Material* m_FontMaterial = nullptr;
    Tovak::Material* m_BuiltinParticleMaterial = nullptr;
    Shader* m_ParticleShader = nullptr;
    Tovak::Material* m_ParticleMaterial = nullptr;
    Tovak::Material* m_SpotMaterial = nullptr;
    // The level's assets of "sharedassets0.assets" after the preload table, in file order.
    std::vector<Object*> m_Assets;
    Mesh* m_CubeMesh = nullptr;
    Mesh* m_RowMesh = nullptr;
    Texture2D* m_White = nullptr;
    Tovak::Material* m_SpinnerMaterial = nullptr;
    Tovak::Material* m_CubeMaterial = nullptr;
    Tovak::Material* m_RowMaterial = nullptr;
    Tovak::Material* m_PillarMaterial = nullptr;
    Tovak::Material* m_LOD0Material = nullptr;
    Tovak::Material* m_LOD1Material = nullptr;
    Tovak::Material* m_WallMaterial = nullptr;
    Tovak::Material* m_HiddenCubeMaterial = nullptr;
    // The occlusion data's static object and gate, set on the scene once it exists.
    Renderer* m_HiddenCubeRenderer = nullptr;
    OcclusionPortal* m_Portal = nullptr;
    Texture2D* m_Atlas = nullptr;
    Tovak::Material* m_AtlasMaterial = nullptr;
    Mesh* m_AtlasQuadMeshes[kAtlasPictureCount] = {};
    RenderTexture* m_MirrorTexture = nullptr;
    Mesh* m_MonitorMesh = nullptr;
    Tovak::Material* m_MonitorMaterial = nullptr;
    Tovak::Material* m_ProcMaterial = nullptr;
    Mesh* m_ClothMesh = nullptr;
    Tovak::Material* m_ClothMaterial = nullptr;
    MonoScript* m_SpinScript = nullptr;
    AnimationClip* m_SpinClip = nullptr;
    MonoScript* m_FloorScript = nullptr;
    MonoScript* m_BenderScript = nullptr;
    MonoScript* m_SpeakerScript = nullptr;
    MonoScript* m_LabelScript = nullptr;
    MonoScript* m_SocialScript = nullptr;
    MonoScript* m_NotificationsScript = nullptr;
    MonoScript* m_DeviceScript = nullptr;
    MonoScript* m_GUIScript = nullptr;
    MonoScript* m_OverlayScript = nullptr;
    MonoScript* m_PortalScript = nullptr;
    MonoScript* m_ParticlesScript = nullptr;
    MonoScript* m_MediaScript = nullptr;
    Mesh* m_BarMesh = nullptr;
    Tovak::Material* m_BarMaterial = nullptr;
    MonoScript* m_Script = nullptr;
    AudioClip* m_Beep = nullptr;
    PreloadData* m_Preload = nullptr;
    Tovak::GameObject* m_GameObject = nullptr;
    Tovak::GameObject* m_Camera = nullptr;
    // Every game object of the level, in scene order.
    std::vector<Tovak::GameObject*> m_GameObjects;
    // The level's renderer registry and render settings.
    Object* m_Scene = nullptr;
    Object* m_RenderSettings = nullptr;
    Object* m_LightmapSettings = nullptr;
    Object* m_HaloManager = nullptr;
    std::vector<std::pair<int, Object*>> m_SceneObjects;
};
