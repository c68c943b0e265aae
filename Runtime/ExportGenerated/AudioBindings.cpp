#include "Runtime/ExportGenerated/AudioBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

// Managed exceptions raised here skip C++ destructors: every body resolves its receiver (and
// may raise) before it owns anything.
namespace
{
AudioClip& ClipReceiver(MonoObject* self)
{
    AudioClip* clip = ScriptingObjectToObject<AudioClip>(self);
    if (clip == nullptr)
        RaiseNullReferenceException();
    return *clip;
}

AudioListener& ListenerReceiver(MonoObject* self)
{
    AudioListener* listener = ScriptingObjectToObject<AudioListener>(self);
    if (listener == nullptr)
        RaiseNullReferenceException();
    return *listener;
}

float* FloatElements(MonoArray* array)
{
    return array != nullptr && GetScriptingArrayLength(array) > 0 ? mono_array_addr(array, float, 0) : nullptr;
}

// Managed bools are one byte; any non-zero value is true.
bool FromManagedBool(MonoBoolean value)
{
    return value != 0;
}

MonoBoolean ToManagedBool(bool value)
{
    return value ? 1 : 0;
}

// --- AudioListener

float AudioListener_Get_Custom_PropVolume()
{
    return GetAudioManager().GetVolume();
}

void AudioListener_Set_Custom_PropVolume(float volume)
{
    GetAudioManager().SetVolume(volume);
}

MonoBoolean AudioListener_Get_Custom_PropPause()
{
    return ToManagedBool(GetAudioManager().GetPause());
}

void AudioListener_Set_Custom_PropPause(MonoBoolean pause)
{
    GetAudioManager().SetPause(FromManagedBool(pause));
}

int AudioListener_Get_Custom_PropVelocityUpdateMode(MonoObject* self)
{
    return ListenerReceiver(self).GetVelocityUpdateMode();
}

void AudioListener_Set_Custom_PropVelocityUpdateMode(MonoObject* self, int mode)
{
    ListenerReceiver(self).SetVelocityUpdateMode(mode);
}

// The kit's master group, or false when the kit cannot give one.
bool GetMasterChannelGroup(audiokit::ChannelGroup& group)
{
    audiokit::System* system = GetAudioManager().GetAudioKitSystem();
    if (system == nullptr || system->getMasterChannelGroup(&group) != audiokit::kResultOk)
        return false;
    return !(group == audiokit::ChannelGroup{});
}

void AudioListener_CUSTOM_GetOutputDataHelper(MonoArray* samples, int channel)
{
    audiokit::ChannelGroup group;
    if (!GetMasterChannelGroup(group))
        return;
    group.getWaveData(FloatElements(samples), static_cast<int>(GetScriptingArrayLengthOrZero(samples)), channel);
}

void AudioListener_CUSTOM_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    audiokit::ChannelGroup group;
    if (!GetMasterChannelGroup(group))
        return;
    group.getSpectrum(FloatElements(samples), static_cast<int>(GetScriptingArrayLengthOrZero(samples)), channel,
                      window);
}

// --- AudioClip

// Whole frames in the array (unsigned division, the remainder dropped). A null array, or a clip
// without channels (made but never initialised, or a download still without its sound), moves no
// data: false, and nothing is locked.
bool FramesInArray(const AudioClip& clip, MonoArray* data, int& frames)
{
    const int channels = clip.GetChannelCount();
    if (data == nullptr || channels <= 0)
        return false;
    frames = static_cast<int>(static_cast<unsigned>(GetScriptingArrayLength(data)) / static_cast<unsigned>(channels));
    return true;
}

void AudioClip_CUSTOM_GetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = ClipReceiver(self);
    int frames = 0;
    if (FramesInArray(clip, data, frames))
        clip.GetData(mono_array_addr(data, float, 0), frames, offsetSamples);
}

void AudioClip_CUSTOM_SetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = ClipReceiver(self);
    int frames = 0;
    if (FramesInArray(clip, data, frames))
        clip.SetData(mono_array_addr(data, float, 0), frames, offsetSamples);
}

int AudioClip_Get_Custom_PropSamples(MonoObject* self)
{
    return static_cast<int>(ClipReceiver(self).GetSampleCount());
}

float AudioClip_Get_Custom_PropLength(MonoObject* self)
{
    return ClipReceiver(self).GetLength();
}

int AudioClip_Get_Custom_PropChannels(MonoObject* self)
{
    return ClipReceiver(self).GetChannelCount();
}

int AudioClip_Get_Custom_PropFrequency(MonoObject* self)
{
    return ClipReceiver(self).GetFrequency();
}

MonoBoolean AudioClip_Get_Custom_PropIsReadyToPlay(MonoObject* self)
{
    return ToManagedBool(ClipReceiver(self).IsReadyToPlay());
}

MonoObject* AudioClip_CUSTOM_Construct_Internal()
{
    auto* clip = static_cast<AudioClip*>(ProduceObject<AudioClip>(kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    Object::AllocateInstanceID(*clip);
    return ToMonoObject(GetOrCreateScriptingWrapper(clip));
}

void AudioClip_CUSTOM_Init_Internal(MonoObject* self, MonoString* name, int lengthSamples, int channels, int frequency,
                                    MonoBoolean is3D, MonoBoolean stream)
{
    AudioClip& clip = ClipReceiver(self);
    clip.CreateUserSound(ScriptingStringToUTF8(name), lengthSamples, static_cast<int16_t>(channels), frequency,
                         FromManagedBool(is3D), FromManagedBool(stream));
}

// --- AudioSettings

int AudioSettings_Get_Custom_PropDriverCaps()
{
    return GetAudioManager().GetDriverSpeakerMode();
}

int AudioSettings_Get_Custom_PropSpeakerMode()
{
    return GetAudioManager().GetSpeakerMode();
}

void AudioSettings_Set_Custom_PropSpeakerMode(int mode)
{
    GetAudioManager().SetSpeakerMode(mode);
}

int AudioSettings_Get_Custom_PropOutputSampleRate()
{
    audiokit::System* system = GetAudioManager().GetAudioKitSystem();
    int rate = 0;
    if (system == nullptr ||
        system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != audiokit::kResultOk)
        return 0;
    return rate;
}

void AudioSettings_Set_Custom_PropOutputSampleRate(int rate)
{
    if (AudioSettings_Get_Custom_PropOutputSampleRate() == rate)
        return;
    AudioManager& manager = GetAudioManager();
    manager.CloseAudioKit();
    // Linear resampling of 16-bit output, default output channels, up to 6 input channels.
    audiokit::System* system = manager.GetAudioKitSystem();
    if (system != nullptr && system->setSoftwareFormat(rate, 2, 0, 6, 1) != audiokit::kResultOk)
        ErrorString(FormatString("%dHz is an invalid output samplerate for this platform", rate).c_str());
    manager.RestartAudioKit();
}

void AudioSettings_CUSTOM_SetDSPBufferSize(int bufferLength, int numBuffers)
{
    AudioManager& manager = GetAudioManager();
    manager.CloseAudioKit();
    audiokit::System* system = manager.GetAudioKitSystem();
    if (system != nullptr &&
        system->setDSPBufferSize(static_cast<unsigned>(bufferLength), numBuffers) != audiokit::kResultOk)
        ErrorString(FormatString("DSP ringbuffer of %d samples (x %d) is invalid for this platform", bufferLength,
                                 numBuffers)
                        .c_str());
    manager.RestartAudioKit();
}

void AudioSettings_CUSTOM_GetDSPBufferSize(int* bufferLength, int* numBuffers)
{
    audiokit::System* system = GetAudioManager().GetAudioKitSystem();
    if (system == nullptr)
        return;
    unsigned length = 0;
    int count = 0;
    const audiokit::Result result = system->getDSPBufferSize(&length, &count);
    if (result != audiokit::kResultOk)
    {
        ErrorString(AudioKitErrorText(result));
        return;
    }
    *bufferLength = static_cast<int>(length);
    *numBuffers = count;
}

// --- Microphone

int RecordDevice(MonoString* deviceName)
{
    return GetAudioManager().GetRecordDeviceID(ScriptingStringToUTF8(deviceName));
}

MonoArray* Microphone_Get_Custom_PropDevices()
{
    return CreateScriptingStringArray(GetAudioManager().GetRecordDevices());
}

MonoObject* Microphone_CUSTOM_Start(MonoString* deviceName, MonoBoolean loop, int lengthSec, int frequency)
{
    AudioManager& manager = GetAudioManager();
    AudioClip* clip = manager.StartRecord(RecordDevice(deviceName), FromManagedBool(loop), lengthSec, frequency).Resolve();
    return clip != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(clip)) : nullptr;
}

void Microphone_CUSTOM_End(MonoString* deviceName)
{
    GetAudioManager().EndRecord(RecordDevice(deviceName));
}

MonoBoolean Microphone_CUSTOM_IsRecording(MonoString* deviceName)
{
    return ToManagedBool(GetAudioManager().IsRecording(RecordDevice(deviceName)));
}

int Microphone_CUSTOM_GetPosition(MonoString* deviceName)
{
    return static_cast<int>(GetAudioManager().GetRecordPosition(RecordDevice(deviceName)));
}

void Microphone_CUSTOM_GetDeviceCaps(MonoString* deviceName, int* minFreq, int* maxFreq)
{
    GetAudioManager().GetRecordDeviceCaps(RecordDevice(deviceName), minFreq, maxFreq);
}

const ScriptingInternalCall kAudioListenerInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.AudioListener::get_volume", &AudioListener_Get_Custom_PropVolume),
    MakeScriptingInternalCall("TovakEngine.AudioListener::set_volume", &AudioListener_Set_Custom_PropVolume),
    MakeScriptingInternalCall("TovakEngine.AudioListener::get_pause", &AudioListener_Get_Custom_PropPause),
    MakeScriptingInternalCall("TovakEngine.AudioListener::set_pause", &AudioListener_Set_Custom_PropPause),
    MakeScriptingInternalCall("TovakEngine.AudioListener::get_velocityUpdateMode",
                              &AudioListener_Get_Custom_PropVelocityUpdateMode),
    MakeScriptingInternalCall("TovakEngine.AudioListener::set_velocityUpdateMode",
                              &AudioListener_Set_Custom_PropVelocityUpdateMode),
    MakeScriptingInternalCall("TovakEngine.AudioListener::GetOutputDataHelper", &AudioListener_CUSTOM_GetOutputDataHelper),
    MakeScriptingInternalCall("TovakEngine.AudioListener::GetSpectrumDataHelper",
                              &AudioListener_CUSTOM_GetSpectrumDataHelper),
};

const ScriptingInternalCall kAudioClipInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.AudioClip::Construct_Internal", &AudioClip_CUSTOM_Construct_Internal),
    MakeScriptingInternalCall("TovakEngine.AudioClip::Init_Internal", &AudioClip_CUSTOM_Init_Internal),
    MakeScriptingInternalCall("TovakEngine.AudioClip::SetData", &AudioClip_CUSTOM_SetData),
    MakeScriptingInternalCall("TovakEngine.AudioClip::GetData", &AudioClip_CUSTOM_GetData),
    MakeScriptingInternalCall("TovakEngine.AudioClip::get_samples", &AudioClip_Get_Custom_PropSamples),
    MakeScriptingInternalCall("TovakEngine.AudioClip::get_length", &AudioClip_Get_Custom_PropLength),
    MakeScriptingInternalCall("TovakEngine.AudioClip::get_channels", &AudioClip_Get_Custom_PropChannels),
    MakeScriptingInternalCall("TovakEngine.AudioClip::get_frequency", &AudioClip_Get_Custom_PropFrequency),
    MakeScriptingInternalCall("TovakEngine.AudioClip::get_isReadyToPlay", &AudioClip_Get_Custom_PropIsReadyToPlay),
};

const ScriptingInternalCall kAudioSettingsInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.AudioSettings::get_speakerMode", &AudioSettings_Get_Custom_PropSpeakerMode),
    MakeScriptingInternalCall("TovakEngine.AudioSettings::set_speakerMode", &AudioSettings_Set_Custom_PropSpeakerMode),
    MakeScriptingInternalCall("TovakEngine.AudioSettings::get_driverCaps", &AudioSettings_Get_Custom_PropDriverCaps),
    MakeScriptingInternalCall("TovakEngine.AudioSettings::get_outputSampleRate",
                              &AudioSettings_Get_Custom_PropOutputSampleRate),
    MakeScriptingInternalCall("TovakEngine.AudioSettings::set_outputSampleRate",
                              &AudioSettings_Set_Custom_PropOutputSampleRate),
    MakeScriptingInternalCall("TovakEngine.AudioSettings::GetDSPBufferSize", &AudioSettings_CUSTOM_GetDSPBufferSize),
    MakeScriptingInternalCall("TovakEngine.AudioSettings::SetDSPBufferSize", &AudioSettings_CUSTOM_SetDSPBufferSize),
};

const ScriptingInternalCall kMicrophoneInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Microphone::get_devices", &Microphone_Get_Custom_PropDevices),
    MakeScriptingInternalCall("TovakEngine.Microphone::Start", &Microphone_CUSTOM_Start),
    MakeScriptingInternalCall("TovakEngine.Microphone::End", &Microphone_CUSTOM_End),
    MakeScriptingInternalCall("TovakEngine.Microphone::IsRecording", &Microphone_CUSTOM_IsRecording),
    MakeScriptingInternalCall("TovakEngine.Microphone::GetPosition", &Microphone_CUSTOM_GetPosition),
    MakeScriptingInternalCall("TovakEngine.Microphone::GetDeviceCaps", &Microphone_CUSTOM_GetDeviceCaps),
};
} // namespace

std::span<const ScriptingInternalCall> GetAudioListenerInternalCalls()
{
    return kAudioListenerInternalCalls;
}

std::span<const ScriptingInternalCall> GetAudioClipInternalCalls()
{
    return kAudioClipInternalCalls;
}

std::span<const ScriptingInternalCall> GetAudioSettingsInternalCalls()
{
    return kAudioSettingsInternalCalls;
}

std::span<const ScriptingInternalCall> GetMicrophoneInternalCalls()
{
    return kMicrophoneInternalCalls;
}
