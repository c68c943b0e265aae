/*
 * Fills caller-owned animation clips with computed curves and passes finished clips on to be built
 * into one file. One filler sets curves property by property and adds events; the other appends
 * whole vector and quaternion curves to the clip's own lists, so a second call on the same clip
 * adds more curves.
 */
#include "tools/DataBuilder/BuilderClips.h"

#include "Runtime/Animation/AnimationClip.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <cmath>
#include <string>

namespace
{
// Key i lies at i / rate seconds with value sin(phase + 0.4 * i), so 16 keys at rate 30 end at 15
// / 30 = 0.5 s.
AnimationCurve SampledCurve(int keys, float rate, float phase)
{
    AnimationCurve curve;
    for (int i = 0; i < keys; ++i)
        curve.AddKeySmoothed(static_cast<float>(i) / rate, std::sin(phase + 0.4f * static_cast<float>(i)));
    return curve;
}
} // namespace

void FillBuilderClip(AnimationClip& clip, bool compressed)
{
    clip.SetCompressed(compressed);
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(kWrapModeLoop);
    clip.SetBounds(AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.5f)));
    const char* const paths[] = {"Hips", "Hips/Spine"};
    for (int p = 0; p < 2; ++p)
    {
        const float phase = static_cast<float>(p);
        const AnimationCurve angle = SampledCurve(16, 30.0f, phase);
        // A turn about y, written component by component as scripts do.
        AnimationCurve y;
        AnimationCurve w;
        // An angle a becomes y = sin(a / 2), w = cos(a / 2) at the same time; with x and z at 0
        // the quaternion has unit length at each key.
        for (const Keyframe& key : angle.GetKeys())
        {
            y.AddKey(Keyframe(key.time, std::sin(0.5f * key.value)));
            w.AddKey(Keyframe(key.time, std::cos(0.5f * key.value)));
        }
        // Two keys: 0 at 0 s and sin(0.4), about 0.39, at 0.5 s, where the angle curve ends too.
        const AnimationCurve zero = SampledCurve(2, 2.0f, 0.0f);
        AnimationCurve flat;
        flat.AddKey(Keyframe(0.0f, 0.0f));
        flat.AddKey(Keyframe(0.5f, 0.0f));
        clip.SetCurve(paths[p], 4, PPtr<MonoScript>(), "m_LocalRotation.x", &flat);
        clip.SetCurve(paths[p], 4, PPtr<MonoScript>(), "m_LocalRotation.y", &y);
        clip.SetCurve(paths[p], 4, PPtr<MonoScript>(), "m_LocalRotation.z", &flat);
        clip.SetCurve(paths[p], 4, PPtr<MonoScript>(), "m_LocalRotation.w", &w);
        clip.SetCurve(paths[p], 4, PPtr<MonoScript>(), "m_LocalPosition.y", &angle);
        clip.SetCurve(paths[p], 4, PPtr<MonoScript>(), "m_LocalScale.x", &zero);
    }
    // Comes after the loop so that the rotation curves of both paths are already set.
    clip.EnsureQuaternionContinuity();
    const AnimationCurve intensity = SampledCurve(4, 6.0f, 2.0f);
    clip.SetCurve("Hips/Lamp", 108, PPtr<MonoScript>(), "m_Intensity", &intensity);

    AnimationEvent step;
    step.time = 0.1f;
    step.functionName = "OnStep";
    step.data = "left";
    step.intParameter = 1;
    clip.AddEvent(step);
    // The struct is reused, so the second event keeps functionName and intParameter from the
    // first.
    step.time = 0.35f;
    step.data = "right";
    step.floatParameter = 0.5f;
    clip.AddEvent(step);
}

void FillTwoBoneClip(AnimationClip& clip, const TwoBoneClip& shape)
{
    constexpr float kRadians = 3.14159265358979323846f / 180.0f;
    auto aboutX = [&](float degrees) {
        return Quaternionf(std::sin(0.5f * degrees * kRadians), 0.0f, 0.0f, std::cos(0.5f * degrees * kRadians));
    };
    auto aboutY = [&](float degrees) {
        return Quaternionf(0.0f, std::sin(0.5f * degrees * kRadians), 0.0f, std::cos(0.5f * degrees * kRadians));
    };
    clip.SetName(shape.name.c_str());
    clip.SetWrapMode(shape.loop ? kWrapModeLoop : kWrapModeOnce);
    Vector3Curve position;
    position.path = shape.rootPath;
    QuaternionCurve rotation;
    rotation.path = shape.childPath;
    for (int i = 0; i <= 2; ++i)
    {
        // With seconds 0.5, height 1 and lift 0.2, the root's y is 1, 1.2, 1 at 0, 0.25 and 0.5 s.
        const float time = shape.seconds * static_cast<float>(i) / 2.0f;
        const float weight = i == 1 ? 1.0f : 0.0f;
        position.curve.AddKey(KeyframeTpl<Vector3f>(time, Vector3f(0.0f, shape.height + shape.lift * weight, 0.0f)));
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(time, aboutX(shape.swing * weight)));
    }
    clip.GetPositionCurves().push_back(position);
    clip.GetRotationCurves().push_back(rotation);
    if (shape.sweepPath.empty())
        return;
    QuaternionCurve sweep;
    sweep.path = shape.sweepPath;
    // Each pair is a fraction of the length and a factor on sweep: with seconds 0.5 the turn goes
    // from -sweep at 0.2 s to +sweep at 0.3 s.
    const float keys[4][2] = {{0.0f, -1.0f}, {0.4f, -1.0f}, {0.6f, 1.0f}, {1.0f, 1.0f}};
    for (const auto& key : keys)
        sweep.curve.AddKey(KeyframeTpl<Quaternionf>(shape.seconds * key[0], aboutY(shape.sweep * key[1])));
    clip.GetRotationCurves().push_back(sweep);
}

std::vector<uint8_t> BuildClipFile(const std::vector<AnimationClip*>& clips)
{
    return BuildObjectFile(clips);
}
