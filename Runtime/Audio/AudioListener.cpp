/*
 * Feeds the transform of the listener's game object to the kit as a position, a velocity and two
 * direction vectors, and attaches the filters on that object to the master group. Becoming active
 * links the listener into the manager's list, and the manager then drives it from its own update.
 * Velocity comes from the position remembered at the previous update. The filters are attached
 * again whenever a component is added or the kit restarts, and are released before the kit closes.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_LastPosition(0.0f, 0.0f, 0.0f),
      m_Node(this)
{
}

AudioListener::~AudioListener()
{
    // The manager may already be gone at shutdown, so the node is also unlinked directly below.
    // Left linked, it would leave the list pointing at a destroyed listener.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(this);
    m_Node.RemoveFromList();
}

template <class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

void AudioListener::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
}

void AudioListener::DoUpdate()
{
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    // Distance since the last update times the inverse frame time: 0.5 units in 0.02 s gives 0.5 *
    // 50 = 25 units per second. Without a time manager the velocity is zero.
    const Vector3f velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    const Vector3f up = NormalizeVector3OrFallback(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = NormalizeVector3OrFallback(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->UpdateListener(position, velocity, up, forward);
    m_LastPosition = position;
}

void AudioListener::AddToUpdateLists()
{
    Tovak::GameObject* gameObject = GetGameObject();
    // Starting from the current position keeps the first update from reading the distance to an
    // old or zero position as a huge velocity.
    if (Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr)
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(this);
    ApplyFilters();
}

void AudioListener::RemoveFromUpdateLists()
{
    // The filters stay on the master group; their own components bypass them when disabled.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(this);
}

void AudioListener::ApplyFilters()
{
    Tovak::GameObject* gameObject = GetGameObject();
    AudioManager* manager = GetAudioManagerPtr();
    if (gameObject == nullptr || manager == nullptr)
        return;
    audiokit::ChannelGroup* master = manager->GetMasterGroup();
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        audiokit::DSP dsp = GetComponentFilterDSP(gameObject->GetComponentPtrAtIndex(i), true);
        if (dsp == audiokit::DSP{})
            continue;
        // Detaching before adding lets this run repeatedly without putting a unit on the group
        // twice. A failed removal is logged, and the unit is still added below.
        const audiokit::Result result = dsp.remove();
        if (result != audiokit::kResultOk)
            LogMessageString(AudioKitErrorText(result), 0, "Runtime/Audio/AudioListener", 0, kLogModeError);
        if (master != nullptr)
            master->addDSP(dsp, nullptr);
    }
}

// Called while the kit is being closed, before the groups go. Components that are not AudioFilter
// are skipped by the cast.
void AudioListener::ReleaseFilters()
{
    Tovak::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (auto* filter = dynamic_cast<AudioFilter*>(gameObject->GetComponentPtrAtIndex(i)))
            filter->ReleaseDSP();
}

namespace
{
void OnDidAddComponentMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void InitializeAudioListenerClass()
{
    // A filter added after the listener became active reaches the master group through this
    // message.
    RegisterMessageCallback(AudioListener::GetClassIDStatic(), kOnDidAddComponent, &OnDidAddComponentMessage);
}
} // namespace

void RegisterAudioListenerClass()
{
    RegisterClassAfterBase<AudioListener>(&RegisterAudioBehaviourClass, false);
}

void RegisterAudioListenerCallbacks()
{
    RegisterClassCallbacks(AudioListener::GetClassIDStatic(), &RegisterAudioListenerClass, &InitializeAudioListenerClass,
                           nullptr);
}
