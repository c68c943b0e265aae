#pragma once

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

// The managed classes and methods the native code needs again and again, looked up once after
// the engine assembly has loaded, in this member order. Every entry is null until then; optional
// ones (physics, network, web and terrain types) may stay null, so their users test them.
struct CommonScriptingClasses
{
    MonoClass* monoBehaviour = nullptr;
    MonoClass* component = nullptr;
    MonoClass* scriptableObject = nullptr;
    MonoClass* vector2 = nullptr;
    MonoClass* vector3 = nullptr;
    MonoClass* vector4 = nullptr;
    MonoClass* rect = nullptr;
    MonoClass* quaternion = nullptr;
    MonoClass* matrix4x4 = nullptr;
    MonoClass* bounds = nullptr;
    MonoClass* resolution = nullptr;
    MonoClass* particle = nullptr;
    MonoClass* color = nullptr;
    MonoClass* color32 = nullptr;
    MonoClass* raycastHit = nullptr;
    MonoClass* animationState = nullptr;
    MonoClass* collider = nullptr;
    MonoClass* camera = nullptr;
    MonoClass* renderTexture = nullptr;
    MonoClass* layerMask = nullptr;
    MonoClass* serializeField = nullptr;
    MonoClass* enumClass = nullptr;
    MonoClass* iEnumerator = nullptr;
    MonoClass* uInt16 = nullptr;
    MonoClass* uInt32 = nullptr;
    MonoClass* int16 = nullptr;
    MonoClass* int32 = nullptr;
    MonoClass* byte = nullptr;
    MonoClass* string = nullptr;
    MonoClass* floatSingle = nullptr;
    MonoClass* floatDouble = nullptr;
    MonoClass* waitForSeconds = nullptr;
    MonoClass* waitForFixedUpdate = nullptr;
    MonoClass* waitForEndOfFrame = nullptr;
    MonoClass* assetBundleCreateRequest = nullptr;
    MonoClass* www = nullptr;
    MonoClass* unused = nullptr;
    MonoClass* mesh = nullptr;
    MonoClass* coroutine = nullptr;
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    MonoClass* controllerColliderHit = nullptr;
    MonoClass* event = nullptr;
    MonoClass* object = nullptr;
    MonoClass* hideInInspector = nullptr;
    MonoClass* serializePrivateVariables = nullptr;
    MonoClass* rpc = nullptr;
    MonoClass* hostData = nullptr;
    MonoClass* bitStream = nullptr;
    MonoClass* networkPlayer = nullptr;
    MonoClass* networkViewID = nullptr;
    MonoClass* networkMessageInfo = nullptr;
    MonoClass* guiStyle = nullptr;
    MonoClass* animationCurve = nullptr;
    MonoClass* keyframe = nullptr;
    MonoClass* boneWeight = nullptr;
    MonoMethod* invokeMember = nullptr;
    MonoMethod* invokeStatic = nullptr;
    MonoMethod* getRequiredComponents = nullptr;
    MonoMethod* checkIsEditorScript = nullptr;
    MonoMethod* extractStackTrace = nullptr;
    MonoMethod* extractStringFromExceptionInternal = nullptr;
    MonoMethod* postprocessStacktrace = nullptr;
    MonoMethod* callLogCallback = nullptr;
    MonoMethod* cullAllTerrains = nullptr;
    MonoMethod* cullAllTerrainsShadowCaster = nullptr;
    MonoClass* detailPrototype = nullptr;
    MonoClass* treePrototype = nullptr;
    MonoClass* treeInstance = nullptr;
    MonoClass* splatPrototype = nullptr;
    MonoClass* animationEvent = nullptr;
    MonoClass* assetBundleRequest = nullptr;
    MonoClass* asyncOperation = nullptr;
    MonoClass* cacheIndex = nullptr;
    MonoClass* cachedFile = nullptr;
    MonoClass* idList = nullptr;
    MonoClass* guiEvent = nullptr;
    MonoClass* imageEffectOpaque = nullptr;
    MonoClass* imageEffectTransformsToLDR = nullptr;
    MonoMethod* setBeginGUIArguments = nullptr;
    MonoMethod* beginGUI = nullptr;
    MonoMethod* endGUI = nullptr;
    MonoMethod* beginTabControlSearch = nullptr;
    MonoMethod* endTabControlSearch = nullptr;
    MonoMethod* internalGetKeyboardControl = nullptr;
    MonoMethod* internalSetKeyboardControl = nullptr;
    MonoMethod* beginWindows = nullptr;
    MonoMethod* endWindows = nullptr;
    MonoMethod* clearCachedLayouts = nullptr;
    MonoClass* floatSingleArray = nullptr;
    MonoClass* gameCenterPlatform = nullptr;
    MonoClass* gcScoreData = nullptr;
    MonoClass* gcAchievementData = nullptr;
    MonoClass* gcAchievementDescriptionData = nullptr;
    MonoClass* gcUserProfileData = nullptr;
};

constexpr int kCommonScriptingClassCount = 95;
static_assert(sizeof(CommonScriptingClasses) == kCommonScriptingClassCount * sizeof(void*),
              "one pointer per record entry");

class MonoManager;

// Every entry null.
void ClearCommonScriptingClasses(CommonScriptingClasses& record);
// Looks every entry up in record order through the manager's images; missing entries that are
// not optional are logged.
void FillCommonScriptingClasses(CommonScriptingClasses& record, MonoManager& manager);

// The record of the scripting manager; null while no scripting manager exists.
CommonScriptingClasses* GetCommonScriptingClassesPtr();
// The scripting manager registers its record here (null when it goes away).
void SetCommonScriptingClassesPtr(CommonScriptingClasses* record);

// The record's entry when a scripting manager has filled it, else the class of that name in the
// engine namespace of any loaded assembly (hosts without a manager, such as benchmarks).
MonoClass* GetCommonScriptingClass(MonoClass* CommonScriptingClasses::*member, const char* name);
