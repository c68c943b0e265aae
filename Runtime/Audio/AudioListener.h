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
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    void DoUpdate() override;
    void ApplyFilters();
    void ReleaseFilters();

    const Vector3f& GetPosition() const { return m_LastPosition; }

    LinkedListElement<AudioListener>& GetNode() { return m_Node; }

private:
    Vector3f m_LastPosition;
    LinkedListElement<AudioListener> m_Node;
};

void RegisterAudioListenerClass();
void RegisterAudioListenerCallbacks();
