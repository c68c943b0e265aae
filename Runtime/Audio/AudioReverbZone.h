#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

// A spherical region with its own kit reverb: full effect inside the min distance, none beyond
// the max distance. The properties come from a preset row, or from the fields for the user preset.
class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour, 167)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kUserPreset = 27;

    AudioReverbZone(MemoryLabel label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Update() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // 0..26 a table row; 27 and above (and below 0) row 0 carrying the fields.
    audiokit::ReverbProperties GetReverbProperties(int preset) const;
    void ApplyPresetToFields();
    void ApplyToReverb();
    void ClampProperties();
    void CreateReverb();
    void ReleaseReverb();
    bool HasKitReverb() const { return !(m_KitReverb == audiokit::Reverb{}); }
    audiokit::Reverb GetKitReverb() const { return m_KitReverb; }

    // Setters store, clamp and push; the preset only rewrites the fields.
    void SetMinDistance(float value);
    void SetMaxDistance(float value);
    void SetReverbPreset(int preset);
    void SetRoom(int value);
    void SetRoomHF(int value);
    void SetRoomLF(int value);
    void SetDecayTime(float value);
    void SetDecayHFRatio(float value);
    void SetReflections(int value);
    void SetReflectionsDelay(float value);
    void SetReverb(int value);
    void SetReverbDelay(float value);
    void SetHFReference(float value);
    void SetRoomRolloffFactor(float value);
    void SetDiffusion(float value);
    void SetDensity(float value);
    void SetLFReference(float value);

    LinkedListElement<AudioReverbZone>& GetNode() { return m_Node; }

    // Serialized fields.
    float m_MinDistance;
    float m_MaxDistance;
    int m_ReverbPreset;
    int m_Room;
    int m_RoomHF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;
    float m_LFReference;
    int m_RoomLF;

private:
    template <class T>
    void SetProperty(T& field, T value);
    audiokit::Vector GetWorldPosition();

    audiokit::Reverb m_KitReverb;
    LinkedListElement<AudioReverbZone> m_Node;
};

void RegisterAudioReverbZoneClass();
void RegisterAudioReverbZoneCallbacks();
