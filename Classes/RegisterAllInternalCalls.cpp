/*
 * Builds the ordered list of native functions the scripting runtime can call and hands it to a
 * sink. The kAreas table pairs an area name with a function returning that area's entries; where
 * an area covers several classes, a local function joins their lists into one static vector on
 * first use. Registration walks the table from top to bottom and each area's entries from first to
 * last, passing name and function pointer on. The overload without arguments sends them to Mono,
 * while the one taking a sink lets a caller collect the same sequence without the runtime.
 */
#include "Classes/RegisterAllInternalCalls.h"

#include "Runtime/ExportGenerated/ADBindings.h"
#include "Runtime/ExportGenerated/AnimationBindings.h"
#include "Runtime/ExportGenerated/ApplicationBindings.h"
#include "Runtime/ExportGenerated/AssetBundleBindings.h"
#include "Runtime/ExportGenerated/AssetBundleCreateRequestBindings.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/ExportGenerated/AudioBindings.h"
#include "Runtime/ExportGenerated/BehaviourBindings.h"
#include "Runtime/ExportGenerated/CachingBindings.h"
#include "Runtime/ExportGenerated/CameraBindings.h"
#include "Runtime/ExportGenerated/CharacterControllerBindings.h"
#include "Runtime/ExportGenerated/ColliderBindings.h"
#include "Runtime/ExportGenerated/PhysicMaterialBindings.h"
#include "Runtime/ExportGenerated/ConstantForceBindings.h"
#include "Runtime/ExportGenerated/ClothBindings.h"
#include "Runtime/ExportGenerated/ComponentBindings.h"
#include "Runtime/ExportGenerated/CoroutineBindings.h"
#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/ExportGenerated/DeviceSettingsBindings.h"
#include "Runtime/ExportGenerated/FontBindings.h"
#include "Runtime/ExportGenerated/GameCenterBindings.h"
#include "Runtime/ExportGenerated/GUIBindings.h"
#include "Runtime/ExportGenerated/ImmediateGUIBindings.h"
#include "Runtime/ExportGenerated/GraphicsBindings.h"
#include "Runtime/ExportGenerated/LightBindings.h"
#include "Runtime/ExportGenerated/LightmapSettingsBindings.h"
#include "Runtime/ExportGenerated/GameObjectBindings.h"
#include "Runtime/ExportGenerated/GizmosBindings.h"
#include "Runtime/ExportGenerated/InputBindings.h"
#include "Runtime/ExportGenerated/JointBindings.h"
#include "Runtime/ExportGenerated/KeyboardBindings.h"
#include "Runtime/ExportGenerated/LayerMaskBindings.h"
#include "Runtime/ExportGenerated/LegacyParticleBindings.h"
#include "Runtime/ExportGenerated/LineRendererBindings.h"
#include "Runtime/ExportGenerated/ParticleSystemBindings.h"
#include "Runtime/ExportGenerated/TerrainBindings.h"
#include "Runtime/ExportGenerated/CullingBindings.h"
#include "Runtime/ExportGenerated/LODGroupBindings.h"
#include "Runtime/ExportGenerated/RenderComponentBindings.h"
#include "Runtime/ExportGenerated/LogWriterBindings.h"
#include "Runtime/ExportGenerated/MathBindings.h"
#include "Runtime/ExportGenerated/MeshBindings.h"
#include "Runtime/ExportGenerated/MeshFilterBindings.h"
#include "Runtime/ExportGenerated/MovieBindings.h"
#include "Runtime/ExportGenerated/NavMeshBindings.h"
#include "Runtime/ExportGenerated/MonoBehaviourBindings.h"
#include "Runtime/ExportGenerated/NetworkBindings.h"
#include "Runtime/ExportGenerated/NetworkManagerBindings.h"
#include "Runtime/ExportGenerated/NotificationBindings.h"
#include "Runtime/ExportGenerated/ObjectBindings.h"
#include "Runtime/ExportGenerated/PhysicsBindings.h"
#include "Runtime/ExportGenerated/PlayerPrefsBindings.h"
#include "Runtime/ExportGenerated/MaterialBindings.h"
#include "Runtime/ExportGenerated/MaterialPropertyBlockBindings.h"
#include "Runtime/ExportGenerated/ProceduralMaterialBindings.h"
#include "Runtime/ExportGenerated/RenderSettingsBindings.h"
#include "Runtime/ExportGenerated/RenderTextureBindings.h"
#include "Runtime/ExportGenerated/RendererBindings.h"
#include "Runtime/ExportGenerated/ShaderBindings.h"
#include "Runtime/ExportGenerated/SkinnedMeshRendererBindings.h"
#include "Runtime/ExportGenerated/StaticBatchingUtilityBindings.h"
#include "Runtime/ExportGenerated/ProfilerBindings.h"
#include "Runtime/ExportGenerated/QualitySettingsBindings.h"
#include "Runtime/ExportGenerated/RandomBindings.h"
#include "Runtime/ExportGenerated/RigidbodyBindings.h"
#include "Runtime/ExportGenerated/RaycastHitBindings.h"
#include "Runtime/ExportGenerated/ResourcesBindings.h"
#include "Runtime/ExportGenerated/ScreenBindings.h"
#include "Runtime/ExportGenerated/ScriptableObjectBindings.h"
#include "Runtime/ExportGenerated/SystemInfoBindings.h"
#include "Runtime/ExportGenerated/TextAssetBindings.h"
#include "Runtime/ExportGenerated/WebCamTextureBindings.h"
#include "Runtime/ExportGenerated/TextMeshBindings.h"
#include "Runtime/ExportGenerated/TextureBindings.h"
#include "Runtime/ExportGenerated/TimeBindings.h"
#include "Runtime/ExportGenerated/TransformBindings.h"
#include "Runtime/ExportGenerated/WWWBindings.h"
#include "Runtime/ExportGenerated/WheelColliderBindings.h"

#include <mono/metadata/loader.h>

#include <vector>


namespace
{
// Areas spanning several classes list them in their registration order.
std::span<const InternalCallEntry> GetBaseClassesInternalCalls()
{
    // The list is joined once, on the first call, and initialisation of a function-local static is
    // thread-safe, so two threads asking at once still get one vector. Elements of a braced list
    // are evaluated in the order written, so moving a line here moves that class's calls in the
    // registration order.
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        // LayerMask, the audio classes, PlayerPrefs, SystemInfo, Coroutine, ScriptableObject,
        // Resources, AssetBundleCreateRequest, AssetBundle, Profiler, Reproduction
        GetLayerMaskInternalCalls(),
        GetAudioSettingsInternalCalls(),
        GetAudioListenerInternalCalls(),
        GetAudioClipInternalCalls(),
        GetMicrophoneInternalCalls(),
        GetAudioSourceInternalCalls(),
        GetAudioReverbZoneInternalCalls(),
        GetAudioFilterInternalCalls(),
        GetPlayerPrefsInternalCalls(),
        GetSystemInfoInternalCalls(),
        GetCoroutineInternalCalls(),
        GetScriptableObjectInternalCalls(),
        GetResourcesInternalCalls(),
        GetAssetBundleCreateRequestInternalCalls(),
        GetAssetBundleInternalCalls(),
        GetProfilerInternalCalls(),
        GetReproductionInternalCalls(),
    });
    // The vector converts to a span that owns nothing. It stays valid after the return because the
    // vector is static; a plain local would leave the caller with a dangling pointer.
    return calls;
}

// The utilities are split over two rows of kAreas: web requests come second in the table, these
// two lists much later. Merging them into one function would change one group's place in the
// registration order.
std::span<const InternalCallEntry> GetUtilitiesRestInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        // Caching, then the log writer
        GetCachingInternalCalls(),
        GetLogWriterInternalCalls(),
    });
    return calls;
}

// Joins the rendering lists into one row of kAreas; LOD groups, cameras and lights have rows of
// their own. GetGraphicsClassInternalCalls, one of the lists joined here, covers the static
// Graphics class; putting it in the table instead of this function would drop the other lists,
// such as meshes and textures.
std::span<const InternalCallEntry> GetGraphicsInternalCalls()
{
    // Built on the first call rather than at program start, so the joined lists need not be ready
    // while this file's static data is initialised.
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        // The screen, materials, shaders, property blocks, renderers (line and trail ones too, and the
        // older particle components), text meshes, fonts and GUI texts, meshes, then the texture
        // classes and the quality setting render textures read
        GetScreenInternalCalls(),
        GetMaterialInternalCalls(),
        GetShaderInternalCalls(),
        GetMaterialPropertyBlockInternalCalls(),
        GetRendererInternalCalls(),
        GetLineRendererInternalCalls(),
        GetTrailRendererInternalCalls(),
        GetParticleEmitterInternalCalls(),
        GetParticleAnimatorInternalCalls(),
        GetParticleRendererInternalCalls(),
        GetTextMeshInternalCalls(),
        GetFontInternalCalls(),
        GetGUITextInternalCalls(),
        // Meshes, mesh filters, skinned mesh renderers, static batching
        GetMeshInternalCalls(),
        GetMeshFilterInternalCalls(),
        GetSkinnedMeshRendererInternalCalls(),
        GetStaticBatchingUtilityInternalCalls(),
        GetTextureInternalCalls(),
        GetTexture2DInternalCalls(),
        GetCubemapInternalCalls(),
        GetRenderTextureInternalCalls(),
        // Light probes, the scene's lightmap and render settings, then the quality levels
        GetLightProbesInternalCalls(),
        GetLightmapSettingsInternalCalls(),
        GetRenderSettingsInternalCalls(),
        GetQualitySettingsInternalCalls(),
        // The static Graphics and GL classes
        GetGraphicsClassInternalCalls(),
        GetGLInternalCalls(),
        // Projectors, skyboxes and lens flares, the frustum helpers, then the occlusion components
        GetProjectorInternalCalls(),
        GetSkyboxInternalCalls(),
        GetLensFlareInternalCalls(),
        GetGeometryUtilityInternalCalls(),
        GetOcclusionAreaInternalCalls(),
        GetOcclusionPortalInternalCalls(),
        // The immediate-mode GUI's colours, enabled flag and depth
        GetGUIStateInternalCalls(),
    });
    return calls;
}

// The plural name matters: GetParticleSystemInternalCalls, without the s, supplies one class's
// list, while this function adds the particle renderer's after it. The older particle emitter,
// animator and renderer are registered with the graphics area.
std::span<const InternalCallEntry> GetParticleSystemsInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        GetParticleSystemInternalCalls(),
        GetParticleSystemRendererInternalCalls(),
    });
    return calls;
}

// A class added to this list is registered without a change to kAreas, because the table stores
// the function and reads the joined result. Its position here fixes its place within the area, and
// the row fixes the area's place among the others.
std::span<const InternalCallEntry> GetNetworkingInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        GetBitStreamInternalCalls(),
        GetNetworkInternalCalls(),
        GetNetworkPlayerInternalCalls(),
        GetNetworkViewInternalCalls(),
        GetMasterServerInternalCalls(),
        GetPingInternalCalls(),
    });
    return calls;
}

// Gizmos and GUI events have separate lists but one place in the registration order, so they are
// joined here. The GUI's colours, enabled flag and depth are registered with the graphics area,
// and the GUI internals have their own row.
std::span<const InternalCallEntry> GetGizmosAndEventsInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        GetGizmosInternalCalls(),
        GetEventInternalCalls(),
    });
    return calls;
}

// GUI text is missing here on purpose of order: it is registered with the graphics area, next to
// the fonts, so a change to its calls belongs there.
std::span<const InternalCallEntry> GetGUIAreaInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        // GUIElement, GUILayer, GUITexture
        GetGUIElementInternalCalls(),
        GetGUILayerInternalCalls(),
        GetGUITextureInternalCalls(),
    });
    return calls;
}

// The word Area keeps this apart from GetPhysicsInternalCalls, which is the first list joined
// here. The table must point to this function, or the raycast, collider, rigidbody and joint calls
// would go unregistered.
std::span<const InternalCallEntry> GetPhysicsAreaInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        // Physics, RaycastHit, then the colliders
        GetPhysicsInternalCalls(),
        GetRaycastHitInternalCalls(),
        GetColliderInternalCalls(),
        GetPhysicMaterialInternalCalls(),
        GetRigidbodyInternalCalls(),
        GetConstantForceInternalCalls(),
        GetCharacterControllerInternalCalls(),
        GetJointInternalCalls(),
        GetHingeJointInternalCalls(),
        GetSpringJointInternalCalls(),
        GetWheelColliderInternalCalls(),
        GetCharacterJointInternalCalls(),
        GetConfigurableJointInternalCalls(),
        GetClothInternalCalls(),
    });
    return calls;
}

// The on-screen keyboard has an iOS-named class in this area and a general one in the keyboard and
// handheld area, each with its own list, so a change to one does not reach the other.
std::span<const InternalCallEntry> GetIOSServicesInternalCalls()
{
    // Leaving a list out gives no error at start-up: Mono reports a missing internal call only
    // when managed code comes to use it.
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        // Local and remote notifications
        GetLocalNotificationInternalCalls(),
        GetRemoteNotificationInternalCalls(),
        GetNotificationServicesInternalCalls(),
        // The on-screen keyboard's iOS twin, then the phone's movies and vibration
        GetiPhoneKeyboardInternalCalls(),
        GetiPhoneUtilsInternalCalls(),
        // The phone's input, settings and device facts
        GetiPhoneInputInternalCalls(),
        GetiPhoneSettingsInternalCalls(),
        GetiPhoneInternalCalls(),
        // Advertisement banners and interstitials
        GetADBannerViewInternalCalls(),
        GetADInterstitialAdInternalCalls(),
    });
    return calls;
}

// Gives the touch keyboard and the handheld class a single place in the registration order,
// between the GUI internals and the gizmos.
std::span<const InternalCallEntry> GetKeyboardAndHandheldInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        GetTouchScreenKeyboardInternalCalls(),
        GetHandheldInternalCalls(),
    });
    return calls;
}

// Row order is the registration order and matters wherever a later entry of the same name replaces
// an earlier one, as it does in Mono. Rows hold string literals and function addresses, so the
// table is ready before any code runs, and a joined area costs nothing until it is asked for its
// calls. Game Center and the utilities appear twice because their lists sit at different places in
// the sequence. A new area needs a row here, or its calls reach no sink.
const InternalCallArea kAreas[] = {
    {"Game Center (first part)", &GetGameCenterPlatformInternalCalls},
    {"utilities (web requests)", &GetWWWInternalCalls},
    {"animation", &GetAnimationInternalCalls},
    {"base classes", &GetBaseClassesInternalCalls},
    {"Game Center (rest)", &GetGcLeaderboardInternalCalls},
    {"graphics", &GetGraphicsInternalCalls},
    {"LOD groups", &GetLODGroupInternalCalls},
    {"GUI", &GetGUIAreaInternalCalls},
    {"GUI internals", &GetGUIInternalsInternalCalls},
    {"keyboard and handheld", &GetKeyboardAndHandheldInternalCalls},
    {"gizmos and events", &GetGizmosAndEventsInternalCalls},
    {"iOS services", &GetIOSServicesInternalCalls},
    {"light-probe groups", &GetLightProbeGroupInternalCalls},
    {"math", &GetMathInternalCalls},
    {"networking", &GetNetworkingInternalCalls},
    {"physics", &GetPhysicsAreaInternalCalls},
    {"particle systems", &GetParticleSystemsInternalCalls},
    {"text assets", &GetTextAssetInternalCalls},
    {"procedural materials", &GetProceduralMaterialInternalCalls},
    {"terrain", &GetTerrainInternalCalls},
    {"utilities (caching and log writer)", &GetUtilitiesRestInternalCalls},
    {"asynchronous operations", &GetAsyncOperationInternalCalls},
    {"application", &GetApplicationInternalCalls},
    {"behaviour", &GetBehaviourInternalCalls},
    {"camera", &GetCameraInternalCalls},
    {"debug", &GetDebugInternalCalls},
    {"MonoBehaviour", &GetMonoBehaviourInternalCalls},
    {"input", &GetInputInternalCalls},
    {"object", &GetObjectInternalCalls},
    {"component", &GetComponentInternalCalls},
    {"light", &GetLightInternalCalls},
    {"game object", &GetGameObjectInternalCalls},
    {"transform", &GetTransformInternalCalls},
    {"time", &GetTimeInternalCalls},
    {"random", &GetRandomInternalCalls},
    {"web-camera textures", &GetWebCamTextureInternalCalls},
    {"navigation agents", &GetNavMeshAgentInternalCalls},
    {"navigation meshes and off-mesh links", &GetNavMeshAndOffMeshLinkInternalCalls},
    {"navigation paths", &GetNavMeshPathInternalCalls},
};

// Has the signature of InternalCallSink, so its address can be passed as a plain function pointer.
// The name goes on unchanged; Mono matches it against namespace, class and method when it resolves
// an extern method, so a misspelt one is simply not found.
void AddToMono(const char* name, const void* function)
{
    mono_add_internal_call(name, function);
}
} // namespace

// The view is of a static table, so it stays valid for the whole run and can be read without
// registering anything. Asking a joined area for its calls through it fills that area's static
// vector just as registration would.
std::span<const InternalCallArea> GetInternalCallAreas()
{
    return kAreas;
}

// Takes one area completely before the next: with rows of two and three entries, the sink gets the
// first row's two, then the second row's three, five calls in all. The sink is called without a
// null check, so it must point to a function. Nothing records that registration took place; a
// second run passes the same sequence again.
void RegisterAllInternalCalls(InternalCallSink sink)
{
    for (const InternalCallArea& area : kAreas)
    {
        // A row may hold a null pointer instead of a function. Calling it would crash, so the row
        // is skipped and the ones after it still register.
        if (!area.calls)
            continue;
        // The range expression is evaluated once, so area.calls() runs once per area and not once
        // per entry. An empty span hands nothing to the sink.
        for (const InternalCallEntry& call : area.calls())
            sink(call.name, call.function);
    }
}

// A host with replacements of its own, like the internalCalls of PlayerHostProfile, has to
// register them after this, since the later entry of a name wins.
void RegisterAllInternalCalls()
{
    // The argument picks the overload that takes a sink; without it this function would call
    // itself without end.
    RegisterAllInternalCalls(&AddToMono);
}
