#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/LabelledByteArray.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class WWW;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoMethod MonoMethod;

// The sound asset: encoded audio bytes and the audio kit sound made from them. Decides how the
// kit loads the bytes, hands sources paused channels and moves samples to and from scripts.
class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject, 83)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum LoadType
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreamFromDisc = 2,
    };
    enum LoadState
    {
        kLoaded = 0,
        kUnloaded = 3,
    };

    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;
    static Object* Create(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;
    int GetRuntimeMemorySize() const override;

    bool Reload();
    void ReloadFromDiskIfEmpty();
    void ReleaseSounds();
    unsigned GetMode() const;
    bool IsStreamed() const { return (GetMode() & audiokit::kModeCreateStream) != 0; }
    audiokit::Sound CreateKitSound();
    void FillCreateSoundInfo(audiokit::CreateSoundInfo& info);
    // A paused channel of the clip's sound, or a null handle.
    audiokit::Channel CreateChannel();
    bool IsReadyToPlay();
    void SetSound(audiokit::Sound sound);

    float GetLength() const;
    unsigned GetSampleCount() const;
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    audiokit::Sound GetSound() const { return m_Sound; }
    bool HasSound() const { return !(m_Sound == audiokit::Sound{}); }
    int GetLoadState() const { return m_LoadState; }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }

    bool SetData(const float* data, int frames, int offset);
    bool GetData(float* data, int frames, int offset);

    // A clip that plays from a download; false (logged) when the URL gives no type.
    bool InitStream(WWW* download, bool streams, int type);
    // A clip whose samples come from its managed object's callbacks; always true.
    bool CreateUserSound(const std::string& name, int length, int channels, int frequency, bool is3D, bool streams);
    void CacheScriptCallbacks();

    // Read by the kit's callbacks on its threads.
    WWW* GetDownload() const { return m_Download; }
    bool GetDownloadStreams() const { return m_DownloadStreams; }
    MonoDomain* GetScriptDomain() const { return m_ScriptDomain; }
    MonoMethod* GetReadCallbackMethod() const { return m_ReadCallback; }
    MonoMethod* GetSetPositionCallbackMethod() const { return m_SetPositionCallback; }

    // Serialized fields.
    int32_t m_Format;
    int32_t m_Type;
    bool m_3D;
    bool m_UseHardware;
    int m_Stream;
    LabelledByteArray m_AudioData;

    // Where a clip streaming from its file finds its bytes.
    uint32_t m_StreamFileOffset;
    uint32_t m_StreamFileSize;
    std::string m_StreamFilePath;

private:
    void ReadSoundFormat();
    // channels x script length x 4 in 64 bits; 0 for a non-positive length, channel count or rate.
    uint64_t GetScriptSoundBytes() const;
    // The streamed-clip refusal and the clamp of `frames` to the clip's length, with their messages.
    bool BeginSampleAccess(int& frames, bool writing);
    // Locks `frames` frames from `offset`; false (logged) when the kit refuses or the span is bad.
    bool LockFrames(int frames, int offset, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2);

    int m_Frequency;
    int m_Channels;
    int m_BitsPerSample;
    bool m_IsScriptFed;
    int m_ScriptLength;
    bool m_ScriptStreams;
    bool m_FromDownload;
    bool m_DownloadStreams;
    WWW* m_Download;
    audiokit::Sound m_Sound;
    int m_LoadState;
    MonoDomain* m_ScriptDomain;
    MonoMethod* m_ReadCallback;
    MonoMethod* m_SetPositionCallback;
    std::vector<std::pair<audiokit::Sound, audiokit::Channel>> m_StreamInstances;
};

// The kit sound type of a lower-case file extension; 0 when there is none for it.
int GetAudioTypeFromExtension(const std::string& extension);

void RegisterAudioClipClass();
void RegisterAudioClipCallbacks();
