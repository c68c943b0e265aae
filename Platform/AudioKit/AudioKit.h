#pragma once

// The audio kit: a software mixer behind the calls the audio code makes. Objects other than the
// system are value handles (system id, slot, generation); a handle whose object ended, was
// stopped, stolen or released, or that belongs to another system answers kResultInvalidHandle to
// every call and never revives as a later object in its slot. Every call returns its result code;
// outs are pointers (a null out is kResultInvalidParam unless the call says it may be null).

#include <cstdint>

namespace audiokit
{
using Result = int;

// Result codes. Which call returns which:
//  kResultNotInitialised   creating sounds, groups, DSPs, reverbs, playing, getMasterChannelGroup and
//                          recordStart before init or after close (also after a failed init).
//  kResultAlreadyInitialised  configuration setters and init after init.
//  kResultNoFreeChannel    playSound / playDSP when every channel is busy with priority below 128.
//  kResultUnsupported      Sound::lock on a stream or compressed sample.
//  kResultFileNotFound     createSound on a path that does not open.
//  kResultBadFileRange     createSound whose file offset and length reach past the file.
//  kResultInsideCallback   System::close / System::release from a kit callback.
//  kResultRecordDriver     a record driver that refuses (caps, start).
enum : Result
{
    kResultOk = 0,
    kResultInternal = 1,
    kResultNoFreeChannel = 8,
    kResultBadFileRange = 19,
    kResultSeekFailed = 20,
    kResultFileNotFound = 21,
    kResultEndOfFile = 22,
    kResultFormat = 25,
    kResultInvalidHandle = 36,
    kResultInvalidParam = 37,
    kResultAlreadyInitialised = 40,
    kResultNotInitialised = 41,
    kResultOutputInit = 44,
    kResultRecordDriver = 48,
    kResultUnsupported = 50,
    kResultNotReady = 54,
    kResultInsideCallback = 57,
};

// The text of a result code; "Unknown error." outside 0..95. Parenthesised: the engine's log
// header has a macro of the same name.
const char* (ErrorString)(Result code);

// Mode bits.
enum : unsigned
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeMpegSearch = 0x8000,
    kModeIgnoreTags = 0x2000000,
    kMode3DCustomRolloff = 0x4000000,
};

// Sound types and sample formats.
enum : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeAiff = 2,
    kSoundTypeGcadpcm = 9,
    kSoundTypeIt = 10,
    kSoundTypeMod = 12,
    kSoundTypeMpeg = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeS3m = 17,
    kSoundTypeWav = 20,
    kSoundTypeXm = 21,
    kSoundTypeXma = 22,
    kSoundTypeAudioQueue = 24,
};
enum : int
{
    kFormatNone = 0,
    kFormatPcm8 = 1,
    kFormatPcm16 = 2,
    kFormatPcm24 = 3,
    kFormatPcm32 = 4,
    kFormatPcmFloat = 5,
};
enum : unsigned
{
    kTimeUnitMs = 1,
    kTimeUnitPcm = 2,
    kTimeUnitPcmBytes = 8,
};
enum : int
{
    kDSPTypeLowPass = 3,
    kDSPTypeHighPass = 5,
    kDSPTypeEcho = 6,
    kDSPTypeDistortion = 8,
    kDSPTypeChorus = 12,
    kDSPTypeSfxReverb = 17,
};
enum : int
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    kSpeakerModeMatrixSurround = 7,
};
enum : int
{
    kCapsOutput8Bit = 0x8,
    kCapsOutput16Bit = 0x10,
    kCapsOutput24Bit = 0x20,
    kCapsOutput32Bit = 0x40,
    kCapsOutputFloat = 0x80,
};
enum : int
{
    kOutputTypeNoSound = 2,
};
enum : int
{
    kDelayTypeDSPClockStart = 1,
};
enum : int
{
    kFFTWindowRect = 0,
    kFFTWindowTriangle = 1,
    kFFTWindowHamming = 2,
    kFFTWindowHanning = 3,
    kFFTWindowBlackman = 4,
    kFFTWindowBlackmanHarris = 5,
};
enum : int
{
    kSystemCallbackDeviceListChanged = 0,
};

constexpr int kCreateSoundInfoSize = 136; // the version tag of CreateSoundInfo::cbsize
constexpr int kMaxWaveFrames = 16384;

struct Vector
{
    float x = 0, y = 0, z = 0;
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class Reverb;
struct DSPState;

using SystemCallback = Result (*)(System* system, int type, void* data1, void* data2);
using RolloffCallback = float (*)(Channel channel, float distance);
using DSPReadCallback = Result (*)(DSPState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
using PcmReadCallback = Result (*)(Sound sound, void* data, unsigned bytes);
using PcmSetPositionCallback = Result (*)(Sound sound, int subsound, unsigned position, unsigned unit);
using FileOpenCallback = Result (*)(const char* name, int unicode, unsigned* size, void** handle, void** userdata);
using FileCloseCallback = Result (*)(void* handle, void* userdata);
using FileReadCallback = Result (*)(void* handle, void* buffer, unsigned bytes, unsigned* got, void* userdata);
using FileSeekCallback = Result (*)(void* handle, unsigned position, void* userdata);

// What createSound reads besides the name and mode; zero every field first.
struct CreateSoundInfo
{
    int cbsize = 0; // kCreateSoundInfoSize
    unsigned length = 0; // bytes: of memory data, of the file range, or of a user sound
    unsigned fileoffset = 0;
    int numchannels = 0;
    int defaultfrequency = 0;
    int format = 0;
    unsigned decodebuffersize = 0;
    int suggestedsoundtype = 0;
    PcmReadCallback pcmreadcallback = nullptr;
    PcmSetPositionCallback pcmsetposcallback = nullptr;
    FileOpenCallback useropen = nullptr;
    FileCloseCallback userclose = nullptr;
    FileReadCallback userread = nullptr;
    FileSeekCallback userseek = nullptr;
    void* userdata = nullptr;
    int audioqueuepolicy = 0;
};

// The driver options record init keeps a copy of.
struct DriverOptions
{
    int32_t category = 0;
    uint8_t forceSpeakerOutput = 0;
    uint8_t mixWithOthers = 0;
};

struct DSPDescription
{
    char name[32] = {};
    int channels = 0; // 0: as many outputs as inputs
    DSPReadCallback read = nullptr;
    void* userdata = nullptr;
};

struct ReverbProperties
{
    int instance = 0;
    int environment = -1;
    float environmentDiffusion = 1.0f;
    int room = -10000;
    int roomHF = 0;
    int roomLF = 0;
    float decayTime = 1.0f;
    float decayHFRatio = 0.5f;
    float decayLFRatio = 1.0f;
    int reflections = -10000;
    float reflectionsDelay = 0.02f;
    int reverb = 0;
    float reverbDelay = 0.04f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float diffusion = 100.0f;
    float density = 100.0f;
    unsigned flags = 0;
};

// A handle's identity; a default one is null and answers kResultInvalidHandle.
struct HandleId
{
    uint32_t system = 0;
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool operator==(const HandleId&) const = default;
};

class Sound
{
public:
    Result release();
    Result getLength(unsigned* length, unsigned unit);
    Result getFormat(int* type, int* format, int* channels, int* bits);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result setDefaults(float frequency, float volume, float pan, int priority);
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);
    Result lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2);
    Result unlock(void* ptr1, void* ptr2, unsigned len1, unsigned len2);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
    Result getMemoryInfo(unsigned memoryBits, unsigned eventBits, unsigned* memoryUsed, void* details);

    HandleId id;
    bool operator==(const Sound&) const = default;
};

class Channel
{
public:
    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result isPlaying(bool* playing);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPriority(int priority);
    Result getPriority(int* priority);
    Result setPosition(unsigned position, unsigned unit);
    Result getPosition(unsigned* position, unsigned unit);
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);
    Result setChannelGroup(ChannelGroup group);
    Result getChannelGroup(ChannelGroup* group);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result get3DAttributes(Vector* position, Vector* velocity);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result get3DMinMaxDistance(float* minDistance, float* maxDistance);
    Result set3DPanLevel(float level);
    Result set3DSpread(float angle);
    Result set3DDopplerLevel(float level);
    Result setDelay(int type, unsigned hi, unsigned lo);
    Result getWaveData(float* out, int count, int channelOffset);
    Result getSpectrum(float* out, int count, int channelOffset, int window);
    Result getCurrentSound(Sound* sound);

    HandleId id;
    bool operator==(const Channel&) const = default;
};

class ChannelGroup
{
public:
    Result release();
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result addGroup(ChannelGroup child);
    Result getParentGroup(ChannelGroup* parent);
    Result addDSP(DSP dsp, void* connection);
    Result getNumChannels(int* count);
    Result getWaveData(float* out, int count, int channelOffset);
    Result getSpectrum(float* out, int count, int channelOffset, int window);

    HandleId id;
    bool operator==(const ChannelGroup&) const = default;
};

class DSP
{
public:
    Result release();
    Result remove();
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
    Result getType(int* type);

    HandleId id;
    bool operator==(const DSP&) const = default;
};

struct DSPState
{
    DSP instance;
};

class Reverb
{
public:
    Result release();
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    Result setProperties(const ReverbProperties* properties);
    Result getProperties(ReverbProperties* properties);
    Result setActive(bool active);
    Result getActive(bool* active);

    HandleId id;
    bool operator==(const Reverb&) const = default;
};

struct SystemCore;

class System
{
public:
    Result release();

    Result setOutput(int output);
    Result getOutput(int* output);
    Result getNumDrivers(int* count);
    Result getDriverInfo(int id, char* name, int length, void* guid);
    Result getDriverCaps(int id, int* caps, int* minFrequency, int* maxFrequency, int* speakerMode);
    Result setDriver(int id);
    Result getDriver(int* id);
    Result setSpeakerMode(int mode);
    Result getSpeakerMode(int* mode);
    Result setSoftwareFormat(int rate, int format, int outputChannels, int maxInputChannels, int resampler);
    Result getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels, int* resampler, int* bits);
    Result setDSPBufferSize(unsigned length, int count);
    Result getDSPBufferSize(unsigned* length, int* count);
    Result setStreamBufferSize(unsigned size, unsigned unit);
    Result getStreamBufferSize(unsigned* size, unsigned* unit);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up);

    Result init(int maxChannels, unsigned flags, void* driverOptions);
    Result close();
    Result update();

    Result createSound(const char* nameOrData, unsigned mode, CreateSoundInfo* info, Sound* sound);
    Result createChannelGroup(const char* name, ChannelGroup* group);
    Result getMasterChannelGroup(ChannelGroup* group);
    Result createDSP(const DSPDescription* description, DSP* dsp);
    Result createDSPByType(int type, DSP* dsp);
    Result createReverb(Reverb* reverb);
    Result playSound(int channelIndex, Sound sound, bool paused, Channel* channel);
    Result playDSP(int channelIndex, DSP dsp, bool paused, Channel* channel);
    Result getChannelsPlaying(int* count);

    Result lockDSP();
    Result unlockDSP();
    // Runs `call(data)` on the mixer thread between two blocks and returns once it ran
    // (Realtime, Stepped). kResultUnsupported in Inline mode, kResultNotInitialised when no mixer
    // thread runs or it stops first, kResultInsideCallback from a kit callback. Never while the
    // caller holds the DSP lock: the mixer may be waiting for it.
    Result callOnMixerThread(void (*call)(void* data), void* data);
    Result getDSPClock(unsigned* hi, unsigned* lo);

    Result getRecordNumDrivers(int* count);
    Result getRecordDriverInfo(int id, char* name, int length, void* guid);
    Result getRecordDriverCaps(int id, int* caps, int* minFrequency, int* maxFrequency);
    Result recordStart(int id, Sound sound, bool loop);
    Result recordStop(int id);
    Result isRecording(int id, bool* recording);
    Result getRecordPosition(int id, unsigned* position);

    SystemCore* core() const { return m_Core; }

private:
    friend Result System_Create(System** system);
    System() = default;
    ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    SystemCore* m_Core = nullptr;
};

Result System_Create(System** system);
} // namespace audiokit
