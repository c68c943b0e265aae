/*
 * Holds the editing, time range and serialization of animation clips. Curves live in four lists,
 * rotation, position, scale and float, and SetCurve picks the list from the class ID and the
 * attribute's prefix. NotifyModified resets the cached time range and then hands the clip and its
 * users to one process-wide callback, so playing states can react; GetRange rebuilds the range on
 * the next request. Transfer can store rotations in compressed form and unpacks them on reading,
 * after which AfterLoad notifies the users. The functions at the end hook the class into start-up.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace
{
// As the pair (infinity, -infinity) this marks a range as not computed. The same pair is the
// neutral start for Widen: widened by (0.5, 2) it becomes exactly (0.5, 2).
constexpr float kStaleRange = std::numeric_limits<float>::infinity();
constexpr int kTransformClassID = 4;
// Marks the compression toggle in type trees.
constexpr int kMetaFlagCompressionToggle = 16;

// Process-wide, installed once by the animation system at start-up.
AnimationClip::DidModifyClipCallback gDidModifyClip = nullptr;

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Gives the first record with exactly this path, or end() when there is none.
template <class Records>
auto FindByPath(Records& records, const std::string& path)
{
    return std::find_if(records.begin(), records.end(), [&](const auto& record) { return record.path == path; });
}

void Widen(std::pair<float, float>& range, std::pair<float, float> by)
{
    range.first = std::min(range.first, by.first);
    range.second = std::max(range.second, by.second);
}

// Crops every curve of the records to the frames; records left without keys are erased.
template <class Records>
void CropRecords(Records& records, int first, int last, float sampleRate, bool addLoopFrame, bool continuity)
{
    // Walks by index because erasing invalidates iterators. After an erase the next record has
    // moved into slot i, so i advances only when a record is kept.
    for (size_t i = 0; i < records.size();)
    {
        auto& curve = records[i].curve;
        if (!curve.CropToFrames(first, last, sampleRate))
        {
            records.erase(records.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        curve.SetWrapCodes(kCurveWrapClamp, kCurveWrapClamp);
        if (addLoopFrame)
        {
            // The frame count includes both ends: cropping to 10 through 20 passes 11, one step
            // past the last kept frame when counted from zero.
            curve.AddLoopFrame(last - first + 1, sampleRate);
            // The curve variable is a reference, so its type is decayed before the comparison. The
            // compile-time test keeps the quaternion call out of the vector and float
            // instantiations.
            if constexpr (std::is_same_v<std::decay_t<decltype(curve)>, AnimationCurveQuat>)
                if (continuity)
                    curve.EnsureQuaternionContinuityLastKey();
        }
        ++i;
    }
}
} // namespace

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

AnimationClip::~AnimationClip()
{
    // A null clip tells the callback that this one is going away. It has to happen in the
    // destructor body, while the users list still exists.
    if (gDidModifyClip != nullptr)
        gDidModifyClip(nullptr, m_Users);
    // The members then go in reverse order: events, the float, scale, position and rotation
    // curves, and the users list.
}

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback callback) { gDidModifyClip = callback; }

// Loading fills the curve lists directly through Transfer, so the range is reset and the users are
// told only here.
void AnimationClip::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    NotifyModified();
}

// Counts the object itself, not the heap memory held by its curves and events.
int AnimationClip::GetRuntimeMemorySize() const { return static_cast<int>(sizeof(AnimationClip)); }

void AnimationClip::NotifyModified()
{
    // Reset before the callback runs, so a callback that asks for the range gets one computed from
    // the new curves.
    m_CachedRange = {kStaleRange, -kStaleRange};
    if (gDidModifyClip != nullptr)
        gDidModifyClip(this, m_Users);
}

std::pair<float, float> AnimationClip::GetRange()
{
    // Only the exact stale pair leads to a recount; any other value is returned as cached.
    if (m_CachedRange.first != kStaleRange || m_CachedRange.second != -kStaleRange)
        return m_CachedRange;
    std::pair<float, float> range{kStaleRange, -kStaleRange};
    for (const QuaternionCurve& record : m_RotationCurves)
        Widen(range, record.curve.GetRange());
    for (const Vector3Curve& record : m_PositionCurves)
        Widen(range, record.curve.GetRange());
    for (const Vector3Curve& record : m_ScaleCurves)
        Widen(range, record.curve.GetRange());
    for (const FloatCurve& record : m_FloatCurves)
        Widen(range, record.curve.GetRange());
    // Events are kept in time order, so the first and last are enough to cover them all.
    if (!m_Events.empty())
        Widen(range, {m_Events.front().time, m_Events.back().time});
    // Nothing widened the range, so a one-second default is used. Caching it also replaces the
    // stale pair, and an empty clip is not rescanned on each call.
    if (range.first == kStaleRange && range.second == -kStaleRange)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Inserting can shift or reallocate the list, which would change or invalidate a reference
    // into it.
    const AnimationEvent copy = event; // event may be one of ours
    // Keeps the list sorted. With times 1, 2, 2, 3 a new event at 2 goes to index 1, ahead of the
    // two equal ones.
    const auto at = std::find_if(m_Events.begin(), m_Events.end(),
                                 [&](const AnimationEvent& existing) { return !(existing.time < copy.time); });
    m_Events.insert(at, copy);
    ++m_EventsVersion;
    NotifyModified();
}

// Events stay, so the next range comes from them alone, or is (0, 1) without any.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    NotifyModified();
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
        record.curve.EnsureQuaternionContinuity();
    // Calls the callback directly instead of NotifyModified, so the cached range is kept. This
    // relies on the continuity pass leaving key times alone.
    if (gDidModifyClip != nullptr)
        gDidModifyClip(this, m_Users);
}

namespace
{
// Sets or removes one Transform vector curve; false when nothing changed that needs telling.
template <class Records>
bool SetTransformCurve(Records& records, const std::string& path, const std::string& attribute,
                       const AnimationCurve* curve, const char* fullName, const char* shortName, int components,
                       const std::string& removalError)
{
    auto found = FindByPath(records, path);
    if (curve == nullptr)
    {
        // Components share one vector curve, so removal accepts only the whole property name:
        // "m_LocalPosition" works, "m_LocalPosition.x" reports the error and changes nothing.
        if (attribute != fullName && attribute != shortName)
        {
            ErrorString(removalError.c_str());
            return false;
        }
        if (found == records.end())
            return false;
        records.erase(found);
        return true;
    }
    if (found == records.end())
    {
        records.emplace_back();
        records.back().path = path;
        // Growing the list may have invalidated the old iterator, so it is taken again from the
        // new last element.
        found = records.end() - 1;
    }
    const char last = attribute.empty() ? '\0' : attribute.back();
    // The last letter chooses the component: "m_LocalPosition.y" gives 1. A bare "m_LocalRotation"
    // ends in n and gives -1, and w gives 3, which only the four-component rotation accepts.
    const int component = last == 'x' ? 0 : last == 'y' ? 1 : last == 'z' ? 2 : last == 'w' ? 3 : -1;
    if (component < 0 || component >= components)
    {
        ErrorString(("Can't assign curve because " + attribute + " is not a valid Transform property.").c_str());
        return true;
    }
    // Merges the float curve into one component of the vector curve, so a full position takes
    // three calls, one each for x, y and z.
    CombineComponentCurve(*curve, component, found->curve);
    return true;
}
} // namespace

void AnimationClip::SetCurve(const std::string& path, int classID, PPtr<MonoScript> script,
                             const std::string& attribute, const AnimationCurve* curve)
{
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    // Transform attributes match by prefix under either the serialized or the script name. Any
    // other Transform attribute falls through to the float curves below.
    if (classID == kTransformClassID)
    {
        bool changed = false;
        bool handled = true;
        if (StartsWith(attribute, "m_LocalRotation") || StartsWith(attribute, "localRotation"))
            changed = SetTransformCurve(m_RotationCurves, path, attribute, curve, "m_LocalRotation", "localRotation", 4,
                                        "Can't remove individual animation rotation curve " + attribute +
                                            " you must remove the entire animation curve with m_LocalRotation.");
        else if (StartsWith(attribute, "m_LocalPosition") || StartsWith(attribute, "localPosition"))
            changed = SetTransformCurve(m_PositionCurves, path, attribute, curve, "m_LocalPosition", "localPosition", 3,
                                        "Can't remove individual position animation curve " + attribute +
                                            " you must remove the entire animation curve with m_LocalPosition.");
        else if (StartsWith(attribute, "m_LocalScale") || StartsWith(attribute, "localScale"))
            changed = SetTransformCurve(m_ScaleCurves, path, attribute, curve, "m_LocalScale", "localScale", 3,
                                        "Can't remove individual scale animation curve " + attribute +
                                            " you must remove the entire animation curve with m_LocalScale.");
        else
            handled = false;
        if (handled)
        {
            if (changed)
                NotifyModified();
            return;
        }
    }

    // A float curve is identified by all four fields together; two scripts with the same path and
    // attribute keep separate curves.
    const auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& record) {
        return record.classID == classID && record.path == path && record.attribute == attribute &&
               record.script == script;
    });
    if (curve == nullptr)
    {
        // Removing a curve that does not exist is silent and notifies nobody.
        if (found == m_FloatCurves.end())
            return;
        m_FloatCurves.erase(found);
        NotifyModified();
        return;
    }
    FloatCurve* record = found != m_FloatCurves.end() ? &*found : nullptr;
    if (record == nullptr)
    {
        record = &m_FloatCurves.emplace_back();
        record->path = path;
        record->attribute = attribute;
        record->classID = classID;
        record->script = script;
    }
    record->curve = *curve;
    // The copy brings along the source curve's cached state, which is dropped before the clip uses
    // it.
    record->curve.InvalidateCaches();
    NotifyModified();
}

void AnimationClip::CropToFrameRange(int firstFrame, int lastFrame, bool addLoopFrame)
{
    // The ends may come in either order: (20, 10) crops to 10 through 20.
    const int first = std::min(firstFrame, lastFrame);
    const int last = std::max(firstFrame, lastFrame);
    CropRecords(m_RotationCurves, first, last, m_SampleRate, addLoopFrame, true);
    CropRecords(m_PositionCurves, first, last, m_SampleRate, addLoopFrame, false);
    CropRecords(m_ScaleCurves, first, last, m_SampleRate, addLoopFrame, false);
    CropRecords(m_FloatCurves, first, last, m_SampleRate, addLoopFrame, false);
}

// The order of the calls is the stored layout. m_Compressed goes first because the reading branch
// needs it to decide where the rotations come from.
template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Compressed, "m_Compressed", kMetaFlagCompressionToggle);
    // Pads after the one-byte bool so that the following fields start aligned.
    transfer.Align();

    std::vector<CompressedAnimationCurve> compressed;
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        if (m_Compressed)
        {
            bool negativeTimes = false;
            compressed.resize(m_RotationCurves.size());
            for (size_t i = 0; i < m_RotationCurves.size(); ++i)
            {
                const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
                // Only the first key is tested, which relies on keys being in time order. The
                // small tolerance lets rounding noise such as -0.000001 pass without a message.
                negativeTimes = negativeTimes || (curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f);
                compressed[i].CompressQuatCurve(m_RotationCurves[i]);
            }
            if (negativeTimes)
            {
                const std::string message = std::string("Animation Clip ") + GetName() +
                                            " contains negative time keys. This may cause your animation to look "
                                            "wrong, as negative time keys are not supported in compressed animation "
                                            "clips!";
                LogMessage(message.c_str(), 0, TOVAK_FILE, __LINE__, kLogModeLog, GetInstanceID());
            }
            // Both rotation fields are written in either mode, with the unused one empty, so the
            // layout does not depend on the flag.
            QuaternionCurves none;
            transfer.Transfer(none, "m_RotationCurves", kMetaFlagHidden);
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaFlagHidden);
        }
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaFlagHidden);
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaFlagHidden);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaFlagHidden);
        if (transfer.IsReading() && m_Compressed)
        {
            // With the flag set, the compressed list is the source, and whatever was read into the
            // plain list is discarded.
            m_RotationCurves.clear();
            m_RotationCurves.reserve(compressed.size());
            for (const CompressedAnimationCurve& record : compressed)
            {
                QuaternionCurve curve;
                // A record that fails to decompress is reported and skipped; the remaining
                // rotations still load.
                if (record.DecompressQuatCurve(curve))
                {
                    m_RotationCurves.push_back(std::move(curve));
                    continue;
                }
                const std::string message = "Compressed rotation curve '" + record.m_Path + "' of animation clip '" +
                                            GetName() + "' is malformed and was dropped.";
                ErrorStringObject(message.c_str(), GetInstanceID());
            }
        }
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kMetaFlagHidden);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kMetaFlagHidden);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kMetaFlagHidden);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Events, "m_Events", kMetaFlagHidden);
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

namespace
{
void RegisterAnimationClipClass()
{
    RegisterClassAfterBase<AnimationClip>(&RegisterNamedObjectClass, false);
}

void InitializeAnimationClipClass()
{
    // Lets data saved with the field name m_UseCompression load into m_Compressed.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    // States follow the clips they play.
    AnimationState::InitializeClass();
    InstallSampleAnimationHook();
}
} // namespace

void RegisterAnimationClipCallbacks()
{
    RegisterClassCallbacks(AnimationClip::GetClassIDStatic(), &RegisterAnimationClipClass,
                           &InitializeAnimationClipClass, nullptr);
}
