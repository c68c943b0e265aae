#pragma once

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AudioClip;
class AnimationClip;
class BuilderObjectStore;
class MonoScript;
class Object;
class PreloadData;
namespace Tovak
{
class GameObject;
}

// The demo's first level: one game object carrying the game's demo script, the main camera
// that clears the screen to the demo's colour and hears the level, a static floor box whose top
// is y = 0, three 1 m cubes with rigid bodies (mass 1) that fall onto it, a speaker at the origin
// that loops a one-second beep clip, and a skinned bar standing on the floor whose upper bone a
// script turns, so the bar bends. The player reads level 0 from "mainData" and its assets (the
// scripts, the clip and the bar's mesh, shader and material) from "sharedassets0.assets".
class DemoLevel
{
public:
    static constexpr const char* kSharedAssetsFileName = "sharedassets0.assets";
    static constexpr const char* kGameObjectName = "Demo";
    static constexpr const char* kCameraName = "Main Camera";
    // The script class of game/ that the game object carries.
    static constexpr const char* kScriptClassName = "DemoMover";
    static constexpr const char* kScriptAssemblyName = "Assembly-CSharp.dll";
    // The floor's script of game/, which logs what lands on it.
    static constexpr const char* kFloorScriptClassName = "DemoFloor";
    // Past the global managers, which take local IDs 1 to the manager count.
    static constexpr int kFirstSceneLocalID = 101;
    static constexpr const char* kFloorName = "Floor";
    static constexpr const char* kCubeName = "Cube";
    static constexpr const char* kWalkerName = "Walker";
    static constexpr const char* kTextName = "Demo Text";
    static constexpr const char* kText = "Tovak";
    static constexpr const char* kSpeakerName = "Speaker";
    // The beep: 1 s of 16-bit mono at 22050 Hz, a 440 Hz sine of amplitude 0.5 for the first
    // 0.2 s with 5 ms fades, then silence.
    static constexpr const char* kBeepClipName = "DemoBeep";
    static constexpr int kBeepRate = 22050;
    static constexpr float kBeepSeconds = 1.0f;
    static constexpr float kBeepToneSeconds = 0.2f;
    static constexpr float kBeepFadeSeconds = 0.005f;
    static constexpr float kBeepFrequency = 440.0f;
    static constexpr float kBeepAmplitude = 0.5f;
    static constexpr int kCubeCount = 3;
    // A game object turning about y, a quarter turn each half second, by a looping 2 s clip
    // that its Animation plays automatically; an event at 1 s calls the spin script.
    static constexpr const char* kSpinnerName = "Spinner";
    static constexpr const char* kSpinClipName = "Spin";
    static constexpr const char* kSpinScriptClassName = "DemoSpin";
    static constexpr const char* kSpinEventFunction = "OnHalfTurn";
    static constexpr float kSpinClipLength = 2.0f;
    // The middle cube starts turned about z.
    static constexpr float kCubeTiltDegrees = 20.0f;
    static const Vector3f kCubePositions[kCubeCount];
    // The floor is the unit box scaled, so that the builder's cube mesh drawn at the same scale
    // matches it.
    static const Vector3f kFloorScale;
    // The bar: 1 x 4 x 1, standing at kBarPosition, bone 0 at its foot and bone 1 (turned by the
    // script kBenderClassName) at its middle.
    static constexpr const char* kBarName = "Skinned Bar";
    static constexpr const char* kBenderClassName = "BarBender";
    static const Vector3f kBarPosition;

    DemoLevel() = default;
    ~DemoLevel();
    DemoLevel(const DemoLevel&) = delete;
    DemoLevel& operator=(const DemoLevel&) = delete;

    // Requires InitializeDataBuilderEngine. False, with the reason, when an object cannot be made.
    bool Create(BuilderObjectStore& store, std::string& error);
    // The beep's samples as floats, before the WAV writer quantises them.
    static std::vector<float> BeepSamples();
    // The level's asset file: its preload table at local ID 1, then the scripts, clips, meshes,
    // shaders and materials of the level.
    std::vector<uint8_t> BuildSharedAssets(BuilderObjectStore& store) const;
    // (local ID, object) of the scene objects that go into "mainData".
    const std::vector<std::pair<int, Object*>>& GetSceneObjects() const { return m_SceneObjects; }

private:
    bool AddSkinnedBar(std::string& error);
    bool AddWalker(std::string& error);
    bool AddPhysicsObject(const char* name, const Vector3f& position, const Quaternionf& rotation,
                          const Vector3f& scale, bool dynamic, MonoScript* script, std::string& error);
    // Lists the asset in the preload table and gives it the next local ID of the asset file.
    void AddSharedAsset(BuilderObjectStore& store, Object& asset);
    bool AddScript(Tovak::GameObject& gameObject, MonoScript& script, std::string& error);
    bool AddSpeaker(std::string& error);
    bool AddSpinner(BuilderObjectStore& store, std::string& error);

    MonoScript* m_Script = nullptr;
    MonoScript* m_SpinScript = nullptr;
    AnimationClip* m_SpinClip = nullptr;
    MonoScript* m_FloorScript = nullptr;
    MonoScript* m_BenderScript = nullptr;
    // The bar's assets, written with the scripts: its mesh, its shader and material.
    std::vector<Object*> m_BarAssets;
    // The assets of the level's asset file after its preload table, in local-ID order from 2.
    std::vector<Object*> m_SharedAssets;
    PreloadData* m_Preload = nullptr;
    AudioClip* m_Beep = nullptr;
    Tovak::GameObject* m_GameObject = nullptr;
    Tovak::GameObject* m_Camera = nullptr;
    // Every game object of the level, in scene order.
    std::vector<Tovak::GameObject*> m_GameObjects;
    // The level's renderer registry.
    Object* m_Scene = nullptr;
    std::vector<std::pair<int, Object*>> m_SceneObjects;
};
