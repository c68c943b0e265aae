#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LinkedList.h"

// Where the player hears from: gives the kit's listener the transform's position, velocity and
// orientation, and puts the filters of its game object on the master group.
class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;

    void AfterLoad(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    void DoUpdate();
    void ApplyFilters();
    void ReleaseFilters();

    const Vector3f& GetPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    LinkedListElement<AudioListener>& GetNode() { return m_Node; }

private:
    // Resolves `kAuto` once and tells whether this step is the listener's.
    bool IsUpdateStep(int mode);

    Vector3f m_LastPosition;
    int m_VelocityUpdateMode;
    LinkedListElement<AudioListener> m_Node;
};

void RegisterAudioListenerClass();
void RegisterAudioListenerCallbacks();
