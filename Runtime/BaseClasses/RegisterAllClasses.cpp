/*
 * Registers the engine's classes with the object system in one straight run: the class-ID ceiling
 * first, then the registration functions one after another. Such a function passes its class's ID,
 * base ID, name, size and factories to Object::RegisterClass, after registering the base if
 * ClassIDToRTTI does not find it. The order of the calls therefore need not follow inheritance. No
 * result is checked and no call is conditional; a class without a line here is registered by this
 * run only if another one pulls it in as its base.
 */
#include "Runtime/BaseClasses/RegisterAllClasses.h"

#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioFilterComponents.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbeGroup.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/Cloth.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/OffMeshLink.h"

// To add a class, include a header that declares its registration function and add the call below.
// A concrete class gets ProduceObject and ProduceObjectInPlace as its factories; one that is
// abstract in C++ or registered with isAbstract gets ProduceNothing and a null placement factory.
void RegisterAllClasses()
{
    // Stays ahead of the class registrations, so that the ceiling is set before the first class ID
    // arrives. The ID of a new class must not lie above kMaximumClassID.
    RegisterMaximumClassID(kMaximumClassID);
    // CastToGameObject and CastToComponent test derivation from the next two classes. Derivation
    // follows the base ID that a class passes when it registers, which RegisterClassAfterBase
    // takes from T::Super, so Super has to name the real C++ base.
    RegisterGameObjectCallbacks();
    RegisterComponentCallbacks();
    AddTransformClassCallbacks();
    RegisterLevelGameManagerCallbacks();
    // A class may stand ahead of its base. If its Super is GlobalGameManager, whose line comes
    // next, ClassIDToRTTI gives null, registerBase runs that registration at once, and only then
    // does the class register itself with the base's ID.
    RegisterTimeManagerCallbacks();
    RegisterGlobalGameManagerCallbacks();
    RegisterBehaviourCallbacks();
    RegisterGameManagerCallbacks();
    RegisterInputManagerCallbacks();
    // Class 0, "Object", has no line in this list: a class directly below it either finds it
    // registered already or brings it in through registerBase.
    RegisterEditorExtensionCallbacks();
    RegisterQualitySettingsCallbacks();
    RegisterNotificationManagerCallbacks();
    RegisterRigidbodyCallbacks();
    RegisterPhysicsManagerCallbacks();
    // Collider and Joint come before the specific colliders and joints. A class that finds its
    // base registered skips registerBase and goes straight to its own Object::RegisterClass call.
    RegisterColliderCallbacks();
    RegisterJointCallbacks();
    RegisterHingeJointCallbacks();
    RegisterMeshColliderCallbacks();
    RegisterBoxColliderCallbacks();
    RegisterConstantForceCallbacks();
    RegisterPhysicMaterialCallbacks();
    RegisterSphereColliderCallbacks();
    RegisterCapsuleColliderCallbacks();
    RegisterFixedJointCallbacks();
    RegisterRaycastColliderCallbacks();
    RegisterCharacterJointCallbacks();
    RegisterSpringJointCallbacks();
    RegisterWheelColliderCallbacks();
    RegisterConfigurableJointCallbacks();
    RegisterCharacterControllerCallbacks();
    RegisterAnimationManagerCallbacks();
    RegisterAnimationCallbacks();
    RegisterAnimationClipCallbacks();
    RegisterTagManagerCallbacks();
    RegisterDelayedCallManagerCallbacks();
    // No header above is named after PlayerSettings; the declaration arrives through one of the
    // other includes. The same holds for FlareLayer, HaloLayer, CGProgram and Texture3D further
    // down, so removing a header that seems unrelated can break this list.
    RegisterPlayerSettingsCallbacks();
    // A class higher up with NamedObject as its Super has already had it registered by now.
    // RegisterClassAfterBase looks only for the base, not for the class itself, so it does not
    // notice such an earlier registration.
    RegisterNamedObjectCallbacks();
    RegisterBuildSettingsCallbacks();
    RegisterRenderManagerCallbacks();
    RegisterSceneCallbacks();
    RegisterRendererCallbacks();
    RegisterCameraCallbacks();
    RegisterSkyboxCallbacks();
    RegisterRenderSettingsCallbacks();
    RegisterLightmapSettingsCallbacks();
    RegisterLightProbesCallbacks();
    RegisterLightProbeGroupCallbacks();
    RegisterTerrainColliderCallbacks();
    RegisterTerrainDataCallbacks();
    RegisterTreeCallbacks();
    RegisterWindZoneCallbacks();
    RegisterLightCallbacks();
    RegisterLODGroupCallbacks();
    RegisterOcclusionPortalCallbacks();
    RegisterOcclusionAreaCallbacks();
    RegisterFlareCallbacks();
    RegisterHaloCallbacks();
    RegisterLensFlareCallbacks();
    RegisterFlareLayerCallbacks();
    RegisterHaloLayerCallbacks();
    RegisterHaloManagerCallbacks();
    RegisterTextAssetCallbacks();
    RegisterShaderCallbacks();
    RegisterCGProgramCallbacks();
    RegisterScriptMapperCallbacks();
    RegisterMaterialCallbacks();
    RegisterTextureCallbacks();
    RegisterTexture2DCallbacks();
    // The recorded size is sizeof(T), taken when the registration function is compiled, so adding
    // fields to a class needs no change here.
    RegisterMeshCallbacks();
    RegisterMeshFilterCallbacks();
    RegisterMeshRendererCallbacks();
    RegisterPipelineCallbacks();
    RegisterSkinnedMeshRendererCallbacks();
    RegisterRenderTextureCallbacks();
    RegisterCubemapCallbacks();
    RegisterTexture3DCallbacks();
    // Its header is the only one included from outside Runtime. The call is unconditional, so each
    // build that compiles this list has to supply the function.
    RegisterWebCamTextureCallbacks();
    RegisterFontCallbacks();
    RegisterTextMeshCallbacks();
    RegisterGUIElementCallbacks();
    RegisterGUILayerCallbacks();
    RegisterGUITextCallbacks();
    RegisterGUITextureCallbacks();
    RegisterLineRendererCallbacks();
    RegisterTrailRendererCallbacks();
    RegisterClothRendererCallbacks();
    RegisterProjectorCallbacks();
    RegisterAssetBundleCallbacks();
    RegisterClothCallbacks();
    RegisterInteractiveClothCallbacks();
    RegisterSkinnedClothCallbacks();
    RegisterParticleSystemCallbacks();
    RegisterParticleSystemRendererCallbacks();
    RegisterParticleEmitterCallbacks();
    RegisterEllipsoidParticleEmitterCallbacks();
    RegisterMeshParticleEmitterCallbacks();
    RegisterParticleAnimatorCallbacks();
    RegisterWorldParticleColliderCallbacks();
    RegisterParticleRendererCallbacks();
    RegisterPreloadDataCallbacks();
    RegisterResourceManagerCallbacks();
    RegisterMonoManagerCallbacks();
    // CastToMonoBehaviour tests for class 114 by number rather than through GetClassIDStatic, so
    // the ID registered for script components and that constant have to stay equal.
    RegisterMonoBehaviourCallbacks();
    RegisterMonoScriptCallbacks();
    RegisterAudioManagerCallbacks();
    RegisterAudioClipCallbacks();
    RegisterAudioBehaviourCallbacks();
    RegisterAudioFilterCallbacks();
    RegisterAudioFilterComponentsCallbacks();
    RegisterAudioListenerCallbacks();
    RegisterAudioSourceCallbacks();
    RegisterAudioReverbZoneCallbacks();
    RegisterSubstanceArchiveCallbacks();
    RegisterProceduralMaterialCallbacks();
    RegisterProceduralTextureCallbacks();
    RegisterNetworkManagerCallbacks();
    RegisterMasterServerInterfaceCallbacks();
    RegisterNetworkViewCallbacks();
    RegisterNavMeshCallbacks();
    RegisterNavMeshSettingsCallbacks();
    RegisterNavMeshLayersCallbacks();
    RegisterOffMeshLinkCallbacks();
    // A new call can go anywhere after the ceiling as long as its class hands over its base's
    // registration function. With a null registerBase a missing base stays missing, and the class
    // is still registered with that base's ID.
    RegisterNavMeshAgentCallbacks();
}
