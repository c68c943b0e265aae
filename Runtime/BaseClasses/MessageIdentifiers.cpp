/*
 * Defines the engine's built-in messages as global records whose constructors put them on the
 * registration list before start-up code numbers them. Each record fixes the message's name, who
 * may receive it and what kind of argument it carries. The parameter class ID must agree with what
 * native callbacks declare, or MessageHandler::Initialize logs an error and leaves the message
 * unsupported for that class. IDs follow the byte order of the names, not the order here: among
 * these records ForceRecreateCollider comes first, then OnApplicationFocus.
 */
#include "Runtime/BaseClasses/MessageIdentifiers.h"

#include "Runtime/BaseClasses/MessageData.h"

namespace
{
// Without the script bit a fallback handler doesn't count, so a class supports such a message only
// through a native callback, its own or inherited.
constexpr int kNative = MessageIdentifier::kNoOptions;
constexpr int kScripts = MessageIdentifier::kSendToScripts;
// Combines two bits, 1 | 4 = 5, so HasOption finds each of them separately.
constexpr int kScriptsWhenEnabled = MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled;
constexpr int kNotification = MessageIdentifier::kUseNotificationManager;
} // namespace

// Parameter class IDs: 56 Collider, 1 GameObject, 2 Component.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kScripts, 56);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kScripts, 56);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kScripts, 56);
// Collision data is no engine object, so a pseudo class ID stands in the place where the trigger
// messages name a class.
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kScripts, kMessageDataCollision);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kScripts, kMessageDataCollision);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kScripts, kMessageDataCollision);
MessageIdentifier kOnJointBreak("OnJointBreak", kScripts, kMessageDataFloat);
MessageIdentifier kOnTransformChanged("OnTransformChanged", kNative, kMessageDataInt);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kScripts, 1);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", kNative, 0);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", kNative, 0);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kNative, 0);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", kNative, 0);
MessageIdentifier kOnLayersChanged("OnLayersChanged", kNative, 0);
// The message handler leaves this record out when numbering, so RegisterMessageCallback refuses it
// as long as its ID is -1.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", kNotification, 0);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", kNative, 2);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kScripts, 0);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kScripts, 0);
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kScriptsWhenEnabled, 0);
MessageIdentifier kOnPreCull("OnPreCull", kScriptsWhenEnabled, 0);
MessageIdentifier kOnPostRender("OnPostRender", kScriptsWhenEnabled, 0);
MessageIdentifier kOnPreRender("OnPreRender", kScriptsWhenEnabled, 0);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kScripts, kMessageDataManagedObject);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kNative, 0);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", kScripts, kMessageDataInt);
// The value travels as an integer, and the last argument names the managed type under which
// scripts receive it.
MessageIdentifier kOnServerInitialized("OnServerInitialized", kScripts, kMessageDataInt, "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kScripts, kMessageDataInt, "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kScripts, 0);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kScripts, kMessageDataInt, "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer",
                                            kScripts, kMessageDataInt, "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kScripts, kMessageDataInt, "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer",
                                                   kScripts, kMessageDataInt, "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer",
                                                  kScripts, kMessageDataInt, "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kScripts, kMessageDataInt, "MasterServerEvent");
// No managed type is named here, so scriptParameterName stays null although the parameter is an
// integer.
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kScripts, kMessageDataInt);
MessageIdentifier kOnApplicationPause("OnApplicationPause", kScripts, kMessageDataBool);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kScripts, kMessageDataBool);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kScripts, 0);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kScripts, kMessageDataInt, "TerrainChangedFlags");
// Sorts before ShiftLightmapIndex, because "Se" precedes "Sh", and so gets the lower ID despite
// being defined last.
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", kScripts, kMessageDataInt);
