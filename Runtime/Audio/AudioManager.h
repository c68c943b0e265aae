#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/StringIntMap.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioClip;
class AudioListener;
class AudioReverbZone;
class AudioSource;
namespace Tovak
{
class GameObject;
}
class ScriptFilterThread;
class ScriptSampleBuffers;

// The audio subsystem's global manager: owns the audio kit's system, its master channel group and
// a group of its own, holds the global settings and offers clips the calls that make and play
// kit sounds. Main thread, except the sound services clips call from the preload thread.
class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    void AfterLoad(int mode) override;

    bool StartAudioKit();
    bool InitAudioDevice();
    void CloseAudioKit();
    void RestartAudioKit();

    void SetSpeakerMode(int mode);
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    int GetDriverCaps() const { return m_DriverCaps; }
    int GetStartedSpeakerMode() const { return m_StartedSpeakerMode; }

    void SetPause(bool pause);
    bool GetPause() const { return m_IsPaused; }
    void SetVolume(float volume);
    float GetVolume() const { return m_CurrentVolume; }

    void Update();
    void FixedUpdate();

    // Sources: playing or waiting in the source list, paused by SetPause in the paused list,
    // started at the next update from the scheduled list.
    void AddSource(AudioSource* source);
    void RemoveSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, uint64_t delay);
    void ProcessScheduledSources();
    // The roll-off scale as the mixer thread reads it.
    float GetRolloffScaleAtomic() const { return m_RolloffScaleAtomic.load(std::memory_order_relaxed); }

    // Listeners: the one added last is the one the kit hears and the sources measure from.
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);
    AudioListener* GetActiveListener();
    void UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                        const Vector3f& forward);
    // Enabled reverb zones, updated every frame after the sources.
    void AddReverbZone(AudioReverbZone* zone);
    void RemoveReverbZone(AudioReverbZone* zone);

    // 1 (fixed step) when the game object or an ancestor has a rigid body, else 2 (per frame).
    int GetAutomaticUpdateMode(Tovak::GameObject& gameObject);

    // Sound services for clips; failures store the last error and return a null handle.
    audiokit::Sound CreateSound(const char* nameOrData, audiokit::CreateSoundInfo* info, unsigned mode, bool useHardware);
    audiokit::Sound CreateSoundFromWebStream(void* download, bool is3D, int type, int format, int frequency,
                                             int channels, bool stream);
    audiokit::Channel PlaySound(audiokit::Sound sound, bool paused);

    // Microphone.
    std::vector<std::string> GetRecordDevices();
    int GetRecordDeviceID(const std::string& name);
    PPtr<AudioClip> StartRecord(int deviceID, bool loop, int seconds, int frequency);
    bool EndRecord(int deviceID);
    bool IsRecording(int deviceID);
    unsigned GetRecordPosition(int deviceID);
    void GetRecordDeviceCaps(int deviceID, int* minFrequency, int* maxFrequency);

    static audiokit::Result SystemCallback(audiokit::System* system, int type, void* data1, void* data2);

    audiokit::System* GetAudioKitSystem() const { return m_System; }
    audiokit::ChannelGroup* GetMasterGroup() { return m_HasMasterGroup ? &m_MasterGroup : nullptr; }
    audiokit::ChannelGroup* GetOwnGroup() { return m_HasOwnGroup ? &m_OwnGroup : nullptr; }
    ScriptSampleBuffers* GetScriptSampleBuffers() const { return m_ScriptBuffers.get(); }
    // Keeps the mixer thread attached while script filters exist.
    ScriptFilterThread& GetScriptFilterThread() { return *m_ScriptFilterThread; }

    std::string GetLastErrorText();
    audiokit::Result GetLastErrorCode();

    // Settings as serialized.
    float m_Volume;
    float m_RolloffScale;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    int m_DSPBufferSize;

private:
    // Stores the kit's text and code as the last error.
    void SetLastError(audiokit::Result result);
    // A failed start-up step: stores the error and logs the message followed by the kit's text.
    bool FailStep(const char* message, audiokit::Result result);
    audiokit::Sound CreateRecordSound(int deviceID, int seconds, int frequency);

    float m_CurrentVolume;
    bool m_IsPaused;
    StringIntMap m_RecordDevices;
    audiokit::System* m_System;
    audiokit::ChannelGroup m_MasterGroup;
    audiokit::ChannelGroup m_OwnGroup;
    bool m_HasMasterGroup;
    bool m_HasOwnGroup;
    int m_StartedSpeakerMode;
    int m_DriverCaps;
    int m_DriverSpeakerMode;
    Mutex m_ErrorMutex;
    std::string m_LastErrorText;
    audiokit::Result m_LastErrorCode;
    std::unique_ptr<ScriptSampleBuffers> m_ScriptBuffers;
    std::unique_ptr<ScriptFilterThread> m_ScriptFilterThread;
    LinkedList<AudioListener> m_Listeners;
    LinkedList<AudioSource> m_Sources;
    LinkedList<AudioSource> m_PausedSources;
    LinkedList<AudioSource> m_ScheduledSources;
    LinkedList<AudioReverbZone> m_ReverbZones;
    std::atomic<float> m_RolloffScaleAtomic{1.0f};
};

// The sources' 3D roll-off callback: the gain of the source a channel names, 0 for none.
float AudioSourceRolloffCallback(audiokit::Channel channel, float distance);

// The kit's text of a result code (parenthesised: the log header has a macro of the same name).
inline const char* AudioKitErrorText(audiokit::Result result)
{
    return (audiokit::ErrorString)(result);
}

// "%s. result=%d (%s)" with the message, the code and the kit's text, as an error.
void LogAudioKitError(const char* message, audiokit::Result result);

AudioManager& GetAudioManager();
// Null while no audio manager is in the manager table. Inline: the mixer's callbacks ask for it
// per channel and block.
inline AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetManagerFromContext(kAudioManager));
}

void RegisterAudioManagerClass();
void RegisterAudioManagerCallbacks();
// Installs the manager's per-frame and per-fixed-step entries into the player loop.
void InstallAudioManagerHooks();
