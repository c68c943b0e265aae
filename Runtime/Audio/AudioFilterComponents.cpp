/*
 * Six filter components share one design: a constant table per class lists its float fields with
 * name, default, load range and kit parameter index, and small templates walk that table to reset,
 * clamp, serialize and send them. Constructors set the unit type and the defaults, loading goes
 * through Transfer and CheckConsistency, and Update copies the current fields into the unit if one
 * exists. Values that are not plain floats sit outside the tables: the echo delay, the low-pass
 * curve and the reverb preset are handled by hand in their own classes. Adding a float field
 * therefore means a member, a table row and, for a new parameter, a larger count in Update.
 */
#include "Runtime/Audio/AudioFilterComponents.h"

#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace
{
// The send loop counts indices from 0, so a row marked with this value never matches. Such a field
// is still reset, clamped and serialized.
constexpr int kNotSent = -1;
// As a pair of bounds, minus and plus infinity make std::clamp return an ordinary number
// unchanged, so a row can opt out of limits without a special case.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// One float field of a filter: name, default, load clamp and the kit parameter it feeds.
template <class T>
struct FloatField
{
    // A pointer to member, not an address: the table is built once per class and applied to
    // whichever instance is passed in.
    float T::*member;
    const char* name;
    float defaultValue;
    float minimum;
    float maximum;
    int parameter;
};

// Shared by the constructors and ResetDefaults, so a new component and a reset one start from the
// same table values. Fields outside the table must be reset by the caller.
template <class T, size_t N>
void ResetFields(T& filter, const FloatField<T> (&fields)[N])
{
    for (const FloatField<T>& field : fields)
        filter.*field.member = field.defaultValue;
}

template <class T, size_t N>
void ClampFields(T& filter, const FloatField<T> (&fields)[N])
{
    for (const FloatField<T>& field : fields)
        filter.*field.member = std::clamp(filter.*field.member, field.minimum, field.maximum);
}

// Rows are visited in table order, which is also the order the fields pass through the transfer.
// That order is independent of the parameter index: the echo table lists index 4 before index 3.
template <class T, size_t N, class TransferFunction>
void TransferFields(T& filter, const FloatField<T> (&fields)[N], TransferFunction& transfer)
{
    for (const FloatField<T>& field : fields)
        transfer.Transfer(filter.*field.member, field.name);
}

// Every parameter in index order; `extra` answers the indices of fields outside the table.
template <class T, size_t N, class Extra>
void PushFields(T& filter, const FloatField<T> (&fields)[N], int count, Extra extra)
{
    // Without a unit nothing is sent and nothing is lost: the values stay in the fields, and the
    // next Update after the unit exists sends them.
    if (!filter.HasDSP())
        return;
    audiokit::DSP dsp = filter.GetDSP();
    for (int index = 0; index < count; ++index)
    {
        // The callback is asked first and the table second, so a table row would override the
        // callback for the same index. If neither answers, the parameter is not written and keeps
        // what the unit already has.
        float value = 0.0f;
        bool found = extra(index, value);
        for (const FloatField<T>& field : fields)
            if (field.parameter == index)
                value = filter.*field.member, found = true;
        if (found)
            dsp.setParameter(index, value);
    }
}

template <class T, size_t N>
void PushFields(T& filter, const FloatField<T> (&fields)[N], int count)
{
    PushFields(filter, fields, count, [](int, float&) { return false; });
}

const FloatField<AudioChorusFilter> kChorusFields[] = {
    {&AudioChorusFilter::m_DryMix, "m_DryMix", 0.5f, 0.0f, 1.0f, 0},
    {&AudioChorusFilter::m_WetMix1, "m_WetMix1", 0.5f, 0.0f, 1.0f, 1},
    {&AudioChorusFilter::m_WetMix2, "m_WetMix2", 0.5f, 0.0f, 1.0f, 2},
    {&AudioChorusFilter::m_WetMix3, "m_WetMix3", 0.5f, 0.0f, 1.0f, 3},
    {&AudioChorusFilter::m_Delay, "m_Delay", 40.0f, 0.1f, 100.0f, 4},
    {&AudioChorusFilter::m_Rate, "m_Rate", 0.8f, 0.0f, 20.0f, 5},
    {&AudioChorusFilter::m_Depth, "m_Depth", 0.03f, 0.0f, 1.0f, 6},
    {&AudioChorusFilter::m_FeedBack, "m_FeedBack", 0.0f, 0.0f, 1.0f, 7},
};

const FloatField<AudioDistortionFilter> kDistortionFields[] = {
    {&AudioDistortionFilter::m_DistortionLevel, "m_DistortionLevel", 0.5f, 0.0f, 1.0f, 0},
};

// m_Delay (unsigned, parameter 0) comes first and is handled on its own.
const FloatField<AudioEchoFilter> kEchoFields[] = {
    {&AudioEchoFilter::m_DecayRatio, "m_DecayRatio", 0.5f, 0.0f, 1.0f, 1},
    {&AudioEchoFilter::m_WetMix, "m_WetMix", 1.0f, 0.0f, 1.0f, 4},
    {&AudioEchoFilter::m_DryMix, "m_DryMix", 1.0f, 0.0f, 1.0f, 3},
};

const FloatField<AudioHighPassFilter> kHighPassFields[] = {
    {&AudioHighPassFilter::m_CutoffFrequency, "m_CutoffFrequency", 5000.0f, 10.0f, 22000.0f, 0},
    {&AudioHighPassFilter::m_HighpassResonanceQ, "m_HighpassResonanceQ", 1.0f, 1.0f, 10.0f, 1},
};

const FloatField<AudioLowPassFilter> kLowPassFields[] = {
    {&AudioLowPassFilter::m_CutoffFrequency, "m_CutoffFrequency", 5000.0f, 10.0f, 22000.0f, 0},
    {&AudioLowPassFilter::m_LowpassResonanceQ, "m_LowpassResonanceQ", 1.0f, 1.0f, 10.0f, 1},
};

// Fourteen of the fifteen rows feed the unit, covering indices 0 to 13 without a gap;
// m_RoomRolloff is stored but not sent. m_ReflectionsDelay sits last although its index is 6,
// because row order matters to the transfer and not to the send loop.
const FloatField<AudioReverbFilter> kReverbFields[] = {
    {&AudioReverbFilter::m_DryLevel, "m_DryLevel", 0.0f, -10000.0f, 0.0f, 0},
    {&AudioReverbFilter::m_Room, "m_Room", 0.0f, -10000.0f, 0.0f, 1},
    {&AudioReverbFilter::m_RoomHF, "m_RoomHF", 0.0f, -10000.0f, 0.0f, 2},
    {&AudioReverbFilter::m_RoomRolloff, "m_RoomRolloff", 10.0f, 0.0f, 10.0f, kNotSent},
    {&AudioReverbFilter::m_DecayTime, "m_DecayTime", 1.0f, 0.1f, 20.0f, 3},
    {&AudioReverbFilter::m_DecayHFRatio, "m_DecayHFRatio", 0.5f, 0.1f, 2.0f, 4},
    {&AudioReverbFilter::m_ReflectionsLevel, "m_ReflectionsLevel", -10000.0f, -10000.0f, 1000.0f, 5},
    {&AudioReverbFilter::m_ReverbLevel, "m_ReverbLevel", 0.0f, -10000.0f, 2000.0f, 7},
    {&AudioReverbFilter::m_ReverbDelay, "m_ReverbDelay", 0.04f, 0.0f, 0.1f, 8},
    {&AudioReverbFilter::m_Diffusion, "m_Diffusion", 100.0f, 0.0f, 100.0f, 9},
    {&AudioReverbFilter::m_Density, "m_Density", 100.0f, 0.0f, 100.0f, 10},
    {&AudioReverbFilter::m_HFReference, "m_HFReference", 5000.0f, 20.0f, 20000.0f, 11},
    {&AudioReverbFilter::m_RoomLF, "m_RoomLF", 0.0f, -10000.0f, 0.0f, 12},
    {&AudioReverbFilter::m_LFReference, "m_LFReference", 250.0f, 20.0f, 10000.0f, 13},
    {&AudioReverbFilter::m_ReflectionsDelay, "m_ReflectionsDelay", 0.0f, -kUnbounded, kUnbounded, 6},
};

constexpr uint32_t kEchoDefaultDelay = 500;
constexpr int kReverbUserPreset = 27;
} // namespace

// Chorus.
AudioChorusFilter::AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    // The base constructor has already run, so the type is filled in here. It has to be set before
    // a unit is first created, since the unit is made from this type.
    m_DSPType = audiokit::kDSPTypeChorus;
    ResetFields(*this, kChorusFields);
}

template <class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferFields(*this, kChorusFields, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)

void AudioChorusFilter::CheckConsistency()
{
    Component::CheckConsistency();
    ClampFields(*this, kChorusFields);
}

void AudioChorusFilter::ResetDefaults()
{
    ResetFields(*this, kChorusFields);
}

void AudioChorusFilter::Update()
{
    // The count is one past the highest index in the table, here 7. A row with an index at or
    // above the count would be skipped silently.
    PushFields(*this, kChorusFields, 8);
}

// Distortion.
AudioDistortionFilter::AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = audiokit::kDSPTypeDistortion;
    ResetFields(*this, kDistortionFields);
}

template <class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferFields(*this, kDistortionFields, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)

void AudioDistortionFilter::CheckConsistency()
{
    Component::CheckConsistency();
    ClampFields(*this, kDistortionFields);
}

void AudioDistortionFilter::ResetDefaults()
{
    ResetFields(*this, kDistortionFields);
}

void AudioDistortionFilter::Update()
{
    PushFields(*this, kDistortionFields, 1);
}

// Echo.
AudioEchoFilter::AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_Delay(kEchoDefaultDelay)
{
    m_DSPType = audiokit::kDSPTypeEcho;
    ResetFields(*this, kEchoFields);
}

template <class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    TransferFields(*this, kEchoFields, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)

void AudioEchoFilter::CheckConsistency()
{
    // Limits apply when this runs, not when a field is assigned. A chorus, echo or other filter
    // changed at run time sends its raw value on the next Update.
    Component::CheckConsistency();
    // Compared as signed: a delay of 2^31 or more reads as negative and becomes the minimum.
    m_Delay = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(m_Delay), 10, 5000));
    ClampFields(*this, kEchoFields);
}

void AudioEchoFilter::ResetDefaults()
{
    // The delay has no table row, so it is restored separately; ResetFields would leave the old
    // value in place.
    m_Delay = kEchoDefaultDelay;
    ResetFields(*this, kEchoFields);
}

void AudioEchoFilter::Update()
{
    // Parameter 2 (the kit's channel count) is left to the kit.
    PushFields(*this, kEchoFields, 5, [this](int index, float& value) {
        // Only index 0 is answered here. With the default delay the loop sends 500.0 for index 0,
        // takes 1, 3 and 4 from the table, and finds nothing for 2.
        if (index != 0)
            return false;
        value = static_cast<float>(m_Delay);
        return true;
    });
}

// High-pass.
AudioHighPassFilter::AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = audiokit::kDSPTypeHighPass;
    ResetFields(*this, kHighPassFields);
}

template <class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferFields(*this, kHighPassFields, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)

void AudioHighPassFilter::CheckConsistency()
{
    Component::CheckConsistency();
    ClampFields(*this, kHighPassFields);
}

void AudioHighPassFilter::ResetDefaults()
{
    ResetFields(*this, kHighPassFields);
}

void AudioHighPassFilter::Update()
{
    PushFields(*this, kHighPassFields, 2);
}

// Low-pass.
AudioLowPassFilter::AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = audiokit::kDSPTypeLowPass;
    ResetFields(*this, kLowPassFields);
}

template <class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TransferFields(*this, kLowPassFields, transfer);
    transfer.Transfer(lowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

void AudioLowPassFilter::CheckConsistency()
{
    Component::CheckConsistency();
    ClampFields(*this, kLowPassFields);
    // An empty curve gets a single key at time 0, derived from the cutoff. The default 5000 gives
    // 1 - 5000 / 22000, about 0.773. The clamp above must come first: it holds the cutoff within
    // 10 to 22000, which keeps the key value between 0 and just under 1. A curve that already has
    // keys is left alone.
    if (lowpassLevelCustomCurve.GetKeyCount() == 0)
        lowpassLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
}

void AudioLowPassFilter::ResetDefaults()
{
    ResetFields(*this, kLowPassFields);
    // The old keys have to go before CheckConsistency runs, because it adds the default key only
    // to an empty curve. The fields are reset earlier still, so that key is computed from the
    // default cutoff and not from the previous one.
    lowpassLevelCustomCurve.GetKeys().clear();
    lowpassLevelCustomCurve.InvalidateCache();
    CheckConsistency();
}

void AudioLowPassFilter::Update()
{
    PushFields(*this, kLowPassFields, 2);
}

// Reverb.
AudioReverbFilter::AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_ReverbPreset(kReverbUserPreset)
{
    m_DSPType = audiokit::kDSPTypeSfxReverb;
    ResetFields(*this, kReverbFields);
}

template <class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferFields(*this, kReverbFields, transfer);
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void AudioReverbFilter::CheckConsistency()
{
    Component::CheckConsistency();
    ClampFields(*this, kReverbFields);
}

void AudioReverbFilter::ResetDefaults()
{
    ResetFields(*this, kReverbFields);
    // The user preset goes back in together with the fields; with another preset left selected,
    // the next Update would overwrite the defaults just restored.
    m_ReverbPreset = kReverbUserPreset;
}

void AudioReverbFilter::ApplyPreset()
{
    // Out-of-range numbers are legal and mean that the fields are the user's own, so this returns
    // quietly and also guards the table index below.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    // The row replaces twelve of the fifteen fields. m_DryLevel, m_RoomRolloff and
    // m_ReflectionsDelay are not touched and keep their values under any preset. The level columns
    // are converted to float because the fields and the kit parameters are floats.
    const audiokit::ReverbProperties& row = kReverbPresets[m_ReverbPreset];
    m_Room = static_cast<float>(row.room);
    m_RoomHF = static_cast<float>(row.roomHF);
    m_RoomLF = static_cast<float>(row.roomLF);
    m_ReflectionsLevel = static_cast<float>(row.reflections);
    m_ReverbLevel = static_cast<float>(row.reverb);
    m_DecayTime = row.decayTime;
    m_DecayHFRatio = row.decayHFRatio;
    m_ReverbDelay = row.reverbDelay;
    m_HFReference = row.hfReference;
    m_LFReference = row.lfReference;
    m_Diffusion = row.diffusion;
    m_Density = row.density;
}

void AudioReverbFilter::SetReverbPreset(int preset)
{
    // The number is stored unchecked, and ApplyPreset decides whether it names a row. Switching to
    // a user value keeps the numbers of the last preset as the starting point.
    m_ReverbPreset = preset;
    ApplyPreset();
    Update();
}

void AudioReverbFilter::Update()
{
    // The preset is copied in again before each send, so while a table preset is selected, a
    // direct change to one of its fields is overwritten here. To keep custom values,
    // m_ReverbPreset must be outside the table range.
    ApplyPreset();
    PushFields(*this, kReverbFields, 14);
}

namespace
{
template <class T>
void RegisterFilterClass()
{
    // The base's registration function is handed over so that AudioFilter can be registered ahead
    // of the class that derives from it.
    RegisterClassAfterBase<T>(&RegisterAudioFilterClass, false);
}

template <class T>
void RegisterFilterCallbacks()
{
    RegisterClassCallbacks(T::GetClassIDStatic(), &RegisterFilterClass<T>, nullptr, nullptr);
}
} // namespace

// A new filter component needs its own line here, or its class is not registered by this function.
// These classes pass no initialize or cleanup callback.
void RegisterAudioFilterComponentsCallbacks()
{
    RegisterFilterCallbacks<AudioChorusFilter>();
    RegisterFilterCallbacks<AudioDistortionFilter>();
    RegisterFilterCallbacks<AudioEchoFilter>();
    RegisterFilterCallbacks<AudioHighPassFilter>();
    RegisterFilterCallbacks<AudioLowPassFilter>();
    RegisterFilterCallbacks<AudioReverbFilter>();
}
