/*
 * Exposes the audio engine to managed scripts as Mono internal calls: listener, clips, sources,
 * settings, microphone, reverb zones and filters. A call on an object first turns the managed
 * object into its native component, then reads or changes that component; global calls go to the
 * shared AudioManager or to the audio kit system it holds. Arguments and results are converted at
 * this border (bools, strings, arrays, wrappers, sample counts). Tables pair each managed name
 * with its function, and the functions at the end hand those tables out. Changing the output rate
 * or the DSP buffer closes the audio kit and then restarts it.
 */
#include "Runtime/ExportGenerated/AudioBindings.h"

#include <mono/metadata/object.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilterComponents.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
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
// Gives a reference, so callers need no null check: when no native clip can be had, control leaves
// through a managed exception and never returns to the caller.
AudioClip& ClipReceiver(MonoObject* self)
{
    return ScriptingReceiver<AudioClip>(self);
}

// Only the velocity update mode needs a listener object. Volume, pause and the two data helpers
// work on global audio state and take no receiver.
AudioListener& ListenerReceiver(MonoObject* self)
{
    return ScriptingReceiver<AudioListener>(self);
}

// Address of the first element, or null for a null or empty array, which has no element 0 to point
// at. Callers pair it with GetScriptingArrayLengthOrZero, so both cases reach the audio code as a
// null pointer with length 0. The pointer leads into the managed array itself, so use it only
// during the call and do not store it.
float* FloatElements(MonoArray* array)
{
    return array != nullptr && GetScriptingArrayLength(array) > 0 ? mono_array_addr(array, float, 0) : nullptr;
}

// Managed bools are one byte; any non-zero value is true.
bool FromManagedBool(MonoBoolean value)
{
    return value != 0;
}

// Writes exactly 1 or 0, so managed code that compares or copies the byte sees one form of true.
MonoBoolean ToManagedBool(bool value)
{
    return value ? 1 : 0;
}

// --- AudioListener

float AudioListener_Get_Custom_PropVolume()
{
    // The listener volume is a single value held by the audio manager, not by a listener
    // component, so this call has no receiver and works in a scene without a listener.
    return GetAudioManager().GetVolume();
}

void AudioListener_Set_Custom_PropVolume(float volume)
{
    // The value goes to the manager as given; this layer applies no range of its own.
    GetAudioManager().SetVolume(volume);
}

MonoBoolean AudioListener_Get_Custom_PropPause()
{
    // Pause is global like the volume: one flag in the manager, whichever listener is active.
    return ToManagedBool(GetAudioManager().GetPause());
}

void AudioListener_Set_Custom_PropPause(MonoBoolean pause)
{
    // The managed byte is turned into a real bool first, so a value such as 2 still counts as
    // true.
    GetAudioManager().SetPause(FromManagedBool(pause));
}

int AudioListener_Get_Custom_PropVelocityUpdateMode(MonoObject* self)
{
    // The mode crosses the border as a plain integer in both directions, so the managed enum's
    // numbers must agree with those the native listener uses.
    return ListenerReceiver(self).GetVelocityUpdateMode();
}

void AudioListener_Set_Custom_PropVelocityUpdateMode(MonoObject* self, int mode)
{
    ListenerReceiver(self).SetVelocityUpdateMode(mode);
}

// The kit's master group, or false when the kit cannot give one.
bool GetMasterChannelGroup(audiokit::ChannelGroup& group)
{
    // Two things can fail here: there may be no kit system at all, or the system may refuse the
    // request. The null test must come first, since the second half calls through the pointer.
    audiokit::System* system = GetAudioManager().GetAudioKitSystem();
    if (system == nullptr || system->getMasterChannelGroup(&group) != audiokit::kResultOk)
        return false;
    // A successful call may still leave the handle at its default value, which names no group.
    // Comparing with a default-made handle catches that case, so true means the group can be used.
    return !(group == audiokit::ChannelGroup{});
}

// Reads the final mix from the kit's master group, where the AudioSource version reads one source.
// The script's array is filled in place, and when there is no master group it is left as it was.
void AudioListener_CUSTOM_GetOutputDataHelper(MonoArray* samples, int channel)
{
    audiokit::ChannelGroup group;
    if (!GetMasterChannelGroup(group))
        return;
    // The array's length decides how many values are asked for: an array of 512 floats requests
    // 512. The kit's result code is not turned into an exception or a log line.
    group.getWaveData(FloatElements(samples), static_cast<int>(GetScriptingArrayLengthOrZero(samples)), channel);
}

// The spectrum counterpart of the helper above, with the same quiet return when there is no master
// group. The window number selects the kit's analysis window and is passed on as an integer.
void AudioListener_CUSTOM_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    audiokit::ChannelGroup group;
    if (!GetMasterChannelGroup(group))
        return;
    // The number of spectrum values is again the array's length, so a script picks the resolution
    // by the size of the array it passes.
    group.getSpectrum(FloatElements(samples), static_cast<int>(GetScriptingArrayLengthOrZero(samples)), channel,
                      window);
}

// --- AudioClip

// Whole frames in the array (unsigned division, the remainder dropped). A null array, or a clip
// without channels (made but never initialised, or a download still without its sound), moves no
// data: false, and nothing is locked.
bool FramesInArray(const AudioClip& clip, MonoArray* data, int& frames)
{
    // The channel count is the divisor below, so zero has to be ruled out first. A negative count
    // is refused as well, because it would turn into a huge number once cast to unsigned.
    const int channels = clip.GetChannelCount();
    if (data == nullptr || channels <= 0)
        return false;
    // With 1000 floats and 6 channels this gives 166 frames, which cover 996 floats; the last 4
    // are not counted. An array shorter than one frame gives 0 frames but still returns true.
    frames = static_cast<int>(static_cast<unsigned>(GetScriptingArrayLength(data)) / static_cast<unsigned>(channels));
    return true;
}

// Copies sound out of the clip into the script's array. The clip is resolved before the array is
// looked at, so a missing clip raises even when the array is null.
void AudioClip_CUSTOM_GetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = ClipReceiver(self);
    int frames = 0;
    // The clip is given frames, not floats: a stereo clip with a 2000-float array is asked for
    // 1000 frames. The offset is passed on unchanged.
    if (FramesInArray(clip, data, frames))
        clip.GetData(mono_array_addr(data, float, 0), frames, offsetSamples);
}

// The reverse of GetData: the script's floats go into the clip, under the same frame count rule
// and with the same quiet return for a null array or a clip without channels.
void AudioClip_CUSTOM_SetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = ClipReceiver(self);
    int frames = 0;
    // The array's memory is handed over directly, without a copy in between. Values are
    // interleaved by channel, which is why the length is divided by the channel count.
    if (FramesInArray(clip, data, frames))
        clip.SetData(mono_array_addr(data, float, 0), frames, offsetSamples);
}

int AudioClip_Get_Custom_PropSamples(MonoObject* self)
{
    // The managed property is an int, so the native count is converted here.
    return static_cast<int>(ClipReceiver(self).GetSampleCount());
}

float AudioClip_Get_Custom_PropLength(MonoObject* self)
{
    // The length comes from the clip itself and is not worked out here from the sample count and
    // frequency.
    return ClipReceiver(self).GetLength();
}

int AudioClip_Get_Custom_PropChannels(MonoObject* self)
{
    // This is the same count that FramesInArray divides by, so a script can use it to size its
    // arrays: frames wanted times channels.
    return ClipReceiver(self).GetChannelCount();
}

int AudioClip_Get_Custom_PropFrequency(MonoObject* self)
{
    return ClipReceiver(self).GetFrequency();
}

MonoBoolean AudioClip_Get_Custom_PropIsReadyToPlay(MonoObject* self)
{
    // Lets a script poll a clip whose sound is still arriving, such as a download, before it tries
    // to play it.
    return ToManagedBool(ClipReceiver(self).IsReadyToPlay());
}

// First of two steps in making a clip from script. This one creates an empty native clip and its
// managed wrapper; Init_Internal then gives it a name, a format and its sound. Until then the clip
// has no channels, and GetData and SetData move nothing.
MonoObject* AudioClip_CUSTOM_Construct_Internal()
{
    auto* clip = static_cast<AudioClip*>(ProduceObject<AudioClip>(kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    // The object gets its instance ID before a wrapper is asked for, so it already has its
    // identity when managed code first sees it.
    Object::AllocateInstanceID(*clip);
    // The wrapper is what the script receives; the native clip stays an engine object behind it.
    return ToMonoObject(GetOrCreateScriptingWrapper(clip));
}

void AudioClip_CUSTOM_Init_Internal(MonoObject* self, MonoString* name, int lengthSamples, int channels, int frequency,
                                    MonoBoolean is3D, MonoBoolean stream)
{
    // The receiver is resolved on its own line, before the name is converted. If the lookup
    // raises, no C++ string exists yet whose destructor would be skipped.
    AudioClip& clip = ClipReceiver(self);
    // The channel count is narrowed to 16 bits here, while length and frequency stay full
    // integers. Both managed bools are converted on the way.
    clip.CreateUserSound(ScriptingStringToUTF8(name), lengthSamples, static_cast<int16_t>(channels), frequency,
                         FromManagedBool(is3D), FromManagedBool(stream));
}

// --- AudioSettings

int AudioSettings_Get_Custom_PropDriverCaps()
{
    // The mode reported for the driver, as opposed to the mode the engine is using, which the
    // speakerMode property returns.
    return GetAudioManager().GetDriverSpeakerMode();
}

int AudioSettings_Get_Custom_PropSpeakerMode()
{
    // The mode the audio manager currently holds; a script can compare it with driverCaps to see
    // whether the two differ.
    return GetAudioManager().GetSpeakerMode();
}

void AudioSettings_Set_Custom_PropSpeakerMode(int mode)
{
    // Any work needed to apply the new mode is left to the audio manager, unlike the sample rate
    // and buffer setters below, which close and restart the kit themselves.
    GetAudioManager().SetSpeakerMode(mode);
}

// Asks the kit on every call and stores nothing, so the answer follows a restart. The result is 0
// when there is no system or the query fails, and the setter below relies on that.
int AudioSettings_Get_Custom_PropOutputSampleRate()
{
    audiokit::System* system = GetAudioManager().GetAudioKitSystem();
    int rate = 0;
    // Only the rate is wanted, so null is passed for the other five outputs.
    if (system == nullptr ||
        system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != audiokit::kResultOk)
        return 0;
    return rate;
}

// Changes the mixer's output rate. The format is set between closing and restarting the kit, so a
// call with a new rate interrupts all audio.
void AudioSettings_Set_Custom_PropOutputSampleRate(int rate)
{
    // Setting the current rate again is free: with 48000 active, asking for 48000 returns before
    // anything is closed. If the current rate cannot be read it counts as 0, so a real rate still
    // goes through.
    if (AudioSettings_Get_Custom_PropOutputSampleRate() == rate)
        return;
    AudioManager& manager = GetAudioManager();
    // The order matters: close, set the format, restart. The system pointer is fetched after the
    // close, so it is the one valid at that point and not one read earlier.
    manager.CloseAudioKit();
    // Linear resampling of 16-bit output, default output channels, up to 6 input channels.
    audiokit::System* system = manager.GetAudioKitSystem();
    // A refused rate is logged and raises nothing. Without a system there is nothing to set and no
    // message, and control moves on to the restart.
    if (system != nullptr && system->setSoftwareFormat(rate, 2, 0, 6, 1) != audiokit::kResultOk)
        ErrorString(FormatString("%dHz is an invalid output samplerate for this platform", rate).c_str());
    // Runs whether or not the format was accepted. Returning early on an error would leave the kit
    // closed and the game silent.
    manager.RestartAudioKit();
}

// Follows the same close, set and restart order as the sample rate setter, but without a test for
// unchanged values: every call restarts the kit, even with the sizes already in use.
void AudioSettings_CUSTOM_SetDSPBufferSize(int bufferLength, int numBuffers)
{
    AudioManager& manager = GetAudioManager();
    manager.CloseAudioKit();
    audiokit::System* system = manager.GetAudioKitSystem();
    // The two numbers describe a ring of buffers: 1024 with 4 means four buffers of 1024 samples,
    // 4096 in all. A refusal is logged with both numbers.
    if (system != nullptr &&
        system->setDSPBufferSize(static_cast<unsigned>(bufferLength), numBuffers) != audiokit::kResultOk)
        ErrorString(FormatString("DSP ringbuffer of %d samples (x %d) is invalid for this platform", bufferLength,
                                 numBuffers)
                        .c_str());
    // As with the sample rate, the restart must also follow a refused setting, or audio would stay
    // closed.
    manager.RestartAudioKit();
}

// Reports both numbers through the caller's pointers. They are written only on success, so after a
// failure the caller still has the values it put there.
void AudioSettings_CUSTOM_GetDSPBufferSize(int* bufferLength, int* numBuffers)
{
    audiokit::System* system = GetAudioManager().GetAudioKitSystem();
    // Having no system is a quiet return, while a failed query below is logged.
    if (system == nullptr)
        return;
    // The kit writes an unsigned length, whereas the managed side expects an int. Using locals
    // also keeps a half-finished result away from the caller.
    unsigned length = 0;
    int count = 0;
    const audiokit::Result result = system->getDSPBufferSize(&length, &count);
    if (result != audiokit::kResultOk)
    {
        // The message is the kit's own text for the result code, unlike the setter, which builds a
        // message from the requested sizes.
        ErrorString(AudioKitErrorText(result));
        // Leaves before the two writes below, so values from a failed query never reach the
        // script.
        return;
    }
    *bufferLength = static_cast<int>(length);
    *numBuffers = count;
}

// --- Microphone

int RecordDevice(MonoString* deviceName)
{
    // Turns the script's device name into the number the manager uses. Every Microphone call that
    // takes a name looks it up again, so scripts deal in names only and no device number is kept
    // between calls.
    return GetAudioManager().GetRecordDeviceID(ScriptingStringToUTF8(deviceName));
}

MonoArray* Microphone_Get_Custom_PropDevices()
{
    // Builds a new managed string array on each call; a script that needs the list often should
    // hold on to it.
    return CreateScriptingStringArray(GetAudioManager().GetRecordDevices());
}

// Starts recording and returns the clip that receives the sound, so a script can read or play it
// while recording goes on. The length is in seconds and the frequency in samples per second: 10
// and 44100 ask for 441000 frames.
MonoObject* Microphone_CUSTOM_Start(MonoString* deviceName, MonoBoolean loop, int lengthSec, int frequency)
{
    AudioManager& manager = GetAudioManager();
    // The manager returns a reference to a clip, not a pointer; Resolve gives null when there is
    // no clip behind it.
    AudioClip* clip = manager.StartRecord(RecordDevice(deviceName), FromManagedBool(loop), lengthSec, frequency).Resolve();
    // A recording that yields no clip reaches the script as null, not as an exception.
    return clip != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(clip)) : nullptr;
}

void Microphone_CUSTOM_End(MonoString* deviceName)
{
    // The name must lead to the same device as the one given to Start, since the recording is
    // found by device and not by clip.
    GetAudioManager().EndRecord(RecordDevice(deviceName));
}

MonoBoolean Microphone_CUSTOM_IsRecording(MonoString* deviceName)
{
    // Answers for one device, so recordings on different devices are asked about separately.
    return ToManagedBool(GetAudioManager().IsRecording(RecordDevice(deviceName)));
}

int Microphone_CUSTOM_GetPosition(MonoString* deviceName)
{
    // Converted to int for the managed side. The position is that of the recording, not of any
    // source playing the clip.
    return static_cast<int>(GetAudioManager().GetRecordPosition(RecordDevice(deviceName)));
}

void Microphone_CUSTOM_GetDeviceCaps(MonoString* deviceName, int* minFreq, int* maxFreq)
{
    // The script's two output pointers go straight to the manager, which fills them; nothing is
    // written to them here.
    GetAudioManager().GetRecordDeviceCaps(RecordDevice(deviceName), minFreq, maxFreq);
}

// --- AudioSource

AudioSource& SourceReceiver(MonoObject* self)
{
    // Shared by the AudioSource calls that act on a real source. The retired roll-off properties
    // further down do not use it, and so never raise for a missing one.
    return ScriptingReceiver<AudioSource>(self);
}

// The kit's output rate; 44100 (the delay's own rate) when the kit has none to give.
double OutputRateForDelay()
{
    // The same query as the outputSampleRate getter, but with another fallback. A rate of 0 would
    // shrink every delay to nothing, whereas 44100 makes the ratio 1 and leaves the delay as it
    // was given.
    audiokit::System* system = GetAudioManager().GetAudioKitSystem();
    int rate = 0;
    if (system == nullptr ||
        system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != audiokit::kResultOk)
        return 44100.0;
    return static_cast<double>(rate);
}

// A delay counted at 44100 Hz as a count at the output rate. Saturates: a double at or above 2^64
// has no unsigned 64-bit value.
uint64_t ConvertPlayDelay(uint64_t delay)
{
    // The common case of playing at once ends here, without asking the kit for its rate.
    if (delay == 0)
        return 0;
    // At an output rate of 88200 the ratio is 2, so a delay of 22050 (half a second) becomes
    // 44100, which is still half a second. The work is done in double because the ratio is seldom
    // a whole number.
    const double samples = static_cast<double>(delay) * (OutputRateForDelay() / 44100.0);
    // Written as a negated test so that NaN is caught too: every comparison with NaN is false. A
    // reported rate of 0 also ends here.
    if (!(samples > 0.0))
        return 0;
    // The constant is 2^64. The largest 64-bit integer cannot be held exactly in a double and
    // would round up to this same value, so the test is "at or above" and the limit is returned as
    // an integer.
    if (samples >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    // The fraction is dropped: at an output rate of 22050 a delay of 3 becomes 1.5, and so 1.
    return static_cast<uint64_t>(samples);
}

// The short pairs from here on resolve the source and forward one value. Writes go through the
// source's setter methods, so the component can react to the change; reads use an accessor or the
// stored field.
float AudioSource_Get_Custom_PropVolume(MonoObject* self) { return SourceReceiver(self).GetVolume(); }
void AudioSource_Set_Custom_PropVolume(MonoObject* self, float value) { SourceReceiver(self).SetVolume(value); }
float AudioSource_Get_Custom_PropPitch(MonoObject* self) { return SourceReceiver(self).GetPitch(); }
void AudioSource_Set_Custom_PropPitch(MonoObject* self, float value) { SourceReceiver(self).SetPitch(value); }
// Reads the stored field, while the matching setter goes through SetPan. Keep writes on that path,
// since a bare store would bypass whatever SetPan does.
float AudioSource_Get_Custom_PropPan(MonoObject* self) { return SourceReceiver(self).Pan2D; }
void AudioSource_Set_Custom_PropPan(MonoObject* self, float value) { SourceReceiver(self).SetPan(value); }
float AudioSource_Get_Custom_PropPanLevel(MonoObject* self) { return SourceReceiver(self).GetPanLevel(); }
void AudioSource_Set_Custom_PropPanLevel(MonoObject* self, float value) { SourceReceiver(self).SetPanLevel(value); }
float AudioSource_Get_Custom_PropSpread(MonoObject* self) { return SourceReceiver(self).GetSpread(); }
void AudioSource_Set_Custom_PropSpread(MonoObject* self, float value) { SourceReceiver(self).SetSpread(value); }
// Another direct field read paired with a setter method, as with pan, Doppler level, loop, mute
// and bypassEffects.
int AudioSource_Get_Custom_PropPriority(MonoObject* self) { return SourceReceiver(self).Priority; }
void AudioSource_Set_Custom_PropPriority(MonoObject* self, int value) { SourceReceiver(self).SetPriority(value); }
float AudioSource_Get_Custom_PropDopplerLevel(MonoObject* self) { return SourceReceiver(self).DopplerLevel; }
void AudioSource_Set_Custom_PropDopplerLevel(MonoObject* self, float value) { SourceReceiver(self).SetDopplerLevel(value); }
float AudioSource_Get_Custom_PropMinDistance(MonoObject* self) { return SourceReceiver(self).GetMinDistance(); }
void AudioSource_Set_Custom_PropMinDistance(MonoObject* self, float value) { SourceReceiver(self).SetMinDistance(value); }
float AudioSource_Get_Custom_PropMaxDistance(MonoObject* self) { return SourceReceiver(self).GetMaxDistance(); }
void AudioSource_Set_Custom_PropMaxDistance(MonoObject* self, float value) { SourceReceiver(self).SetMaxDistance(value); }
int AudioSource_Get_Custom_PropRolloffMode(MonoObject* self) { return SourceReceiver(self).GetRolloffMode(); }
void AudioSource_Set_Custom_PropRolloffMode(MonoObject* self, int value) { SourceReceiver(self).SetRolloffMode(value); }
// Fields of type bool go through ToManagedBool, as the managed side expects a one-byte 1 or 0.
MonoBoolean AudioSource_Get_Custom_PropLoop(MonoObject* self) { return ToManagedBool(SourceReceiver(self).Loop); }
void AudioSource_Set_Custom_PropLoop(MonoObject* self, MonoBoolean value) { SourceReceiver(self).SetLoop(FromManagedBool(value)); }
MonoBoolean AudioSource_Get_Custom_PropMute(MonoObject* self) { return ToManagedBool(SourceReceiver(self).Mute); }
void AudioSource_Set_Custom_PropMute(MonoObject* self, MonoBoolean value) { SourceReceiver(self).SetMute(FromManagedBool(value)); }
MonoBoolean AudioSource_Get_Custom_PropBypassEffects(MonoObject* self)
{
    return ToManagedBool(SourceReceiver(self).BypassEffects);
}
void AudioSource_Set_Custom_PropBypassEffects(MonoObject* self, MonoBoolean value)
{
    SourceReceiver(self).SetBypassEffects(FromManagedBool(value));
}
MonoBoolean AudioSource_Get_Custom_PropIgnoreListenerVolume(MonoObject* self)
{
    // Unlike mute or loop, this flag is read through an accessor and not from a field.
    return ToManagedBool(SourceReceiver(self).GetIgnoreListenerVolume());
}
void AudioSource_Set_Custom_PropIgnoreListenerVolume(MonoObject* self, MonoBoolean value)
{
    SourceReceiver(self).SetIgnoreListenerVolume(FromManagedBool(value));
}
MonoBoolean AudioSource_Get_Custom_PropPlayOnAwake(MonoObject* self)
{
    return ToManagedBool(SourceReceiver(self).m_PlayOnAwake);
}
void AudioSource_Set_Custom_PropPlayOnAwake(MonoObject* self, MonoBoolean value)
{
    // The one setter in this group that stores straight into a field. Nothing else on the source
    // is called, so the write by itself neither starts nor stops playback.
    SourceReceiver(self).m_PlayOnAwake = FromManagedBool(value);
}
int AudioSource_Get_Custom_PropVelocityUpdateMode(MonoObject* self)
{
    // Sources carry their own mode, separate from the listener's property of the same name.
    return SourceReceiver(self).GetVelocityUpdateMode();
}
void AudioSource_Set_Custom_PropVelocityUpdateMode(MonoObject* self, int value)
{
    SourceReceiver(self).SetVelocityUpdateMode(value);
}

MonoObject* AudioSource_Get_Custom_PropClip(MonoObject* self)
{
    // The source holds a reference to its clip, which must be resolved on each read. No clip, or
    // one that can no longer be found, becomes null for the script.
    AudioClip* clip = SourceReceiver(self).m_audioClip.Resolve();
    return clip != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(clip)) : nullptr;
}

// A null or destroyed clip clears the source's clip.
void AudioSource_Set_Custom_PropClip(MonoObject* self, MonoObject* value)
{
    // The source is resolved first, so a missing source raises before the clip is considered. The
    // clip uses the lookup that returns null instead of raising, which is what makes clearing
    // possible.
    AudioSource& source = SourceReceiver(self);
    source.SetAudioClip(ScriptingObjectToObject<AudioClip>(value));
}

// The playback position in seconds; timeSamples below gives the position in samples.
float AudioSource_Get_Custom_PropTime(MonoObject* self) { return SourceReceiver(self).GetSecPosition(); }
void AudioSource_Set_Custom_PropTime(MonoObject* self, float value) { SourceReceiver(self).SetSecPosition(value); }
int AudioSource_Get_Custom_PropTimeSamples(MonoObject* self)
{
    // The native position is converted to the int that the managed property declares.
    return static_cast<int>(SourceReceiver(self).GetSamplePosition());
}
void AudioSource_Set_Custom_PropTimeSamples(MonoObject* self, int value)
{
    // The position is unsigned on the native side, so the script's int is cast before the call.
    SourceReceiver(self).SetSamplePosition(static_cast<unsigned>(value));
}
MonoBoolean AudioSource_Get_Custom_PropIsPlaying(MonoObject* self) { return ToManagedBool(SourceReceiver(self).IsPlaying()); }

// The rate is read before the receiver is resolved.
void AudioSource_CUSTOM_Play(MonoObject* self, uint64_t delay)
{
    // Scripts give the delay in samples at 44100 Hz whatever the output rate is, and the source is
    // handed a count at the real output rate. A delay of 0 stays 0.
    const uint64_t samples = ConvertPlayDelay(delay);
    SourceReceiver(self).Play(samples);
}

// A missing clip is nothing to play, whatever the source.
void AudioSource_CUSTOM_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    // This lookup returns null instead of raising, so a missing clip ends the call before the
    // source is even examined.
    if (ScriptingObjectToObject<AudioClip>(clip) == nullptr)
        return;
    AudioSource& source = SourceReceiver(self);
    // The clip is already known to exist from the check above; this second lookup gets it as the
    // reference that PlayOneShot is called with.
    AudioClip& live = ScriptingReceiver<AudioClip>(clip);
    source.PlayOneShot(live, volumeScale);
}

// Stop and Pause are registered under names with the INTERNAL_CALL_ prefix, so the table entries
// must carry it too.
void AudioSource_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self) { SourceReceiver(self).Stop(); }
void AudioSource_CUSTOM_INTERNAL_CALL_Pause(MonoObject* self) { SourceReceiver(self).Pause(); }

// Reads the output of this one source, where the listener's helper reads the whole mix. The
// receiver is resolved before the array is used, and a null or empty array arrives as a null
// pointer with length 0.
void AudioSource_CUSTOM_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int channel)
{
    SourceReceiver(self).GetOutputData(FloatElements(samples), static_cast<int>(GetScriptingArrayLengthOrZero(samples)),
                                       channel);
}

// The array's length sets how many spectrum values are requested, as in the listener's version;
// channel and window are passed on unchanged.
void AudioSource_CUSTOM_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int channel, int window)
{
    SourceReceiver(self).GetSpectrumData(FloatElements(samples),
                                         static_cast<int>(GetScriptingArrayLengthOrZero(samples)), channel, window);
}

// The older roll-off interface: no receiver, an error on every access, nothing changed.
constexpr const char* kRolloffFactorUnsupported =
    "rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.";
// Each retired property has its own text, so the log names the property the script actually used.
// Reading and writing share the same message.
constexpr const char* kMinVolumeUnsupported =
    "minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.";
constexpr const char* kMaxVolumeUnsupported =
    "maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.";

// The object parameter has no name because it is never looked at, but it must stay: the managed
// property belongs to an instance, and Mono passes that instance as the first argument.
float AudioSource_Get_Custom_PropRolloffFactor(MonoObject*)
{
    ErrorString(kRolloffFactorUnsupported);
    // The call has to return some number; this 0 is not a stored setting.
    return 0.0f;
}
// The value is dropped after the message, so a later read still gives 0.
void AudioSource_Set_Custom_PropRolloffFactor(MonoObject*, float) { ErrorString(kRolloffFactorUnsupported); }
float AudioSource_Get_Custom_PropMinVolume(MonoObject*)
{
    // The same pattern as rolloffFactor: log, then return 0, with no exception and no lookup of
    // the source.
    ErrorString(kMinVolumeUnsupported);
    return 0.0f;
}
void AudioSource_Set_Custom_PropMinVolume(MonoObject*, float) { ErrorString(kMinVolumeUnsupported); }
float AudioSource_Get_Custom_PropMaxVolume(MonoObject*)
{
    ErrorString(kMaxVolumeUnsupported);
    return 0.0f;
}
// Keeping these entries registered means an old script gets a readable message instead of a failed
// internal call lookup.
void AudioSource_Set_Custom_PropMaxVolume(MonoObject*, float) { ErrorString(kMaxVolumeUnsupported); }

// --- AudioReverbZone and the filters

template <class T, class V, V T::*Field>
V GetField(MonoObject* self)
{
    // The field is a template argument, so every use creates a separate plain function whose
    // address can go into a table. V must be the field's exact type: m_Room is an int on the
    // reverb zone but a float on the reverb filter, and the wrong one does not compile.
    return ScriptingReceiver<T>(self).*Field;
}

// The writing counterpart of GetField for components that have a setter method. The method is a
// template argument as well, and must take its value as exactly V.
template <class T, class V, void (T::*Setter)(V)>
void CallSetter(MonoObject* self, V value)
{
    (ScriptingReceiver<T>(self).*Setter)(value);
}

// Filters store unclamped and push every parameter through their `Update`.
template <class T, float T::*Field>
void SetFilterField(MonoObject* self, float value)
{
    // Resolved before anything is stored, so a missing filter raises without a partial change.
    T& filter = ScriptingReceiver<T>(self);
    // The store must come before Update, because Update sends on what the fields hold; the other
    // way round, each change would be heard only after the next one.
    filter.*Field = value;
    filter.Update();
}

// Whole milliseconds toward zero; negative and NaN give 0, values past the field's range its top.
uint32_t EchoDelayMilliseconds(float delay)
{
    // The negated test also catches NaN, for which a plain "delay <= 0" would be false and let it
    // through to the cast.
    if (!(delay > 0.0f))
        return 0;
    // The constant is 2^32, which a float holds exactly. The largest 32-bit value does not fit a
    // float and would round up to it. Casting a float this large to a 32-bit integer is undefined
    // in C++, so the limit is returned instead.
    if (delay >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    // The cast drops the fraction: 500.9 becomes 500.
    return static_cast<uint32_t>(delay);
}

// The field is a whole number, so a script reads back what was stored and not what it wrote: after
// setting 500.9 it gets 500. A saturated delay reads back as 4294967296, the nearest float to the
// field's maximum.
float AudioEchoFilter_Get_Custom_PropDelay(MonoObject* self)
{
    return static_cast<float>(ScriptingReceiver<AudioEchoFilter>(self).m_Delay);
}

// The generic SetFilterField accepts only float fields, and m_Delay is an integer, so this setter
// does the same resolve, store and Update steps by hand with a conversion in the middle.
void AudioEchoFilter_Set_Custom_PropDelay(MonoObject* self, float value)
{
    AudioEchoFilter& filter = ScriptingReceiver<AudioEchoFilter>(self);
    filter.m_Delay = EchoDelayMilliseconds(value);
    filter.Update();
}

// Adjacent string literals are joined by the compiler, so "get_volume" becomes
// "TovakEngine.AudioSource::get_volume". The macro is undefined right after the table to keep it
// local.
#define AUDIO_SOURCE_CALL(member, function) MakeScriptingInternalCall("TovakEngine.AudioSource::" member, &function)

// Mono finds these functions by name and does not compare the C++ signature with the managed
// declaration. A changed parameter or return type therefore has to be changed on both sides, or
// arguments arrive garbled with no error at registration.
const ScriptingInternalCall kAudioSourceInternalCalls[] = {
    AUDIO_SOURCE_CALL("get_volume", AudioSource_Get_Custom_PropVolume),
    AUDIO_SOURCE_CALL("set_volume", AudioSource_Set_Custom_PropVolume),
    AUDIO_SOURCE_CALL("get_pitch", AudioSource_Get_Custom_PropPitch),
    AUDIO_SOURCE_CALL("set_pitch", AudioSource_Set_Custom_PropPitch),
    AUDIO_SOURCE_CALL("get_pan", AudioSource_Get_Custom_PropPan),
    AUDIO_SOURCE_CALL("set_pan", AudioSource_Set_Custom_PropPan),
    AUDIO_SOURCE_CALL("get_panLevel", AudioSource_Get_Custom_PropPanLevel),
    AUDIO_SOURCE_CALL("set_panLevel", AudioSource_Set_Custom_PropPanLevel),
    AUDIO_SOURCE_CALL("get_spread", AudioSource_Get_Custom_PropSpread),
    AUDIO_SOURCE_CALL("set_spread", AudioSource_Set_Custom_PropSpread),
    AUDIO_SOURCE_CALL("get_priority", AudioSource_Get_Custom_PropPriority),
    AUDIO_SOURCE_CALL("set_priority", AudioSource_Set_Custom_PropPriority),
    AUDIO_SOURCE_CALL("get_dopplerLevel", AudioSource_Get_Custom_PropDopplerLevel),
    AUDIO_SOURCE_CALL("set_dopplerLevel", AudioSource_Set_Custom_PropDopplerLevel),
    AUDIO_SOURCE_CALL("get_minDistance", AudioSource_Get_Custom_PropMinDistance),
    AUDIO_SOURCE_CALL("set_minDistance", AudioSource_Set_Custom_PropMinDistance),
    AUDIO_SOURCE_CALL("get_maxDistance", AudioSource_Get_Custom_PropMaxDistance),
    AUDIO_SOURCE_CALL("set_maxDistance", AudioSource_Set_Custom_PropMaxDistance),
    AUDIO_SOURCE_CALL("get_rolloffMode", AudioSource_Get_Custom_PropRolloffMode),
    AUDIO_SOURCE_CALL("set_rolloffMode", AudioSource_Set_Custom_PropRolloffMode),
    AUDIO_SOURCE_CALL("get_loop", AudioSource_Get_Custom_PropLoop),
    AUDIO_SOURCE_CALL("set_loop", AudioSource_Set_Custom_PropLoop),
    AUDIO_SOURCE_CALL("get_mute", AudioSource_Get_Custom_PropMute),
    AUDIO_SOURCE_CALL("set_mute", AudioSource_Set_Custom_PropMute),
    AUDIO_SOURCE_CALL("get_bypassEffects", AudioSource_Get_Custom_PropBypassEffects),
    AUDIO_SOURCE_CALL("set_bypassEffects", AudioSource_Set_Custom_PropBypassEffects),
    AUDIO_SOURCE_CALL("get_ignoreListenerVolume", AudioSource_Get_Custom_PropIgnoreListenerVolume),
    AUDIO_SOURCE_CALL("set_ignoreListenerVolume", AudioSource_Set_Custom_PropIgnoreListenerVolume),
    AUDIO_SOURCE_CALL("get_playOnAwake", AudioSource_Get_Custom_PropPlayOnAwake),
    AUDIO_SOURCE_CALL("set_playOnAwake", AudioSource_Set_Custom_PropPlayOnAwake),
    AUDIO_SOURCE_CALL("get_velocityUpdateMode", AudioSource_Get_Custom_PropVelocityUpdateMode),
    AUDIO_SOURCE_CALL("set_velocityUpdateMode", AudioSource_Set_Custom_PropVelocityUpdateMode),
    AUDIO_SOURCE_CALL("get_clip", AudioSource_Get_Custom_PropClip),
    AUDIO_SOURCE_CALL("set_clip", AudioSource_Set_Custom_PropClip),
    AUDIO_SOURCE_CALL("get_time", AudioSource_Get_Custom_PropTime),
    AUDIO_SOURCE_CALL("set_time", AudioSource_Set_Custom_PropTime),
    AUDIO_SOURCE_CALL("get_timeSamples", AudioSource_Get_Custom_PropTimeSamples),
    AUDIO_SOURCE_CALL("set_timeSamples", AudioSource_Set_Custom_PropTimeSamples),
    AUDIO_SOURCE_CALL("get_isPlaying", AudioSource_Get_Custom_PropIsPlaying),
    AUDIO_SOURCE_CALL("Play", AudioSource_CUSTOM_Play),
    AUDIO_SOURCE_CALL("PlayOneShot", AudioSource_CUSTOM_PlayOneShot),
    AUDIO_SOURCE_CALL("INTERNAL_CALL_Stop", AudioSource_CUSTOM_INTERNAL_CALL_Stop),
    AUDIO_SOURCE_CALL("INTERNAL_CALL_Pause", AudioSource_CUSTOM_INTERNAL_CALL_Pause),
    AUDIO_SOURCE_CALL("GetSpectrumDataHelper", AudioSource_CUSTOM_GetSpectrumDataHelper),
    AUDIO_SOURCE_CALL("GetOutputDataHelper", AudioSource_CUSTOM_GetOutputDataHelper),
    AUDIO_SOURCE_CALL("get_rolloffFactor", AudioSource_Get_Custom_PropRolloffFactor),
    AUDIO_SOURCE_CALL("set_rolloffFactor", AudioSource_Set_Custom_PropRolloffFactor),
    AUDIO_SOURCE_CALL("get_minVolume", AudioSource_Get_Custom_PropMinVolume),
    AUDIO_SOURCE_CALL("set_minVolume", AudioSource_Set_Custom_PropMinVolume),
    AUDIO_SOURCE_CALL("get_maxVolume", AudioSource_Get_Custom_PropMaxVolume),
    AUDIO_SOURCE_CALL("set_maxVolume", AudioSource_Set_Custom_PropMaxVolume),
};

#undef AUDIO_SOURCE_CALL

// Zone getters read the field; setters store, clamp every property and apply (the preset only loads).
const ScriptingInternalCall kAudioReverbZoneInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_minDistance", &GetField<AudioReverbZone, float, &AudioReverbZone::m_MinDistance>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_minDistance", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetMinDistance>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_maxDistance", &GetField<AudioReverbZone, float, &AudioReverbZone::m_MaxDistance>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_maxDistance", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetMaxDistance>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_reverbPreset", &GetField<AudioReverbZone, int, &AudioReverbZone::m_ReverbPreset>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_reverbPreset", &CallSetter<AudioReverbZone, int, &AudioReverbZone::SetReverbPreset>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_room", &GetField<AudioReverbZone, int, &AudioReverbZone::m_Room>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_room", &CallSetter<AudioReverbZone, int, &AudioReverbZone::SetRoom>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_roomHF", &GetField<AudioReverbZone, int, &AudioReverbZone::m_RoomHF>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_roomHF", &CallSetter<AudioReverbZone, int, &AudioReverbZone::SetRoomHF>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_roomLF", &GetField<AudioReverbZone, int, &AudioReverbZone::m_RoomLF>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_roomLF", &CallSetter<AudioReverbZone, int, &AudioReverbZone::SetRoomLF>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_decayTime", &GetField<AudioReverbZone, float, &AudioReverbZone::m_DecayTime>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_decayTime", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetDecayTime>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_decayHFRatio", &GetField<AudioReverbZone, float, &AudioReverbZone::m_DecayHFRatio>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_decayHFRatio", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetDecayHFRatio>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_reflections", &GetField<AudioReverbZone, int, &AudioReverbZone::m_Reflections>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_reflections", &CallSetter<AudioReverbZone, int, &AudioReverbZone::SetReflections>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_reflectionsDelay", &GetField<AudioReverbZone, float, &AudioReverbZone::m_ReflectionsDelay>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_reflectionsDelay", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetReflectionsDelay>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_reverb", &GetField<AudioReverbZone, int, &AudioReverbZone::m_Reverb>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_reverb", &CallSetter<AudioReverbZone, int, &AudioReverbZone::SetReverb>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_reverbDelay", &GetField<AudioReverbZone, float, &AudioReverbZone::m_ReverbDelay>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_reverbDelay", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetReverbDelay>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_HFReference", &GetField<AudioReverbZone, float, &AudioReverbZone::m_HFReference>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_HFReference", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetHFReference>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_LFReference", &GetField<AudioReverbZone, float, &AudioReverbZone::m_LFReference>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_LFReference", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetLFReference>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_roomRolloffFactor", &GetField<AudioReverbZone, float, &AudioReverbZone::m_RoomRolloffFactor>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_roomRolloffFactor", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetRoomRolloffFactor>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_diffusion", &GetField<AudioReverbZone, float, &AudioReverbZone::m_Diffusion>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_diffusion", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetDiffusion>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::get_density", &GetField<AudioReverbZone, float, &AudioReverbZone::m_Density>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbZone::set_density", &CallSetter<AudioReverbZone, float, &AudioReverbZone::SetDensity>),
};

// One table serves six filter classes: reverb, chorus, echo, distortion, high pass and low pass.
// Most entries pair GetField with SetFilterField; the reverb preset uses a setter method and the
// echo delay its own two functions. Spellings such as "highpassResonaceQ" and "get_lFReference"
// are part of the lookup key, so correcting one here alone would break the link with the managed
// property.
const ScriptingInternalCall kAudioFilterInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_reverbPreset", &GetField<AudioReverbFilter, int, &AudioReverbFilter::m_ReverbPreset>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_reverbPreset", &CallSetter<AudioReverbFilter, int, &AudioReverbFilter::SetReverbPreset>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_dryLevel", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_DryLevel>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_dryLevel", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_DryLevel>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_room", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_Room>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_room", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_Room>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_roomHF", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_RoomHF>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_roomHF", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_RoomHF>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_roomRolloff", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_RoomRolloff>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_roomRolloff", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_RoomRolloff>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_decayTime", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_DecayTime>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_decayTime", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_DecayTime>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_decayHFRatio", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_DecayHFRatio>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_decayHFRatio", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_DecayHFRatio>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_reflectionsLevel", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_ReflectionsLevel>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_reflectionsLevel", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_ReflectionsLevel>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_reflectionsDelay", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_ReflectionsDelay>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_reflectionsDelay", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_ReflectionsDelay>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_reverbLevel", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_ReverbLevel>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_reverbLevel", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_ReverbLevel>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_reverbDelay", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_ReverbDelay>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_reverbDelay", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_ReverbDelay>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_diffusion", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_Diffusion>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_diffusion", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_Diffusion>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_density", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_Density>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_density", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_Density>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_hfReference", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_HFReference>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_hfReference", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_HFReference>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_roomLF", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_RoomLF>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_roomLF", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_RoomLF>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::get_lFReference", &GetField<AudioReverbFilter, float, &AudioReverbFilter::m_LFReference>),
    MakeScriptingInternalCall("TovakEngine.AudioReverbFilter::set_lFReference", &SetFilterField<AudioReverbFilter, &AudioReverbFilter::m_LFReference>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::get_dryMix", &GetField<AudioChorusFilter, float, &AudioChorusFilter::m_DryMix>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::set_dryMix", &SetFilterField<AudioChorusFilter, &AudioChorusFilter::m_DryMix>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::get_wetMix1", &GetField<AudioChorusFilter, float, &AudioChorusFilter::m_WetMix1>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::set_wetMix1", &SetFilterField<AudioChorusFilter, &AudioChorusFilter::m_WetMix1>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::get_wetMix2", &GetField<AudioChorusFilter, float, &AudioChorusFilter::m_WetMix2>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::set_wetMix2", &SetFilterField<AudioChorusFilter, &AudioChorusFilter::m_WetMix2>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::get_wetMix3", &GetField<AudioChorusFilter, float, &AudioChorusFilter::m_WetMix3>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::set_wetMix3", &SetFilterField<AudioChorusFilter, &AudioChorusFilter::m_WetMix3>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::get_delay", &GetField<AudioChorusFilter, float, &AudioChorusFilter::m_Delay>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::set_delay", &SetFilterField<AudioChorusFilter, &AudioChorusFilter::m_Delay>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::get_rate", &GetField<AudioChorusFilter, float, &AudioChorusFilter::m_Rate>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::set_rate", &SetFilterField<AudioChorusFilter, &AudioChorusFilter::m_Rate>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::get_depth", &GetField<AudioChorusFilter, float, &AudioChorusFilter::m_Depth>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::set_depth", &SetFilterField<AudioChorusFilter, &AudioChorusFilter::m_Depth>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::get_feedback", &GetField<AudioChorusFilter, float, &AudioChorusFilter::m_FeedBack>),
    MakeScriptingInternalCall("TovakEngine.AudioChorusFilter::set_feedback", &SetFilterField<AudioChorusFilter, &AudioChorusFilter::m_FeedBack>),
    MakeScriptingInternalCall("TovakEngine.AudioEchoFilter::get_delay", &AudioEchoFilter_Get_Custom_PropDelay),
    MakeScriptingInternalCall("TovakEngine.AudioEchoFilter::set_delay", &AudioEchoFilter_Set_Custom_PropDelay),
    MakeScriptingInternalCall("TovakEngine.AudioEchoFilter::get_decayRatio", &GetField<AudioEchoFilter, float, &AudioEchoFilter::m_DecayRatio>),
    MakeScriptingInternalCall("TovakEngine.AudioEchoFilter::set_decayRatio", &SetFilterField<AudioEchoFilter, &AudioEchoFilter::m_DecayRatio>),
    MakeScriptingInternalCall("TovakEngine.AudioEchoFilter::get_dryMix", &GetField<AudioEchoFilter, float, &AudioEchoFilter::m_DryMix>),
    MakeScriptingInternalCall("TovakEngine.AudioEchoFilter::set_dryMix", &SetFilterField<AudioEchoFilter, &AudioEchoFilter::m_DryMix>),
    MakeScriptingInternalCall("TovakEngine.AudioEchoFilter::get_wetMix", &GetField<AudioEchoFilter, float, &AudioEchoFilter::m_WetMix>),
    MakeScriptingInternalCall("TovakEngine.AudioEchoFilter::set_wetMix", &SetFilterField<AudioEchoFilter, &AudioEchoFilter::m_WetMix>),
    MakeScriptingInternalCall("TovakEngine.AudioDistortionFilter::get_distortionLevel", &GetField<AudioDistortionFilter, float, &AudioDistortionFilter::m_DistortionLevel>),
    MakeScriptingInternalCall("TovakEngine.AudioDistortionFilter::set_distortionLevel", &SetFilterField<AudioDistortionFilter, &AudioDistortionFilter::m_DistortionLevel>),
    MakeScriptingInternalCall("TovakEngine.AudioHighPassFilter::get_cutoffFrequency", &GetField<AudioHighPassFilter, float, &AudioHighPassFilter::m_CutoffFrequency>),
    MakeScriptingInternalCall("TovakEngine.AudioHighPassFilter::set_cutoffFrequency", &SetFilterField<AudioHighPassFilter, &AudioHighPassFilter::m_CutoffFrequency>),
    MakeScriptingInternalCall("TovakEngine.AudioHighPassFilter::get_highpassResonaceQ", &GetField<AudioHighPassFilter, float, &AudioHighPassFilter::m_HighpassResonanceQ>),
    MakeScriptingInternalCall("TovakEngine.AudioHighPassFilter::set_highpassResonaceQ", &SetFilterField<AudioHighPassFilter, &AudioHighPassFilter::m_HighpassResonanceQ>),
    MakeScriptingInternalCall("TovakEngine.AudioLowPassFilter::get_cutoffFrequency", &GetField<AudioLowPassFilter, float, &AudioLowPassFilter::m_CutoffFrequency>),
    MakeScriptingInternalCall("TovakEngine.AudioLowPassFilter::set_cutoffFrequency", &SetFilterField<AudioLowPassFilter, &AudioLowPassFilter::m_CutoffFrequency>),
    MakeScriptingInternalCall("TovakEngine.AudioLowPassFilter::get_lowpassResonaceQ", &GetField<AudioLowPassFilter, float, &AudioLowPassFilter::m_LowpassResonanceQ>),
    MakeScriptingInternalCall("TovakEngine.AudioLowPassFilter::set_lowpassResonaceQ", &SetFilterField<AudioLowPassFilter, &AudioLowPassFilter::m_LowpassResonanceQ>),
};

// Mixes calls without a receiver (volume, pause and the data helpers) with the velocity mode pair,
// which needs a listener. The managed declarations must be static or instance to match, because an
// instance call passes one more argument.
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

// Construct_Internal is the only entry without a receiver, since it makes the object;
// Init_Internal and the rest take that object as their first argument.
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

// Every entry here is global and works on the audio manager or the kit, so none takes an object.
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

// All entries but get_devices take the device name as their first argument and find the device
// through RecordDevice.
const ScriptingInternalCall kMicrophoneInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Microphone::get_devices", &Microphone_Get_Custom_PropDevices),
    MakeScriptingInternalCall("TovakEngine.Microphone::Start", &Microphone_CUSTOM_Start),
    MakeScriptingInternalCall("TovakEngine.Microphone::End", &Microphone_CUSTOM_End),
    MakeScriptingInternalCall("TovakEngine.Microphone::IsRecording", &Microphone_CUSTOM_IsRecording),
    MakeScriptingInternalCall("TovakEngine.Microphone::GetPosition", &Microphone_CUSTOM_GetPosition),
    MakeScriptingInternalCall("TovakEngine.Microphone::GetDeviceCaps", &Microphone_CUSTOM_GetDeviceCaps),
};
} // namespace

// The span covers a constant array with static lifetime, so callers may keep it. Its length comes
// from the array type, so a new table entry is included without a count to update.
std::span<const ScriptingInternalCall> GetAudioListenerInternalCalls()
{
    return kAudioListenerInternalCalls;
}

// The table itself is private to this source file, and this function is the way to reach it from
// outside.
std::span<const ScriptingInternalCall> GetAudioClipInternalCalls()
{
    return kAudioClipInternalCalls;
}

// Only returns the table; neither the audio manager nor the kit is touched until a script makes
// one of the calls.
std::span<const ScriptingInternalCall> GetAudioSettingsInternalCalls()
{
    return kAudioSettingsInternalCalls;
}

// Fetching the table opens no device; recording begins only when a script calls Start.
std::span<const ScriptingInternalCall> GetMicrophoneInternalCalls()
{
    return kMicrophoneInternalCalls;
}

// Includes the retired roll-off names, so they are available for registration along with the
// working ones.
std::span<const ScriptingInternalCall> GetAudioSourceInternalCalls()
{
    return kAudioSourceInternalCalls;
}

// Zones have their own table, apart from the filters, though both are built from the same GetField
// and CallSetter templates.
std::span<const ScriptingInternalCall> GetAudioReverbZoneInternalCalls()
{
    return kAudioReverbZoneInternalCalls;
}

// Hands out all six filter classes together, so they cannot be fetched one class at a time.
std::span<const ScriptingInternalCall> GetAudioFilterInternalCalls()
{
    return kAudioFilterInternalCalls;
}
