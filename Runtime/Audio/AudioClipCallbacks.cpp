/*
 * Feeds kit sounds whose data arrives or is made while they play. For a download, the installed
 * hook builds an AudioClip around it; the kit then opens the download, receives a
 * DownloadFileHandle holding its read position, and reads, seeks and closes through that record.
 * Open and read look at the received bytes under the download's partial-data lock. For a
 * script-fed sound, the sound's user data leads to the clip, the thread attaches to the clip's
 * domain, and the clip's managed method fills or repositions the samples.
 */
#include "Runtime/Audio/AudioClipCallbacks.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/ExportGenerated/WWWBindings.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The user data is cast without a type check, so a sound that uses the PCM callbacks must carry
// its AudioClip there, or null.
AudioClip* ClipOfSound(audiokit::Sound sound)
{
    void* userData = nullptr;
    if (sound.getUserData(&userData) != audiokit::kResultOk)
        return nullptr;
    return static_cast<AudioClip*>(userData);
}

// Invokes one callback method of the clip's managed object; false (logged) when it threw.
bool InvokeClipCallback(AudioClip& clip, MonoObject* instance, MonoMethod* method, void* argument)
{
    // Mono takes a reference argument as the object pointer itself and a value argument as a
    // pointer to the value, so the read callback passes its array and the position callback the
    // address of an int.
    void* arguments[1] = {argument};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception == nullptr)
        return true;
    LogScriptingException(exception, clip.GetInstanceID(), std::string());
    return false;
}

_MonoObject* GetAudioClipFromDownload(WWW& download, bool threeD, bool stream, int audioType)
{
    auto* clip = static_cast<AudioClip*>(
        CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    // Defaults come first so that they cannot overwrite the 3D flag set next.
    clip->ResetDefaults();
    clip->m_3D = threeD;
    if (!clip->InitStream(&download, stream, audioType))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return reinterpret_cast<_MonoObject*>(GetOrCreateScriptingWrapper(clip));
}
} // namespace

uint32_t EstimateDownloadSize(uint64_t received, float progress)
{
    constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
    // Written as a negation so that a NaN progress also counts as unknown.
    if (!(progress > 0.0f))
        return kUnknownSize;
    // For example, 1000 bytes at progress 0.25 give 4000. The range test below must precede the
    // cast, because converting a double that does not fit uint32_t is undefined.
    const double estimate = static_cast<double>(received) / static_cast<double>(progress);
    if (!std::isfinite(estimate) || estimate >= 4294967296.0)
        return kUnknownSize;
    return static_cast<uint32_t>(estimate);
}

audiokit::Result AudioClipFileOpen(const char* name, int, unsigned* size, void** handle, void** userdata)
{
    // The kit's file name is the download itself.
    WWW* download = reinterpret_cast<WWW*>(const_cast<char*>(name));
    if (download == nullptr || size == nullptr || handle == nullptr || userdata == nullptr)
        return audiokit::kResultInvalidParam;
    download->LockPartialData();
    const size_t received = download->GetSize();
    if (received == 0)
    {
        download->UnlockPartialData();
        return audiokit::kResultNotReady;
    }
    // Allocated only once some bytes are in, so a not-ready answer leaves nothing to free; from
    // here the kit holds the record until the close callback deletes it.
    auto* file = new DownloadFileHandle;
    file->download = download;
    file->size = EstimateDownloadSize(received, download->GetProgress());
    *size = file->size;
    *handle = download;
    *userdata = file;
    download->UnlockPartialData();
    return audiokit::kResultOk;
}

audiokit::Result AudioClipFileClose(void* handle, void* userdata)
{
    if (handle == nullptr)
        return audiokit::kResultInvalidParam;
    delete static_cast<DownloadFileHandle*>(userdata);
    return audiokit::kResultOk;
}

audiokit::Result AudioClipFileRead(void* handle, void* buffer, unsigned bytes, unsigned* got, void* userdata)
{
    auto* file = static_cast<DownloadFileHandle*>(userdata);
    if (handle == nullptr || file == nullptr || got == nullptr)
        return audiokit::kResultInvalidParam;
    WWW* download = static_cast<WWW*>(handle);
    download->LockPartialData();
    const uint8_t* data = download->GetData();
    const size_t received = download->GetSize();
    // A seek is checked against the estimated size, not the received bytes, so the position can
    // lie ahead of the data; without this test the unsigned subtraction below would wrap.
    if (received < file->position)
    {
        download->UnlockPartialData();
        return audiokit::kResultNotReady;
    }
    // With 1000 bytes received, position 900 and a request for 256, this copies 100 and moves the
    // position to 1000; the short count then decides the result.
    const size_t count = std::min<size_t>(received - file->position, bytes);
    if (count > 0)
        std::memcpy(buffer, data + file->position, count);
    *got = static_cast<unsigned>(count);
    file->position += static_cast<uint32_t>(count);
    // Sampled under the same lock as the received size; read later, it could report a finished
    // download for a count taken before the last bytes came, ending the sound early.
    const bool finished = download->GetProgress() >= 1.0f;
    download->UnlockPartialData();
    if (count < bytes)
    {
        // Still arriving: not ready yet, the kit asks again; the end only once all is in.
        return finished ? audiokit::kResultEndOfFile : audiokit::kResultNotReady;
    }
    return audiokit::kResultOk;
}

audiokit::Result AudioClipFileSeek(void* handle, unsigned position, void* userdata)
{
    auto* file = static_cast<DownloadFileHandle*>(userdata);
    if (handle == nullptr || file == nullptr)
        return audiokit::kResultInvalidParam;
    const AudioClip* clip = static_cast<WWW*>(handle)->GetAudioClip();
    // With the unknown size 0xFFFFFFFF, every unsigned position passes the size test.
    if ((clip != nullptr && clip->GetDownloadStreams()) || position > file->size)
        return audiokit::kResultSeekFailed;
    file->position = position;
    return audiokit::kResultOk;
}

audiokit::Result AudioClipScriptPcmRead(audiokit::Sound sound, void* data, unsigned bytes)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return audiokit::kResultOk;
    ScriptingThreadScope attach(clip->GetScriptDomain());
    // No free attach slot: no managed code here; the kit's zeros stay.
    if (!attach.CanRunScripts())
        return audiokit::kResultOk;
    AudioManager* manager = GetAudioManagerPtr();
    ScriptSampleBuffers* buffers = manager != nullptr ? manager->GetScriptSampleBuffers() : nullptr;
    auto* instance = reinterpret_cast<MonoObject*>(clip->GetScriptingWrapper());
    MonoMethod* method = clip->GetReadCallbackMethod();
    if (buffers == nullptr || instance == nullptr || method == nullptr)
        return audiokit::kResultOk;

    // Never show the script more than the array holds: a larger request goes in parts of whole frames.
    const unsigned channels = static_cast<unsigned>(std::max(1, clip->GetChannelCount()));
    // Rounds down to whole frames: 4096 floats at 6 channels give 4092, so a request for 12000
    // floats runs as 4092, 4092 and 3816.
    const unsigned partFloats = static_cast<unsigned>(buffers->GetClipAllocated()) / channels * channels;
    if (partFloats == 0)
        return audiokit::kResultOk;
    float* out = static_cast<float*>(data);
    const unsigned total = bytes / sizeof(float);
    for (unsigned done = 0; done < total;)
    {
        const unsigned count = std::min(partFloats, total - done);
        MonoArray* array = buffers->GetClipArray(static_cast<int>(count));
        // After an exception the parts already copied stay, and the rest of the buffer is left
        // untouched.
        if (!InvokeClipCallback(*clip, instance, method, array))
            break;
        std::memcpy(out + done, mono_array_addr_with_size(array, sizeof(float), 0), count * sizeof(float));
        done += count;
    }
    return audiokit::kResultOk;
}

audiokit::Result AudioClipScriptPcmSetPosition(audiokit::Sound sound, int, unsigned position, unsigned)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return audiokit::kResultOk;
    ScriptingThreadScope attach(clip->GetScriptDomain());
    if (!attach.CanRunScripts())
        return audiokit::kResultOk;
    auto* instance = reinterpret_cast<MonoObject*>(clip->GetScriptingWrapper());
    MonoMethod* method = clip->GetSetPositionCallbackMethod();
    if (instance == nullptr || method == nullptr)
        return audiokit::kResultOk;
    int samples = static_cast<int>(position);
    InvokeClipCallback(*clip, instance, method, &samples);
    return audiokit::kResultOk;
}

void InstallWWWAudioClipHook()
{
    // Reads the current hooks and changes one, so the others stay installed.
    WWWMediaHooks hooks = GetWWWMediaHooks();
    hooks.getAudioClip = &GetAudioClipFromDownload;
    SetWWWMediaHooks(hooks);
}
