/*
 * Turns clip data from a serialized byte array, a streamed file, a download or script callbacks
 * into kit sounds, and hands out channels to play them on. Loading reads the fields and then calls
 * Reload, which releases the old sounds, builds a new one through CreateKitSound and reads its
 * real format back into the clip. Plain samples share one sound between channels, while software
 * streams keep a pool of sound and channel pairs because each stream plays on one channel.
 * GetMode, FillCreateSoundInfo and CreateKitSound all branch on the same source fields, so a new
 * kind of source has to be added to each of them.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioClipCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Utilities/Conversion.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace
{
const char* const kAudioClipSourceFile = "Runtime/Audio/AudioClip";
constexpr int kClipFieldMetaFlag = 16;
// The file's streamed resource image (".resS").
constexpr int kResourceImageStreamed = 2;
constexpr unsigned kAllMemoryBits = 0xFFFFFFFFu;

void LogClipMessage(const std::string& text, int mode, const Object* context)
{
    LogMessageString(text, 0, kAudioClipSourceFile, 0, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// Types the kit can keep compressed in memory and decode while mixing.
bool IsCompressedSampleType(int type)
{
    switch (type)
    {
    case audiokit::kSoundTypeAiff:
    case audiokit::kSoundTypeGcadpcm:
    case audiokit::kSoundTypeIt:
    case audiokit::kSoundTypeMod:
    case audiokit::kSoundTypeMpeg:
    case audiokit::kSoundTypeS3m:
    case audiokit::kSoundTypeWav:
    case audiokit::kSoundTypeXm:
    case audiokit::kSoundTypeXma:
        return true;
    default:
        return false;
    }
}

// The byte array's field: count and bytes, or the resource image's range while an image is on.
template <class TransferFunction>
void TransferAudioBytes(TransferFunction& transfer, LabelledByteArray& data, AudioClip& clip)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // When an image is active, only the location of the audio is recorded and any bytes held
        // before are dropped; the kit later opens the file by path, offset and size.
        if (transfer.HasActiveResourceImage())
        {
            transfer.ReadResourceImageInfo(clip.m_StreamFileOffset, clip.m_StreamFileSize, clip.m_StreamFilePath);
            data.FreeAndClear();
        }
        else
        {
            std::vector<uint8_t> bytes;
            transfer.Transfer(bytes, "m_AudioData");
            data.FreeAndClear();
            if (!bytes.empty())
                data.Assign(bytes.data(), bytes.data() + bytes.size());
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        std::vector<uint8_t> bytes(data.Data(), data.Data() + data.Size());
        transfer.Transfer(bytes, "m_AudioData");
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
    {
        // Nothing is stored here: the empty array just lets the type tree record the field's name
        // and type.
        std::vector<uint8_t> bytes;
        transfer.Transfer(bytes, "m_AudioData");
    }
    transfer.Align();
}
} // namespace

// Type and format start at 0, which ReadSoundFormat takes as "not known yet" and fills from the
// first sound that is made.
AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_Format(0),
      m_Type(0),
      m_3D(true),
      m_UseHardware(false),
      m_Stream(kDecompressOnLoad),
      m_AudioData(kMemAudioData),
      m_StreamFileOffset(0),
      m_StreamFileSize(0),
      m_Frequency(0),
      m_Channels(0),
      m_BitsPerSample(0),
      m_IsScriptFed(false),
      m_ScriptLength(0),
      m_ScriptStreams(true),
      m_FromDownload(false),
      m_DownloadStreams(false),
      m_Download(nullptr),
      m_LoadState(kUnloaded),
      m_ScriptDomain(nullptr),
      m_ReadCallback(nullptr),
      m_SetPositionCallback(nullptr)
{
}

AudioClip::~AudioClip()
{
    // The kit closes its file handles on the download with the sounds.
    ReleaseSounds();
    // Balances the Retain in InitStream. The back pointer is cleared only if it still names this
    // clip, since the download may have been given to another one meanwhile.
    if (m_Download != nullptr)
    {
        if (m_Download->GetAudioClip() == this)
            m_Download->SetAudioClip(nullptr);
        m_Download->Release();
    }
    m_Download = nullptr;
    // m_AudioData frees its own storage.
}

Object* AudioClip::Create(MemoryLabel label, ObjectCreationMode mode)
{
    return ProduceObject<AudioClip>(label, mode);
}

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so reordering them or dropping an Align
    // breaks reading of existing data.
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.TransferSInt32(m_Format, "m_Format", kClipFieldMetaFlag);
    transfer.TransferSInt32(m_Type, "m_Type", kClipFieldMetaFlag);
    transfer.Transfer(m_3D, "m_3D", kClipFieldMetaFlag);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kClipFieldMetaFlag);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kClipFieldMetaFlag);
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Has to come after m_Stream is read and before the bytes are transferred, because
        // TransferAudioBytes chooses its branch by whether an image is active.
        if (m_Stream == kStreamFromDisc)
            transfer.SetActiveResourceImage(kResourceImageStreamed);
    }
    TransferAudioBytes(transfer, m_AudioData, *this);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void AudioClip::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Read on the loading thread, which already made the sound.
    if (mode & 2)
        return;
    Reload();
}

void AudioClip::AfterLoadOnLoadingThread()
{
    Reload();
}

unsigned AudioClip::GetMode() const
{
    unsigned mode = audiokit::kModeLoopNormal | audiokit::kModeMpegSearch | audiokit::kMode3DCustomRolloff |
                    (m_3D ? audiokit::kMode3D : audiokit::kMode2D);
    // The sources are tested in a fixed order: download, script, file, then memory. Each earlier
    // one returns at once, so its flags never mix with the memory flags below.
    if (m_FromDownload)
        return mode | audiokit::kModeSoftware | audiokit::kModeCreateStream;
    if (m_IsScriptFed)
        return mode | audiokit::kModeSoftware | audiokit::kModeOpenUser |
               (m_ScriptStreams ? audiokit::kModeCreateStream : 0u);
    if (!m_StreamFilePath.empty())
        return mode | audiokit::kModeSoftware | audiokit::kModeCreateStream;
    mode |= audiokit::kModeSoftware | audiokit::kModeOpenMemory;
    if (m_Stream != kCompressedInMemory)
        return mode;
    // A type the kit cannot hold as a compressed sample is opened as a stream over the bytes in
    // memory. Ogg Vorbis is such a type, so a clip kept compressed in memory can still count as a
    // stream and must then keep m_AudioData.
    return mode | (IsCompressedSampleType(m_Type) ? audiokit::kModeCreateCompressedSample : audiokit::kModeCreateStream);
}

void AudioClip::FillCreateSoundInfo(audiokit::CreateSoundInfo& info)
{
    info = audiokit::CreateSoundInfo{};
    info.cbsize = audiokit::kCreateSoundInfoSize;
    info.suggestedsoundtype = m_Type;
    info.format = m_Format;
    // The default is the size of the in-memory data; the script and file branches below overwrite
    // it with their own lengths.
    info.length = m_AudioData.Size();
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    if (m_IsScriptFed)
    {
        // Checked by CreateKitSound: a length past 32 bits makes no sound.
        info.length = static_cast<unsigned>(GetScriptSoundBytes());
        info.pcmreadcallback = &AudioClipScriptPcmRead;
        info.pcmsetposcallback = &AudioClipScriptPcmSetPosition;
    }
    if (!m_StreamFilePath.empty())
    {
        info.length = m_StreamFileSize;
        info.fileoffset = m_StreamFileOffset;
    }
    // Ties the sound to this clip, as SetSound does with setUserData for a sound made elsewhere.
    info.userdata = this;
}

uint64_t AudioClip::GetScriptSoundBytes() const
{
    // A frequency of 0 or less also gives 0, although it is not part of the product, so that
    // CreateKitSound refuses such a clip.
    if (m_ScriptLength <= 0 || m_Channels <= 0 || m_Frequency <= 0)
        return 0;
    // Two channels of 44100 frames take 352800 bytes. Even the largest int values for channels and
    // length stay below 2^64, so the product cannot wrap and the 32-bit check in CreateKitSound
    // sees the true size.
    return static_cast<uint64_t>(m_Channels) * static_cast<uint64_t>(m_ScriptLength) * sizeof(float);
}

audiokit::Sound AudioClip::CreateKitSound()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_FromDownload)
    {
        if (m_Download == nullptr)
            return m_Sound;
        if (manager == nullptr)
            return {};
        if (!m_DownloadStreams)
        {
            // A sample decodes the whole download: only once it is complete.
            m_Download->LockPartialData();
            // Progress is read under the partial-data lock. An unfinished download yields an empty
            // sound, and IsReadyToPlay tries again later.
            const float progress = m_Download->GetProgress();
            m_Download->UnlockPartialData();
            if (progress != 1.0f)
                return {};
        }
        return manager->CreateSoundFromWebStream(m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels,
                                                 m_DownloadStreams);
    }
    if (manager == nullptr)
        return {};
    audiokit::CreateSoundInfo info;
    FillCreateSoundInfo(info);
    if (m_IsScriptFed)
    {
        // Nonsense sizes make no sound, as any refused creation.
        const uint64_t bytes = GetScriptSoundBytes();
        if (bytes == 0 || bytes > UINT32_MAX)
            return {};
        return manager->CreateSound(GetName(), &info, GetMode(), m_UseHardware);
    }
    if (!m_StreamFilePath.empty())
        return manager->CreateSound(m_StreamFilePath.c_str(), &info, GetMode(), m_UseHardware);
    if (m_AudioData.Empty())
        return {};
    const unsigned mode = GetMode();
    // With the open-memory flag the first argument is the address of the bytes, not a name, and
    // the length in info tells how many there are.
    audiokit::Sound sound =
        manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.Data()), &info, mode, m_UseHardware);
    m_Sound = sound;
    // The kit copied a sample's bytes; a stream keeps reading them.
    if ((mode & audiokit::kModeCreateStream) == 0)
        m_AudioData.FreeAndClear();
    return sound;
}

void AudioClip::ReadSoundFormat()
{
    int type = 0;
    int format = 0;
    int channels = 0;
    int bits = 0;
    if (m_Sound.getFormat(&type, &format, &channels, &bits) == audiokit::kResultOk)
    {
        // A type or format that is already set wins over what the kit reports, while channels and
        // bits are always taken from the sound, since LockFrames computes byte offsets from them.
        if (m_Type == 0)
            m_Type = type;
        if (m_Format == 0)
            m_Format = format;
        m_Channels = channels;
        m_BitsPerSample = bits;
    }
    float frequency = 0.0f;
    if (m_Sound.getDefaults(&frequency, nullptr, nullptr, nullptr) == audiokit::kResultOk)
        m_Frequency = static_cast<int>(frequency);
    unsigned mode = 0;
    if (m_Sound.getMode(&mode) == audiokit::kResultOk)
        m_3D = (mode & audiokit::kMode3D) != 0;
}

bool AudioClip::Reload()
{
    // The old sounds go first, so a failed creation leaves the clip without a sound rather than
    // with the previous one.
    ReleaseSounds();
    audiokit::Sound sound = CreateKitSound();
    if (sound == audiokit::Sound{})
        return false;
    m_Sound = sound;
    m_LoadState = kLoaded;
    const bool streamed = IsStreamed();
    // Puts the first sound of a software stream into the pool, so that the first CreateChannel
    // call reuses it. Hardware and web streams are left out because they make a new sound for each
    // playback.
    if (streamed && !m_UseHardware && !(m_FromDownload && m_DownloadStreams))
        m_StreamInstances.emplace_back(m_Sound, audiokit::Channel{});
    // Must run before the release below, while the hardware probe sound still exists.
    ReadSoundFormat();
    if (m_UseHardware && streamed)
    {
        // Only a probe of the format: each playback makes its own hardware stream.
        m_Sound.release();
        m_Sound = {};
    }
    return true;
}

void AudioClip::ReloadFromDiskIfEmpty()
{
    // The array is also empty after a normal load of a plain sample, because CreateKitSound frees
    // the bytes once the kit has its copy. Building the sound again therefore needs them read from
    // disk.
    if (m_AudioData.Empty())
    {
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->ReloadFromDisk(*this);
    }
    Reload();
}

void AudioClip::ReleaseSounds()
{
    // While the pool has entries, m_Sound can be a copy of one of its handles, so just the pool is
    // released; releasing both would free one sound twice.
    if (m_StreamInstances.empty())
    {
        if (!(m_Sound == audiokit::Sound{}))
            m_Sound.release();
    }
    else
    {
        for (auto& instance : m_StreamInstances)
        {
            // The channel is stopped before the sound it plays is released.
            if (!(instance.second == audiokit::Channel{}))
                instance.second.stop();
            instance.first.release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = {};
}

audiokit::Channel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a running kit the caller gets an empty channel, the same result as when playing
    // fails.
    if (manager == nullptr || manager->GetAudioKitSystem() == nullptr)
        return {};
    audiokit::Channel channel;
    // A plain sample can play on many channels at once, so all of them share m_Sound.
    if (!IsStreamed())
        channel = manager->PlaySound(m_Sound, true);
    else if (m_FromDownload && m_DownloadStreams)
    {
        // A web stream is rebuilt for each playback, and the sound of the previous playback is
        // released first.
        if (!(m_Sound == audiokit::Sound{}))
            m_Sound.release();
        m_Sound = CreateKitSound();
        channel = manager->PlaySound(m_Sound, true);
    }
    else if (m_UseHardware)
    {
        if (!(m_Sound == audiokit::Sound{}))
            m_Sound.release();
        audiokit::CreateSoundInfo info;
        FillCreateSoundInfo(info);
        const char* name = m_StreamFilePath.empty() ? reinterpret_cast<const char*>(m_AudioData.Data())
                                                    : m_StreamFilePath.c_str();
        m_Sound = manager->CreateSound(name, &info, GetMode(), m_UseHardware);
        channel = manager->PlaySound(m_Sound, true);
    }
    else
    {
        audiokit::System* system = manager->GetAudioKitSystem();
        for (auto& instance : m_StreamInstances)
        {
            // m_Sound follows the entry being tried, so after a successful reuse it is the sound
            // that is playing and length queries refer to it.
            m_Sound = instance.first;
            if (!(instance.second == audiokit::Channel{}))
            {
                // Both start as false, so a query that writes nothing leaves the entry counted as
                // idle and open to reuse.
                bool playing = false;
                bool paused = false;
                instance.second.isPlaying(&playing);
                instance.second.getPaused(&paused);
                if (playing || paused)
                    continue;
                // A source may still be bound to this finished channel. It is stopped before the
                // sound is given to a new channel, so two owners do not share one entry.
                if (AudioSource* source = GetAudioSourceOfChannel(instance.second))
                    source->Stop();
            }
            audiokit::Channel made;
            if (system->playSound(-1, instance.first, true, &made) != audiokit::kResultOk)
                made = {};
            // Stored even when playing failed, which clears the old channel from the entry; the
            // loop then goes on to the next one.
            instance.second = made;
            if (!(made == audiokit::Channel{}))
            {
                channel = made;
                break;
            }
        }
        // No entry was idle, so the pool grows: with two instances both playing, a third sound is
        // made and added. This can be repeated because a stream's source, be it bytes, file or
        // callbacks, is still at hand after the first creation.
        if (channel == audiokit::Channel{})
        {
            audiokit::Sound sound = CreateKitSound();
            if (sound == audiokit::Sound{})
                return {};
            m_Sound = sound;
            channel = manager->PlaySound(sound, true);
            if (!(channel == audiokit::Channel{}))
                m_StreamInstances.emplace_back(sound, channel);
        }
    }
    // Applied to the channel for every route, so a 3D setting that changed after the sound was
    // made still takes effect.
    if (!(channel == audiokit::Channel{}))
        channel.setMode(m_3D ? audiokit::kMode3D : audiokit::kMode2D);
    return channel;
}

bool AudioClip::IsReadyToPlay()
{
    // Just downloads have to wait. Other clips report ready even without a sound, so callers must
    // still handle an empty channel.
    if (!m_FromDownload || m_LoadState == kLoaded)
        return true;
    // Each call before the clip is loaded tries a full reload, which for a sample download returns
    // early until the progress reaches 1.
    Reload();
    m_LoadState = HasSound() ? kLoaded : kUnloaded;
    return m_LoadState == kLoaded;
}

void AudioClip::SetSound(audiokit::Sound sound)
{
    // Takes over a sound made elsewhere. The clip's old sounds are released first, and from then
    // on ReleaseSounds releases the given one.
    ReleaseSounds();
    CacheScriptCallbacks();
    m_LoadState = kLoaded;
    m_Sound = sound;
    ReadSoundFormat();
    m_Sound.setUserData(this);
}

float AudioClip::GetLength() const
{
    if (!HasSound())
        return 0.0f;
    unsigned ms = 0;
    // The clip is const here, so the kit is called on a copy of the handle; the sound itself is
    // not copied.
    audiokit::Sound sound = m_Sound;
    sound.getLength(&ms, audiokit::kTimeUnitMs);
    // The kit reports whole milliseconds, so 1500 becomes 1.5 seconds and anything finer is lost.
    return static_cast<float>(ms) / 1000.0f;
}

unsigned AudioClip::GetSampleCount() const
{
    if (!HasSound())
        return 0;
    unsigned samples = 0;
    audiokit::Sound sound = m_Sound;
    sound.getLength(&samples, audiokit::kTimeUnitPcm);
    return samples;
}

int AudioClip::GetRuntimeMemorySize() const
{
    unsigned kitMemory = 0;
    if (HasSound())
    {
        audiokit::Sound sound = m_Sound;
        sound.getMemoryInfo(kAllMemoryBits, 0, &kitMemory, nullptr);
    }
    switch (m_Stream)
    {
    case kDecompressOnLoad:
        return static_cast<int>(kitMemory);
    case kCompressedInMemory:
        // Vorbis data plays as a stream over m_AudioData, so the clip's own bytes are counted
        // along with the kit's memory.
        if (m_Type == audiokit::kSoundTypeOggVorbis)
            return static_cast<int>(m_AudioData.Capacity() + kitMemory);
        if (m_Type == audiokit::kSoundTypeXma || m_Type == audiokit::kSoundTypeGcadpcm)
            return static_cast<int>(m_AudioData.Capacity());
        return static_cast<int>(kitMemory);
    case kStreamFromDisc:
    {
        // A clip streamed from disc is reported as the size of the kit's stream buffer, whatever
        // the length of the file.
        unsigned size = 0;
        AudioManager* manager = GetAudioManagerPtr();
        if (manager != nullptr && manager->GetAudioKitSystem() != nullptr)
            manager->GetAudioKitSystem()->getStreamBufferSize(&size, nullptr);
        return static_cast<int>(size);
    }
    default:
        return 0;
    }
}

bool AudioClip::LockFrames(int frames, int offset, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2)
{
    // One frame holds a value for each channel: stereo at 16 bits gives 2 * 2 = 4 bytes, so an
    // offset of 100 frames starts at byte 400.
    const int64_t frameSize = static_cast<int64_t>(m_Channels) * (m_BitsPerSample / 8);
    // In 64 bits: a script's offset can be negative or overflow 32 bits.
    const int64_t start = static_cast<int64_t>(offset) * frameSize;
    const int64_t length = static_cast<int64_t>(frames) * frameSize;
    unsigned soundBytes = 0;
    m_Sound.getLength(&soundBytes, audiokit::kTimeUnitPcmBytes);
    audiokit::Result result = audiokit::kResultInvalidParam;
    // Start and length are checked separately, not their sum, because a range may run past the end
    // and continue at the beginning. In a sound of 1000 bytes, start 900 and length 200 give 100
    // bytes in each region. A refused range keeps the invalid-parameter result and is logged
    // below.
    if (start >= 0 && start <= soundBytes && length >= 0 && length <= soundBytes)
        result = m_Sound.lock(static_cast<unsigned>(start), static_cast<unsigned>(length), ptr1, ptr2, len1, len2);
    if (result != audiokit::kResultOk)
    {
        LogClipMessage(AudioKitErrorText(result), kLogModeError, this);
        return false;
    }
    return true;
}

bool AudioClip::BeginSampleAccess(int& frames, bool writing)
{
    // Checks shared by SetData and GetData. A streamed clip is refused with an error message, a
    // clip without a sound silently.
    if (IsStreamed())
    {
        LogClipMessage(writing ? "Cannot set data on streamed sample" : "Cannot get data from streamed sample",
                       kLogModeError, this);
        return false;
    }
    if (!HasSound())
        return false;
    const unsigned count = GetSampleCount();
    // A request that is too long is cut, not refused: 1500 frames for a clip of 1000 become 1000,
    // with a warning. Negative counts pass through here and are refused by the length check in
    // LockFrames.
    if (frames > 0 && static_cast<unsigned>(frames) > count)
    {
        char text[512];
        if (writing)
            std::snprintf(text, sizeof(text), "Data too long to fit the audioclip: %s. %i sample(s) discarded",
                          GetName(), static_cast<int>(frames - count));
        else
            std::snprintf(text, sizeof(text), "Data longer than the AudioClip: %s. %i sample(s) copied", GetName(),
                          static_cast<int>(count));
        LogClipMessage(text, kLogModeWarning, this);
        frames = static_cast<int>(count);
    }
    return true;
}

bool AudioClip::SetData(const float* data, int frames, int offset)
{
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0;
    unsigned len2 = 0;
    // The order matters: BeginSampleAccess may lower frames, and LockFrames then has to see the
    // lowered count. After a success the unlock below must always be reached. The caller's array
    // must hold at least frames times channels values.
    if (!BeginSampleAccess(frames, true) || !LockFrames(frames, offset, &ptr1, &ptr2, &len1, &len2))
        return false;
    const int bytes = m_BitsPerSample / 8;
    if (bytes > 0)
    {
        // The values run on into the second region, which starts at the sound's first frame.
        const size_t first = len1 / bytes;
        AudioConversion::FromFloat(m_Format, data, ptr1, first);
        if (ptr2 != nullptr)
            AudioConversion::FromFloat(m_Format, data + first, ptr2, len2 / bytes);
    }
    m_Sound.unlock(ptr1, ptr2, len1, len2);
    return true;
}

bool AudioClip::GetData(float* data, int frames, int offset)
{
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0;
    unsigned len2 = 0;
    if (!BeginSampleAccess(frames, false) || !LockFrames(frames, offset, &ptr1, &ptr2, &len1, &len2))
        return false;
    const int bytes = m_BitsPerSample / 8;
    // Widened to 64 bits before multiplying, so a large frame count cannot overflow; 50 stereo
    // frames at 16 bits make 200 bytes.
    const uint64_t requested = static_cast<uint64_t>(frames) * m_Channels * bytes;
    // If two regions together hold more than was asked for, nothing is copied, since data has room
    // for the request alone. The sound is still unlocked afterwards.
    if (ptr2 != nullptr && static_cast<uint64_t>(len1) + len2 > requested)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "Array can not hold the number of samples (%d)",
                      static_cast<int>(static_cast<uint64_t>(len1) + len2 - requested));
        LogClipMessage(text, kLogModeWarning, this);
    }
    else if (bytes > 0)
    {
        const size_t first = len1 / bytes;
        AudioConversion::ToFloat(m_Format, ptr1, data, first);
        if (ptr2 != nullptr)
            AudioConversion::ToFloat(m_Format, ptr2, data + first, len2 / bytes);
    }
    m_Sound.unlock(ptr1, ptr2, len1, len2);
    return true;
}

int GetAudioTypeFromExtension(const std::string& extension)
{
    // Compares exact lower-case text without a dot; InitStream lowers the case first. For any
    // other extension the caller has to pass the type itself.
    if (extension == "mp2" || extension == "mp3")
        return audiokit::kSoundTypeMpeg;
    if (extension == "wav")
        return audiokit::kSoundTypeWav;
    if (extension == "it")
        return audiokit::kSoundTypeIt;
    if (extension == "xm")
        return audiokit::kSoundTypeXm;
    if (extension == "s3m")
        return audiokit::kSoundTypeS3m;
    if (extension == "mod")
        return audiokit::kSoundTypeMod;
    return audiokit::kSoundTypeUnknown;
}

bool AudioClip::InitStream(WWW* download, bool streams, int type)
{
    m_Download = download;
    if (download != nullptr)
    {
        const char* url = download->GetUrl();
        const std::string address = url != nullptr ? url : "";
        // A type given by the caller wins; the address is looked at only when type is 0. A null
        // address counts as empty and so yields no type.
        m_Type = type != 0 ? type : GetAudioTypeFromExtension(ToLowerCopy(PathExtension(address)));
        if (m_Type == audiokit::kSoundTypeUnknown)
        {
            char text[1024];
            std::snprintf(text, sizeof(text),
                          "Unable to determine the audio type from the URL (%s) . Please specify the type.",
                          address.c_str());
            LogClipMessage(text, kLogModeError, nullptr);
            m_Download = nullptr;
            return false;
        }
        download->SetAudioClip(this);
        // Keeps the download alive for as long as the clip uses it; the destructor gives the
        // reference back.
        download->Retain();
    }
    m_DownloadStreams = streams;
    m_FromDownload = true;
    // Runs after both download fields are set, because CreateKitSound branches on them. Its result
    // is ignored: a sample whose download is unfinished has no sound yet, and IsReadyToPlay makes
    // it later.
    Reload();
    return true;
}

bool AudioClip::CreateUserSound(const std::string& name, int length, int channels, int frequency, bool is3D,
                                bool streams)
{
    ReleaseSounds();
    m_IsScriptFed = true;
    m_ScriptLength = length;
    m_ScriptStreams = streams;
    m_Channels = channels;
    m_Frequency = frequency;
    // Set by hand because this path calls CreateKitSound directly and skips ReadSoundFormat. Float
    // samples take 32 bits, which matches the sizeof(float) in GetScriptSoundBytes.
    m_Format = audiokit::kFormatPcmFloat;
    m_BitsPerSample = 32;
    m_3D = is3D;
    SetName(name.c_str());
    // The methods are looked up before the sound is made, since the sound is created with the PCM
    // callbacks attached.
    CacheScriptCallbacks();
    m_Sound = CreateKitSound();
    // A stream plays on one channel: the sound is the first instance, as Reload makes it.
    if (HasSound() && IsStreamed() && !m_UseHardware)
        m_StreamInstances.emplace_back(m_Sound, audiokit::Channel{});
    RegisterRuntimeCreatedObject(this);
    // True even if the kit made no sound, for example with a length of 0; HasSound tells the
    // difference.
    return true;
}

void AudioClip::CacheScriptCallbacks()
{
    m_ScriptDomain = mono_domain_get();
    // Cleared first, so a clip without a scripting wrapper ends up with null callbacks instead of
    // ones from an earlier call.
    m_ReadCallback = nullptr;
    m_SetPositionCallback = nullptr;
    auto* instance = reinterpret_cast<MonoObject*>(GetOrCreateScriptingWrapper(this));
    if (instance == nullptr)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    // The methods are found by name with one parameter, so the managed class must keep these exact
    // names. Mono returns null when there is no match, so users of the pointer have to allow for
    // that.
    m_ReadCallback = mono_class_get_method_from_name(klass, "InvokePCMReaderCallback_Internal", 1);
    m_SetPositionCallback = mono_class_get_method_from_name(klass, "InvokePCMSetPositionCallback_Internal", 1);
}

void RegisterAudioClipClass()
{
    RegisterClassAfterBase<AudioClip>(&RegisterNamedObjectClass, false);
}

void RegisterAudioClipCallbacks()
{
    RegisterClassCallbacks(AudioClip::GetClassIDStatic(), &RegisterAudioClipClass, nullptr, nullptr);
}
