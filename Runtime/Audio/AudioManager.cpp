/*
 * Owns the kit system and everything tied to its lifetime: start, close, restart, master volume,
 * pausing, sound creation and microphone recording. AfterLoad starts the kit from the serialized
 * settings, and a changed speaker mode closes and restarts it, after which clips, filters,
 * sources, listeners and reverb zones rebuild their kit objects. Sources, listeners and zones link
 * themselves into intrusive lists that Update walks each frame before handing the frame to the
 * kit. A source moves between the active, paused and scheduled lists, and delayed starts are
 * computed against the kit's DSP clock. Most kit failures are stored as the last error or logged,
 * and the caller gets a null handle or false.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioClipCallbacks.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/ScriptFilterThread.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
const char* const kAudioManagerSourceFile = "Runtime/Audio/AudioManager";
const char* const kAudioCallbacksSourceFile = "Runtime/Audio/AudioManager.Callbacks";

constexpr int kManagerSettingMetaFlag = 0x800;
// This mode is exempt from being lowered to the driver's own mode in InitAudioDevice.
constexpr int kMatrixSurroundSpeakerMode = 7;
constexpr int kMaxKitChannels = 100;
constexpr unsigned kStreamBufferBytes = 64000;
// Used only when m_DSPBufferSize is nonzero; otherwise the kit keeps its own buffer length and
// count.
constexpr int kDSPBufferCount = 4;
constexpr int kMicrophoneAuthorization = 2;
constexpr int kAudioCategoryAmbient = 1;
constexpr int kAudioCategorySoloAmbient = 2;
// Record sounds: user-opened, software, 2D.
constexpr unsigned kRecordSoundMode = audiokit::kModeOpenUser | audiokit::kModeSoftware | audiokit::kMode2D;

void LogError(const std::string& text, const char* file = kAudioManagerSourceFile)
{
    LogMessageString(text, 0, file, 0, kLogModeError);
}

// Sample format and bytes per sample of the record driver's best output format.
void GetRecordFormatFromCaps(int caps, int* format, int* bytes)
{
    // The first match wins, so a driver that offers both 16-bit and float output records 16-bit
    // samples of 2 bytes. A driver with none of these flags gets the same 16-bit choice. The byte
    // count must match the format, because CreateRecordSound sizes its buffer from it.
    if (caps & audiokit::kCapsOutput16Bit)
        *format = audiokit::kFormatPcm16, *bytes = 2;
    else if (caps & audiokit::kCapsOutput8Bit)
        *format = audiokit::kFormatPcm8, *bytes = 1;
    else if (caps & audiokit::kCapsOutput24Bit)
        *format = audiokit::kFormatPcm24, *bytes = 3;
    else if (caps & audiokit::kCapsOutput32Bit)
        *format = audiokit::kFormatPcm32, *bytes = 4;
    else if (caps & audiokit::kCapsOutputFloat)
        *format = audiokit::kFormatPcmFloat, *bytes = 4;
    else
        *format = audiokit::kFormatPcm16, *bytes = 2;
}

template <class T, class Visit>
void ForEachObject(Visit visit)
{
    // The pointers are collected before the first visit, so a visit may change the manager's lists
    // freely. It must not destroy other objects of the type, since their pointers are already in
    // this vector.
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(T::GetClassIDStatic(), &objects, false);
    for (Object* object : objects)
        visit(*static_cast<T*>(object));
}

} // namespace

// No kit exists after construction; AfterLoad starts it once the settings have been read.
AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_Volume(1.0f),
      m_RolloffScale(1.0f),
      m_SpeedOfSound(347.0f),
      m_DopplerFactor(1.0f),
      m_DefaultSpeakerMode(audiokit::kSpeakerModeStereo),
      m_DSPBufferSize(0),
      m_CurrentVolume(1.0f),
      m_IsPaused(false),
      m_System(nullptr),
      m_HasMasterGroup(false),
      m_HasOwnGroup(false),
      m_StartedSpeakerMode(audiokit::kSpeakerModeStereo),
      m_DriverCaps(0),
      m_DriverSpeakerMode(audiokit::kSpeakerModeStereo),
      m_LastErrorCode(audiokit::kResultOk),
      m_ScriptFilterThread(std::make_unique<ScriptFilterThread>())
{
}

AudioManager::~AudioManager()
{
    // Closing comes first because it releases the objects that belong to the system. CloseAudioKit
    // leaves the system object itself alive for a restart, so the final release happens here.
    CloseAudioKit();
    if (m_System != nullptr)
        m_System->release();
    m_System = nullptr;
}

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kManagerSettingMetaFlag);
    // The strings are the keys of the stored settings, and some contain spaces. Changing one would
    // stop existing data from matching its field.
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.TransferSInt32(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

void AudioManager::SetLastError(audiokit::Result result)
{
    // Text and code are written under one lock so they describe the same error. The two getters
    // lock separately, so an error stored between their calls gives a text and a code that do not
    // belong together.
    MutexLock lock(m_ErrorMutex);
    m_LastErrorText = AudioKitErrorText(result);
    m_LastErrorCode = result;
}

std::string AudioManager::GetLastErrorText()
{
    MutexLock lock(m_ErrorMutex);
    return m_LastErrorText;
}

audiokit::Result AudioManager::GetLastErrorCode()
{
    MutexLock lock(m_ErrorMutex);
    return m_LastErrorCode;
}

bool AudioManager::FailStep(const char* message, audiokit::Result result)
{
    // Returns false in every case so that a startup step can record, log and leave in one
    // statement.
    SetLastError(result);
    LogError(std::string(message) + AudioKitErrorText(result));
    return false;
}

bool AudioManager::StartAudioKit()
{
    audiokit::Result result;
    // After a restart the system object is still there, closed but not released, and is used
    // again. It is created only the first time or after an earlier creation failed.
    if (m_System == nullptr)
    {
        result = audiokit::System_Create(&m_System);
        if (result != audiokit::kResultOk)
        {
            m_System = nullptr;
            return FailStep("FMOD failed to initialize ... ", result);
        }
    }
    if (!InitAudioDevice())
        return false;
    result = m_System->setStreamBufferSize(kStreamBufferBytes, audiokit::kTimeUnitPcmBytes);
    if (result != audiokit::kResultOk)
        return FailStep("FMOD failed to initialize ... ", result);
    result = m_System->setCallback(&AudioManager::SystemCallback);
    if (result != audiokit::kResultOk)
        return FailStep("FMOD failed to setup system callbacks ... ", result);
    result = m_System->set3DRolloffCallback(&AudioSourceRolloffCallback);
    if (result != audiokit::kResultOk)
        return FailStep("FMOD failed to setup channel callbacks ... ", result);
    result = m_System->getMasterChannelGroup(&m_MasterGroup);
    if (result != audiokit::kResultOk)
        return FailStep("FMOD failed to setup channel groups ... ", result);
    // The two flags record how far startup got, so CloseAudioKit releases just the groups that
    // were obtained.
    m_HasMasterGroup = true;
    result = m_System->createChannelGroup(nullptr, &m_OwnGroup);
    if (result != audiokit::kResultOk)
        return FailStep("FMOD failed to setup channel groups ... ", result);
    m_HasOwnGroup = true;
    m_OwnGroup.setVolume(1.0f);
    // The requested mode is recorded, not the one InitAudioDevice may have lowered it to.
    // AfterLoad and SetSpeakerMode compare this with m_DefaultSpeakerMode, and a lowered value
    // would differ each time and restart the kit again and again.
    m_StartedSpeakerMode = m_DefaultSpeakerMode;

    unsigned dspLength = 0;
    m_System->getDSPBufferSize(&dspLength, nullptr);
    int outputChannels = 0;
    int maxInputChannels = 0;
    m_System->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    // The script buffer is sized for one DSP block at the larger channel count: a block of 1024
    // samples with 2 output and 6 input channels needs 1024 * 6 = 6144 values. This has to follow
    // init, when the block length and format are settled.
    m_ScriptBuffers = ScriptSampleBuffers::Create(ScriptSampleBuffers::kClipArrayLength,
                                                  static_cast<int>(dspLength) * std::max(outputChannels, maxInputChannels));
    m_ScriptFilterThread->SetKit(m_System);
    return true;
}

bool AudioManager::InitAudioDevice()
{
    int drivers = 0;
    audiokit::Result result = m_System->getNumDrivers(&drivers);
    if (result != audiokit::kResultOk)
        return FailStep("FMOD failed to getting number of drivers fails ... ", result);
    // With no output device the kit runs on its silent output, so startup carries on and the rest
    // of the game code still has a working system.
    if (drivers == 0)
    {
        result = m_System->setOutput(audiokit::kOutputTypeNoSound);
        if (result != audiokit::kResultOk)
            return FailStep("FMOD failed to initialize nosound device... ", result);
    }
    int driver = 0;
    m_System->getDriver(&driver);
    result = m_System->getDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &m_DriverSpeakerMode);
    if (result != audiokit::kResultOk)
        return FailStep("FMOD failed to get driver capabilities ... ", result);

    int mode = m_DefaultSpeakerMode;
    // The driver's mode acts as an upper limit: a requested 5 on a driver reporting 3 becomes 3,
    // while a requested 2 stays 2. The matrix surround mode is passed on unchanged.
    if (m_DriverSpeakerMode < mode && m_DefaultSpeakerMode != kMatrixSurroundSpeakerMode)
        mode = m_DriverSpeakerMode;
    m_StartedSpeakerMode = mode;
    result = m_System->setSpeakerMode(mode);
    // A refused speaker mode is only a warning, unlike the other steps here: the kit can still be
    // initialized without it.
    if (result != audiokit::kResultOk)
    {
        SetLastError(result);
        LogMessageString(std::string("FMOD failed to set speaker mode ... ") + AudioKitErrorText(result), 0,
                         kAudioManagerSourceFile, 0, kLogModeWarning);
    }

    audiokit::DriverOptions options{};
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Overriding the device's music selects the solo category and turns mixing off; otherwise the
    // game's sound plays along with it. Missing player settings count as no override.
    const bool overrideIPodMusic = settings != nullptr && settings->GetOverrideIPodMusic();
    options.category = overrideIPodMusic ? kAudioCategorySoloAmbient : kAudioCategoryAmbient;
    options.forceSpeakerOutput = 0;
    options.mixWithOthers = overrideIPodMusic ? 0 : 1;

    // Zero means that no size was chosen. The buffer size, like the speaker mode, has to be set
    // before init.
    if (m_DSPBufferSize != 0)
    {
        result = m_System->setDSPBufferSize(static_cast<unsigned>(m_DSPBufferSize), kDSPBufferCount);
        if (result != audiokit::kResultOk)
            return FailStep("FMOD failed to set DSP Buffer size ... ", result);
    }
    result = m_System->init(kMaxKitChannels, 0, &options);
    if (result != audiokit::kResultOk)
        return FailStep("FMOD failed to initialize ... ", result);
    return true;
}

void AudioManager::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if (m_System == nullptr)
    {
        StartAudioKit();
        m_IsPaused = false;
        if (m_System == nullptr)
            return;
    }
    // A kit started just above already matches. This catches settings loaded again with another
    // speaker mode while the kit is running.
    if (m_StartedSpeakerMode != m_DefaultSpeakerMode)
    {
        RestartAudioKit();
        if (m_System == nullptr)
            return;
    }
    m_CurrentVolume = m_Volume;
    audiokit::ChannelGroup master;
    if (m_System->getMasterChannelGroup(&master) == audiokit::kResultOk)
        master.setVolume(m_CurrentVolume);
    // The atomic copy can be read from another thread without a lock. Relaxed order is enough
    // because no other data is published along with the number.
    m_RolloffScaleAtomic.store(m_RolloffScale, std::memory_order_relaxed);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::CloseAudioKit()
{
    if (m_System != nullptr)
    {
        // Users go before what they use: sources, filters and zones let go first, then the groups,
        // then the sounds of the clips, and the system closes last. Releasing the sounds earlier
        // would take them from sources that still had them in use.
        ForEachObject<AudioSource>([](AudioSource& source) { source.Cleanup(); });
        ForEachObject<AudioListener>([](AudioListener& listener) { listener.ReleaseFilters(); });
        ForEachObject<AudioReverbZone>([](AudioReverbZone& zone) { zone.ReleaseReverb(); });
        if (m_HasOwnGroup)
            m_OwnGroup.release();
        if (m_HasMasterGroup)
            m_MasterGroup.release();
        // Cleared handles and flags make a second close harmless to the groups; the destructor may
        // call this after an earlier close.
        m_OwnGroup = {};
        m_MasterGroup = {};
        m_HasOwnGroup = false;
        m_HasMasterGroup = false;
        ForEachObject<AudioClip>([](AudioClip& clip) { clip.ReleaseSounds(); });
        // Its mixer thread stops with the kit: detached first.
        m_ScriptFilterThread->SetKit(nullptr);
        m_System->close();
    }
    // Outside the check, so the buffers are dropped even when no system was ever created.
    m_ScriptBuffers.reset();
}

void AudioManager::RestartAudioKit()
{
    CloseAudioKit();
    StartAudioKit();
    // Closing released the sounds, so the clips get theirs back before the sources are set up
    // again. Custom filter units are also created ahead of the sources, and listeners and zones
    // follow once the new master group exists.
    ForEachObject<AudioClip>([](AudioClip& clip) { clip.ReloadFromDiskIfEmpty(); });
    ForEachObject<MonoBehaviour>([](MonoBehaviour& behaviour) {
        if (!behaviour.HasAudioFilterMethod())
            return;
        audiokit::DSP dsp = behaviour.GetOrCreateAudioCustomFilterDSP();
        // The unit is new and knows nothing of the component's state, so bypass is set again: a
        // disabled behaviour must not filter.
        dsp.setBypass(!behaviour.GetEnabled());
    });
    ForEachObject<AudioSource>([](AudioSource& source) { source.AfterLoad(0); });
    for (AudioListener* listener : m_Listeners)
        listener->ApplyFilters();
    for (AudioReverbZone* zone : m_ReverbZones)
        zone->CreateReverb();
}

void AudioManager::SetSpeakerMode(int mode)
{
    // The setting is stored first because RestartAudioKit reads it from the member. Choosing the
    // mode already in use costs nothing.
    m_DefaultSpeakerMode = mode;
    if (m_DefaultSpeakerMode != m_StartedSpeakerMode)
        RestartAudioKit();
}

void AudioManager::SetPause(bool pause)
{
    m_IsPaused = pause;
    if (pause)
    {
        for (auto it = m_Sources.begin(); it != m_Sources.end();)
        {
            // The next node first: a paused source moves to the paused list.
            AudioSource* source = *it;
            ++it;
            // Just the playing sources move to the paused list, so resuming does not start one
            // that was silent. One-shots are paused for each source in the list, whether or not
            // its main sound plays.
            if (source->IsPlaying())
            {
                source->Pause();
                m_PausedSources.PushBack(source->GetNode());
            }
            source->PauseOneShots();
        }
        return;
    }
    for (auto it = m_PausedSources.begin(); it != m_PausedSources.end();)
    {
        AudioSource* source = *it;
        // The iterator moves on before Play, because playing may link the source into another list
        // and the old node would then lead the walk astray.
        ++it;
        source->Play(0);
    }
    // This second walk comes after the sources have been played again, so those that Play put back
    // in the active list are reached as well.
    for (auto it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource* source = *it;
        ++it;
        source->UnpauseOneShots();
    }
}

void AudioManager::AddSource(AudioSource* source)
{
    m_Sources.PushBack(source->GetNode());
}

void AudioManager::RemoveSource(AudioSource* source)
{
    // A source has two nodes, one for the scheduled list and one shared by the active and paused
    // lists. Both are unlinked, so the caller need not know where the source is.
    source->GetScheduledNode().RemoveFromList();
    source->GetNode().RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSource* source, uint64_t delay)
{
    // Leaving the active list first keeps Update from touching the source until
    // ProcessScheduledSources has started its channel.
    source->GetNode().RemoveFromList();
    source->SetScheduledDelay(delay);
    m_ScheduledSources.PushBack(source->GetScheduledNode());
}

void AudioManager::ProcessScheduledSources()
{
    // Returning before the lock keeps the mixer undisturbed in frames with nothing to start, and
    // keeps lockDSP and unlockDSP paired.
    if (m_System == nullptr || m_ScheduledSources.IsEmpty())
        return;
    // The lock holds the mixer still while one clock reading serves the whole batch, so sources
    // with equal nonzero delays get exactly the same start time.
    m_System->lockDSP();
    unsigned hi = 0;
    unsigned lo = 0;
    m_System->getDSPClock(&hi, &lo);
    const uint64_t clock = (static_cast<uint64_t>(hi) << 32) | lo;
    for (auto it = m_ScheduledSources.begin(); it != m_ScheduledSources.end();)
    {
        AudioSource* source = *it;
        ++it;
        audiokit::Channel channel = source->GetChannel();
        const uint64_t delay = source->GetScheduledDelay();
        if (delay != 0)
        {
            // The sum is made in 64 bits so a carry reaches the high word: clock 0xFFFFFF00 plus
            // delay 0x200 is 0x100000100, sent as high 1 and low 0x100. A delay of 0 skips this
            // and the channel starts without a set time.
            const uint64_t start = clock + delay;
            channel.setDelay(audiokit::kDelayTypeDSPClockStart, static_cast<unsigned>(start >> 32),
                             static_cast<unsigned>(start & 0xFFFFFFFFu));
        }
        // The start time must be in place before the channel is released from pause, or it could
        // sound too early. A source whose paused flag is set stays paused.
        channel.setPaused(source->GetPausedFlag());
        source->GetScheduledNode().RemoveFromList();
        m_Sources.PushBack(source->GetNode());
    }
    m_System->unlockDSP();
}

void AudioManager::SetVolume(float volume)
{
    if (m_System == nullptr)
        return;
    // Changes the running volume but not m_Volume, so the serialized setting is unaffected and
    // AfterLoad returns to it.
    if (m_HasMasterGroup)
        m_MasterGroup.setVolume(volume);
    m_CurrentVolume = volume;
}

void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    m_ScriptFilterThread->Update();
    // Scheduled sources join the active list here, ahead of the source loop, so they get their
    // first update in the same frame.
    ProcessScheduledSources();
    for (auto it = m_Listeners.begin(); it != m_Listeners.end();)
    {
        // The next node first: an update may unlink the listener.
        AudioListener* listener = *it;
        ++it;
        listener->Update();
    }
    for (auto it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource* source = *it;
        ++it;
        source->Update();
    }
    for (auto it = m_ReverbZones.begin(); it != m_ReverbZones.end();)
    {
        AudioReverbZone* zone = *it;
        ++it;
        zone->Update();
    }
    // The kit's own update comes last so that it works on the positions and settings written in
    // this frame.
    m_System->update();
}

void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    for (auto it = m_Listeners.begin(); it != m_Listeners.end();)
    {
        AudioListener* listener = *it;
        ++it;
        listener->FixedUpdate();
    }
    for (auto it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource* source = *it;
        ++it;
        source->FixedUpdate();
    }
}

void AudioManager::AddListener(AudioListener* listener)
{
    // Order matters: the newest listener goes to the back, and GetActiveListener takes the last
    // one.
    m_Listeners.PushBack(listener->GetNode());
}

void AudioManager::RemoveListener(AudioListener* listener)
{
    listener->GetNode().RemoveFromList();
}

void AudioManager::AddReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.PushBack(zone->GetNode());
}

void AudioManager::RemoveReverbZone(AudioReverbZone* zone)
{
    zone->GetNode().RemoveFromList();
}

AudioListener* AudioManager::GetActiveListener()
{
    // The node before the end marker is the last one added. An empty list is checked first,
    // because there the end marker has no listener before it.
    return m_Listeners.IsEmpty() ? nullptr : m_Listeners.end().GetNode()->GetPrev()->GetData();
}

void AudioManager::UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                  const Vector3f& forward)
{
    if (m_System == nullptr)
        return;
    const audiokit::Vector kitPosition{position.x, position.y, position.z};
    const audiokit::Vector kitVelocity{velocity.x, velocity.y, velocity.z};
    const audiokit::Vector kitForward{forward.x, forward.y, forward.z};
    const audiokit::Vector kitUp{up.x, up.y, up.z};
    // All listeners write to kit listener 0, so with several in the list the last one updated
    // decides what is heard.
    m_System->set3DListenerAttributes(0, &kitPosition, &kitVelocity, &kitForward, &kitUp);
}

int AudioManager::GetAutomaticUpdateMode(Tovak::GameObject& gameObject)
{
    constexpr int kRigidbodyClassID = 54;
    Tovak::GameObject* current = &gameObject;
    // Climbs from the object through its parents. A rigidbody on the object or on any ancestor
    // gives 1, and reaching the root without one gives 2, so a child of a moving body is treated
    // like the body itself.
    while (current != nullptr)
    {
        if (current->QueryComponentByClassID(kRigidbodyClassID) != nullptr)
            return 1;
        Transform* transform = current->QueryComponent<Transform>();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObject() : nullptr;
    }
    return 2;
}

audiokit::Sound AudioManager::CreateSound(const char* nameOrData, audiokit::CreateSoundInfo* info, unsigned mode,
                                          bool useHardware)
{
    if (m_System == nullptr)
        return {};
    // The caller's info block is edited in place. For streams, MPEG data is first offered to the
    // audio queue decoder, and the policy field tells it whether hardware decoding is wanted.
    if ((mode & audiokit::kModeCreateStream) && info != nullptr)
    {
        if (info->suggestedsoundtype == audiokit::kSoundTypeMpeg)
            info->suggestedsoundtype = audiokit::kSoundTypeAudioQueue;
        info->audioqueuepolicy = useHardware ? 0 : 1;
    }
    audiokit::Sound sound;
    audiokit::Result result = m_System->createSound(nameOrData, mode, info, &sound);
    // A format error gets one more try with the type set to MPEG, which covers data the audio
    // queue would not accept. Other errors, and calls without an info block, are not retried.
    if (result == audiokit::kResultFormat && info != nullptr)
    {
        info->suggestedsoundtype = audiokit::kSoundTypeMpeg;
        result = m_System->createSound(nameOrData, mode, info, &sound);
    }
    if (result != audiokit::kResultOk)
    {
        SetLastError(result);
        return {};
    }
    sound.setMode(audiokit::kModeLoopOff);
    return sound;
}

audiokit::Sound AudioManager::CreateSoundFromWebStream(void* download, bool is3D, int type, int format, int frequency,
                                                       int channels, bool stream)
{
    if (m_System == nullptr)
        return {};
    audiokit::CreateSoundInfo info{};
    info.cbsize = audiokit::kCreateSoundInfoSize;
    info.decodebuffersize = 16384;
    info.suggestedsoundtype = type;
    info.format = format;
    info.defaultfrequency = frequency;
    info.numchannels = channels;
    // The download object travels twice, as the name argument and as user data, and the four
    // callbacks let the kit read the bytes through it instead of from a file.
    info.userdata = download;
    info.useropen = &AudioClipFileOpen;
    info.userclose = &AudioClipFileClose;
    info.userread = &AudioClipFileRead;
    info.userseek = &AudioClipFileSeek;
    unsigned mode = stream ? audiokit::kModeCreateStream : audiokit::kModeCreateSample;
    mode |= is3D ? audiokit::kMode3D : audiokit::kMode2D;
    mode |= audiokit::kModeSoftware | audiokit::kModeLoopNormal | audiokit::kMode3DCustomRolloff;
    if (type == audiokit::kSoundTypeMpeg)
        mode |= audiokit::kModeMpegSearch;
    else
    {
        mode |= audiokit::kModeIgnoreTags;
        // Raw data has no header to describe it, so the kit must rely on the format, frequency and
        // channel count filled in above.
        if (type == audiokit::kSoundTypeRaw)
            mode |= audiokit::kModeOpenRaw;
    }
    audiokit::Sound sound;
    const audiokit::Result result =
        m_System->createSound(static_cast<const char*>(download), mode, &info, &sound);
    if (result != audiokit::kResultOk)
    {
        SetLastError(result);
        return {};
    }
    sound.setMode(audiokit::kModeLoopOff);
    return sound;
}

audiokit::Channel AudioManager::PlaySound(audiokit::Sound sound, bool paused)
{
    if (m_System == nullptr)
        return {};
    audiokit::Channel channel;
    const audiokit::Result result = m_System->playSound(-1, sound, paused, &channel);
    if (result != audiokit::kResultOk)
    {
        SetLastError(result);
        return {};
    }
    return channel;
}

audiokit::Result AudioManager::SystemCallback(audiokit::System* system, int type, void*, void*)
{
    // A static callback without access to the manager's state: it works on the system it is given,
    // and a failure is logged but not stored as the last error. Other event types are accepted
    // without action.
    if (type != audiokit::kSystemCallbackDeviceListChanged)
        return audiokit::kResultOk;
    int drivers = 0;
    audiokit::Result result = system->getNumDrivers(&drivers);
    if (result != audiokit::kResultOk)
        return result;
    // When the last device has disappeared there is nothing to switch to, and that is not an
    // error. Otherwise output moves to driver 0.
    if (drivers == 0)
        return audiokit::kResultOk;
    result = system->setDriver(0);
    if (result != audiokit::kResultOk)
    {
        char text[256];
        std::snprintf(text, sizeof(text), "FMOD failed to initialize default device...(%s)",
                      AudioKitErrorText(result));
        LogError(text, kAudioCallbacksSourceFile);
    }
    return result;
}

std::vector<std::string> AudioManager::GetRecordDevices()
{
    // The name map is rebuilt on each call. Without a kit or microphone permission both the map
    // and the returned list stay empty.
    m_RecordDevices.Clear();
    std::vector<std::string> names;
    if (m_System == nullptr || !GetUserAuthorizationManager().HasUserAuthorization(kMicrophoneAuthorization))
        return names;
    int count = 0;
    if (m_System->getRecordNumDrivers(&count) != audiokit::kResultOk || count <= 0)
        return names;
    for (int index = 0; index < count; ++index)
    {
        char buffer[256] = {};
        // The limit of 255 in a zeroed buffer of 256 leaves a terminating zero for the longest
        // name.
        m_System->getRecordDriverInfo(index, buffer, 255, nullptr);
        std::string name = buffer;
        // Names must be unique because they are the keys for the device index. Three devices
        // called Mic become Mic, Mic 1 and Mic 2: the number is always added to the original name,
        // and counting stops at the first free one.
        for (int suffix = 1; m_RecordDevices.Contains(name); ++suffix)
        {
            char numbered[300];
            std::snprintf(numbered, sizeof(numbered), "%s %i", buffer, suffix);
            name = numbered;
        }
        names.push_back(name);
        m_RecordDevices.At(name) = index;
    }
    return names;
}

int AudioManager::GetRecordDeviceID(const std::string& name)
{
    if (m_RecordDevices.Empty())
        GetRecordDevices();
    auto found = m_RecordDevices.Find(name);
    // An unknown name gives 0, which is also the index of the first device, so the result alone
    // does not tell the two apart. The device list is read first if it was never filled.
    return found == m_RecordDevices.End() ? 0 : found->second;
}

// Needs a live system and positive seconds and frequency, which StartRecord checks beforehand.
// Negative values would turn into enormous unsigned numbers in the length calculation.
audiokit::Sound AudioManager::CreateRecordSound(int deviceID, int seconds, int frequency)
{
    int caps = 0;
    audiokit::Result result = m_System->getRecordDriverCaps(deviceID, &caps, nullptr, nullptr);
    if (result != audiokit::kResultOk)
    {
        LogAudioKitError("Failed to get record driver caps", result);
        return {};
    }
    int format = 0;
    int bytes = 0;
    GetRecordFormatFromCaps(caps, &format, &bytes);
    // In 64 bits: script values can make the product overflow 32 bits.
    const uint64_t length = static_cast<uint64_t>(seconds) * static_cast<uint64_t>(frequency) * static_cast<uint64_t>(bytes);
    // The kit's length field has 32 bits. Ten seconds at 44100 Hz with 2 bytes is 882000 and
    // passes; 48696 seconds at that rate is 4294987200 and is refused. The product of positive
    // ints and at most 4 bytes still fits 64 bits, so the test itself cannot wrap.
    if (length > UINT32_MAX)
    {
        LogAudioKitError("Failed to create sound clip for recording", audiokit::kResultInvalidParam);
        return {};
    }
    audiokit::CreateSoundInfo info{};
    info.cbsize = audiokit::kCreateSoundInfoSize;
    info.numchannels = 1;
    info.format = format;
    info.defaultfrequency = frequency;
    info.length = static_cast<unsigned>(length);
    audiokit::Sound sound;
    result = m_System->createSound(nullptr, kRecordSoundMode, &info, &sound);
    if (result != audiokit::kResultOk)
    {
        LogAudioKitError("Failed to create sound clip for recording", result);
        return {};
    }
    return sound;
}

// Checks the arguments, creates a mono sound, starts recording into it and wraps it in a new clip.
// The clip is returned while recording goes on, so its sound fills up over time.
PPtr<AudioClip> AudioManager::StartRecord(int deviceID, bool loop, int seconds, int frequency)
{
    if (m_System == nullptr || !GetUserAuthorizationManager().HasUserAuthorization(kMicrophoneAuthorization))
        return {};
    if (seconds <= 0)
    {
        LogError("Length of the recording must be greater than zero (0)");
        return {};
    }
    if (frequency <= 0)
    {
        LogError("Frequency must be greater than zero (0)");
        return {};
    }
    audiokit::Sound sound = CreateRecordSound(deviceID, seconds, frequency);
    if (sound == audiokit::Sound{})
        return {};
    const audiokit::Result result = m_System->recordStart(deviceID, sound, loop);
    if (result != audiokit::kResultOk)
    {
        LogAudioKitError("Starting Microphone failed", result);
        // No clip holds the sound yet, so it has to be released here.
        sound.release();
        return {};
    }
    auto* clip = static_cast<AudioClip*>(
        CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    if (clip == nullptr)
    {
        sound.release();
        return {};
    }
    // Defaults go in first, so that the sound and the name set afterwards are what the clip ends
    // up with.
    clip->ResetDefaults();
    clip->SetSound(sound);
    clip->SetName("Microphone");
    RegisterRuntimeCreatedObject(clip);
    return PPtr<AudioClip>(clip);
}

bool AudioManager::EndRecord(int deviceID)
{
    if (m_System == nullptr)
        return false;
    // The result of the stop is not examined: true means that a kit exists, not that the device
    // was recording.
    m_System->recordStop(deviceID);
    return true;
}

bool AudioManager::IsRecording(int deviceID)
{
    bool recording = false;
    if (m_System != nullptr)
        m_System->isRecording(deviceID, &recording);
    return recording;
}

unsigned AudioManager::GetRecordPosition(int deviceID)
{
    unsigned position = 0;
    // Zero is returned without a kit and also at the very start of a recording; IsRecording tells
    // the two apart.
    if (m_System != nullptr)
        m_System->getRecordPosition(deviceID, &position);
    return position;
}

void AudioManager::GetRecordDeviceCaps(int deviceID, int* minFrequency, int* maxFrequency)
{
    int caps = 0;
    // Without a kit the two outputs are not written and the failure is logged, so callers should
    // give them values beforehand.
    const audiokit::Result result = m_System != nullptr
                                        ? m_System->getRecordDriverCaps(deviceID, &caps, minFrequency, maxFrequency)
                                        : audiokit::kResultNotInitialised;
    if (result != audiokit::kResultOk)
        LogAudioKitError("Failed to get record driver caps", result);
}

void LogAudioKitError(const char* message, audiokit::Result result)
{
    char text[512];
    // Longer messages are cut to fit the buffer and still end in a zero.
    std::snprintf(text, sizeof(text), "%s. result=%d (%s)", message, result, AudioKitErrorText(result));
    LogError(text);
}

AudioManager& GetAudioManager()
{
    // For callers that know the manager exists; others should take the pointer and test it, as the
    // hooks below do.
    return *GetAudioManagerPtr();
}

void RegisterAudioManagerClass()
{
    RegisterClassAfterBase<AudioManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterAudioManagerCallbacks()
{
    RegisterClassCallbacks(AudioManager::GetClassIDStatic(), &RegisterAudioManagerClass, nullptr, nullptr);
}

namespace
{
void AudioFixedUpdateHook()
{
    // The manager is looked up on each call, so the hook holds no pointer that could outlive it.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioUpdateHook()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}
} // namespace

void InstallAudioManagerHooks()
{
    // The current set is read, changed in two places and written back, which keeps the hooks that
    // other systems installed.
    PlayerLoopHooks hooks = GetPlayerLoopHooks();
    hooks.audioFixedUpdate = &AudioFixedUpdateHook;
    hooks.audioUpdate = &AudioUpdateHook;
    SetPlayerLoopHooks(hooks);
}
