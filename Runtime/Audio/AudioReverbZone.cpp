/*
 * Gives a place in the scene its own reverb by driving one audio kit reverb with the zone's
 * position, distances and sound properties. The properties come from a row of the shared preset
 * table or, when the preset number lies outside it, from the zone's own fields. Enabling creates
 * or reactivates the kit reverb, sends it the full state and adds the zone to the audio manager,
 * whose updates then keep position and distances current. Disabling silences the reverb but keeps
 * it, and destruction releases it. Setters store, clamp all fields and push to the kit, except the
 * preset setter, which changes just the zone.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
const char* const kAudioReverbZoneFile = "Runtime/Audio/AudioReverbZone";
} // namespace

AudioReverbZone::AudioReverbZone(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_MinDistance(10.0f), m_MaxDistance(15.0f), m_ReverbPreset(1), m_Room(0), m_RoomHF(0),
      m_DecayTime(1.0f), m_DecayHFRatio(0.5f), m_Reflections(0), m_ReflectionsDelay(0.0f), m_Reverb(0),
      m_ReverbDelay(0.0f), m_HFReference(5000.0f), m_RoomRolloffFactor(0.0f), m_Diffusion(100.0f),
      m_Density(100.0f), m_LFReference(250.0f), m_RoomLF(0), m_Node(this)
{
    // Preset 1 is a table row, so its values replace most of the initialisers above; the two
    // distances keep theirs.
    ApplyPresetToFields();
}

AudioReverbZone::~AudioReverbZone()
{
    ReleaseReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(this);
    // Also unlinks the zone when there is no manager to do it, so that no list is left pointing at
    // a destroyed zone.
    m_Node.RemoveFromList();
}

// The strings are the names the values are serialized under, so changing one cuts its field off
// from data already stored. The reverb fields are transferred under a table preset too, although
// AfterLoad then overwrites them from the row.
template <class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

audiokit::ReverbProperties AudioReverbZone::GetReverbProperties(int preset) const
{
    if (preset >= 0 && preset < kReverbPresetCount)
        return kReverbPresets[preset];
    // The user preset; a negative one is outside the table and treated the same.
    audiokit::ReverbProperties properties = kReverbPresets[0];
    // Members without a field here keep row 0's value, among them the environment, which is -1 in
    // that row.
    properties.room = m_Room;
    properties.roomHF = m_RoomHF;
    properties.roomLF = m_RoomLF;
    properties.decayTime = m_DecayTime;
    properties.decayHFRatio = m_DecayHFRatio;
    properties.reflections = m_Reflections;
    properties.reflectionsDelay = m_ReflectionsDelay;
    properties.reverb = m_Reverb;
    properties.reverbDelay = m_ReverbDelay;
    properties.hfReference = m_HFReference;
    properties.lfReference = m_LFReference;
    properties.diffusion = m_Diffusion;
    properties.density = m_Density;
    return properties;
}

// Makes the fields mirror the current preset. With the user preset they are copied onto
// themselves, so going from preset 5 to 27 starts the user preset from the values of row 5. The
// roll-off factor has no source in the properties and goes back to 0 in either case.
void AudioReverbZone::ApplyPresetToFields()
{
    const audiokit::ReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_Room = properties.room;
    m_RoomHF = properties.roomHF;
    m_RoomLF = properties.roomLF;
    m_DecayTime = properties.decayTime;
    m_DecayHFRatio = properties.decayHFRatio;
    m_Reflections = properties.reflections;
    m_ReflectionsDelay = properties.reflectionsDelay;
    m_Reverb = properties.reverb;
    m_ReverbDelay = properties.reverbDelay;
    m_HFReference = properties.hfReference;
    m_LFReference = properties.lfReference;
    m_Diffusion = properties.diffusion;
    m_Density = properties.density;
    m_RoomRolloffFactor = 0.0f;
}

// Falls back to a default vector when the zone has no game object or the object has no transform.
audiokit::Vector AudioReverbZone::GetWorldPosition()
{
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return {};
    const Vector3f position = transform->GetPosition();
    return audiokit::Vector{position.x, position.y, position.z};
}

// Sends the whole state, position and distances first, then the properties. Does nothing before
// the reverb exists, so setters and loading may run earlier; CreateReverb calls it again once
// there is one.
void AudioReverbZone::ApplyToReverb()
{
    if (!HasKitReverb())
        return;
    const audiokit::Vector position = GetWorldPosition();
    m_KitReverb.set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    const audiokit::ReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_KitReverb.setProperties(&properties);
}

void AudioReverbZone::ClampProperties()
{
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Needs the minimum already clamped, as it is the lower bound here. With 10 and 15 set, a new
    // minimum of 20 lifts the maximum to 20, while a new maximum of 5 ends up as 10.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = std::clamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = std::clamp(m_HFReference, 1000.0f, 20000.0f);
    m_RoomRolloffFactor = std::clamp(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 1000.0f);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
}

void AudioReverbZone::CheckConsistency()
{
    Component::CheckConsistency();
    ClampProperties();
}

void AudioReverbZone::ResetDefaults()
{
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    ApplyPresetToFields();
}

void AudioReverbZone::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // Under a table preset the row wins over the loaded reverb values, so the fields show what the
    // kit is given.
    ApplyPresetToFields();
    ApplyToReverb();
}

// Reuses a reverb kept from an earlier enable and creates one only if there is none. A zone
// enabled while the kit has no system stays without one until it is enabled again.
void AudioReverbZone::CreateReverb()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!HasKitReverb() && manager != nullptr && manager->GetAudioKitSystem() != nullptr)
    {
        const audiokit::Result result = manager->GetAudioKitSystem()->createReverb(&m_KitReverb);
        if (result != audiokit::kResultOk)
        {
            // Clears whatever the failed call left in the handle, so that the next enable tries
            // again.
            m_KitReverb = {};
            LogMessageString(AudioKitErrorText(result), 0, kAudioReverbZoneFile, 0, kLogModeError);
        }
    }
    // Without a reverb these fail on the null handle, unexamined.
    m_KitReverb.setActive(true);
    // Catches up on movement and property changes made while the zone was disabled or had no
    // reverb.
    ApplyToReverb();
}

void AudioReverbZone::ReleaseReverb()
{
    if (!HasKitReverb())
        return;
    m_KitReverb.release();
    // The handle is dead after the release; clearing it makes a second call harmless and lets
    // CreateReverb start afresh.
    m_KitReverb = {};
}

void AudioReverbZone::AddToUpdateLists()
{
    // Comes before the zone is listed, so that the manager's updates find the reverb already set
    // up.
    CreateReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(this);
}

void AudioReverbZone::RemoveFromUpdateLists()
{
    // The reverb stays with the zone, inactive, for when it is enabled again.
    if (HasKitReverb())
        m_KitReverb.setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(this);
}

// Follows the transform frame by frame. The reverb properties are not sent here; they go out
// through ApplyToReverb.
void AudioReverbZone::Update()
{
    const audiokit::Vector position = GetWorldPosition();
    m_KitReverb.set3DAttributes(&position, m_MinDistance, m_MaxDistance);
}

// Shared path of the setters below. The field is passed by reference and written before the clamp,
// so an out-of-range value is corrected in place and the kit gets the corrected one.
template <class T>
void AudioReverbZone::SetProperty(T& field, T value)
{
    field = value;
    ClampProperties();
    ApplyToReverb();
}

void AudioReverbZone::SetMinDistance(float value) { SetProperty(m_MinDistance, value); }
void AudioReverbZone::SetMaxDistance(float value) { SetProperty(m_MaxDistance, value); }
// A reverb field affects what the kit receives only under the user preset. With preset 1, setting
// the room to -500 changes m_Room, but the push sends row 1 again.
void AudioReverbZone::SetRoom(int value) { SetProperty(m_Room, value); }
void AudioReverbZone::SetRoomHF(int value) { SetProperty(m_RoomHF, value); }
void AudioReverbZone::SetRoomLF(int value) { SetProperty(m_RoomLF, value); }
void AudioReverbZone::SetDecayTime(float value) { SetProperty(m_DecayTime, value); }
void AudioReverbZone::SetDecayHFRatio(float value) { SetProperty(m_DecayHFRatio, value); }
void AudioReverbZone::SetReflections(int value) { SetProperty(m_Reflections, value); }
void AudioReverbZone::SetReflectionsDelay(float value) { SetProperty(m_ReflectionsDelay, value); }
void AudioReverbZone::SetReverb(int value) { SetProperty(m_Reverb, value); }
void AudioReverbZone::SetReverbDelay(float value) { SetProperty(m_ReverbDelay, value); }
void AudioReverbZone::SetHFReference(float value) { SetProperty(m_HFReference, value); }
void AudioReverbZone::SetRoomRolloffFactor(float value) { SetProperty(m_RoomRolloffFactor, value); }
void AudioReverbZone::SetDiffusion(float value) { SetProperty(m_Diffusion, value); }
void AudioReverbZone::SetDensity(float value) { SetProperty(m_Density, value); }
void AudioReverbZone::SetLFReference(float value) { SetProperty(m_LFReference, value); }

void AudioReverbZone::SetReverbPreset(int preset)
{
    // Setting the same preset again keeps edited fields: after the room was set to -500 under
    // preset 1, choosing 1 does not reload the row.
    if (preset == m_ReverbPreset)
        return;
    // The kit reverb gets the new preset at the next push.
    m_ReverbPreset = preset;
    ApplyPresetToFields();
}

void RegisterAudioReverbZoneClass()
{
    RegisterClassAfterBase<AudioReverbZone>(&RegisterBehaviourClass, false);
}

void RegisterAudioReverbZoneCallbacks()
{
    RegisterClassCallbacks(AudioReverbZone::GetClassIDStatic(), &RegisterAudioReverbZoneClass, nullptr, nullptr);
}
