#include "Runtime/Animation/Animation.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{
constexpr int kTransformClassID = 4;
constexpr uint8_t kAnimatedMark = 1;

float InverseOrZero(float value) { return value > AnimationState::kWeightEpsilon ? 1.0f / value : 0.0f; }

void ClearAnimatedMarkRecursive(Transform& transform)
{
    transform.SetUnusedAssetMarks(0);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ClearAnimatedMarkRecursive(*child);
}

// A marked transform stands for its subtree: its change notification reaches the children.
void CollectTopAnimated(Transform& transform, std::vector<Transform*>& out)
{
    if (transform.GetUnusedAssetMarks() == kAnimatedMark)
    {
        out.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectTopAnimated(*child, out);
}

bool IsTransformType(uint32_t type)
{
    return type == kBindTransformRotation || type == kBindTransformPosition || type == kBindTransformScale;
}

uint32_t CachedHash(int& cached, const char* path, const char* attribute, int classID)
{
    if (cached == 0)
        cached = static_cast<int>(ComputeBindingHash(path, attribute, classID));
    return static_cast<uint32_t>(cached);
}

// Calls fn(key, curve pointer, key count) for every curve of the clip.
template <class Fn>
void ForEachClipCurve(AnimationClip& clip, Fn&& fn)
{
    auto key = [](const char* path, int classID, const char* attribute, MonoScript* script, uint32_t hash) {
        CurveBinding binding;
        binding.path = path;
        binding.classID = classID;
        binding.attribute = attribute;
        binding.script = script;
        binding.hash = hash;
        return binding;
    };
    for (QuaternionCurve& record : clip.GetRotationCurves())
        fn(key(record.path.c_str(), kTransformClassID, "m_LocalRotation", nullptr,
               CachedHash(record.hash, record.path.c_str(), "m_LocalRotation", kTransformClassID)),
           static_cast<void*>(&record.curve), record.curve.GetKeyCount());
    for (Vector3Curve& record : clip.GetPositionCurves())
        fn(key(record.path.c_str(), kTransformClassID, "m_LocalPosition", nullptr,
               CachedHash(record.hash, record.path.c_str(), "m_LocalPosition", kTransformClassID)),
           static_cast<void*>(&record.curve), record.curve.GetKeyCount());
    for (Vector3Curve& record : clip.GetScaleCurves())
        fn(key(record.path.c_str(), kTransformClassID, "m_LocalScale", nullptr,
               CachedHash(record.hash, record.path.c_str(), "m_LocalScale", kTransformClassID)),
           static_cast<void*>(&record.curve), record.curve.GetKeyCount());
    for (FloatCurve& record : clip.GetFloatCurves())
        fn(key(record.path.c_str(), record.classID, record.attribute.c_str(), record.script.Resolve(),
               CachedHash(record.hash, record.path.c_str(), record.attribute.c_str(), record.classID)),
           static_cast<void*>(&record.curve), record.curve.GetKeyCount());
}
} // namespace

Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Animation::~Animation()
{
    RemoveBoundObservers();
    for (AnimationState* state : m_States)
        delete state;
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::DeliverAnimationEvent(const AnimationEvent& event, AnimationState& state)
{
    AnimationEvent::Fire(event, &state, *this);
}

AnimationState& Animation::CreateState(const std::string& name, AnimationClip* clip, int wrapMode)
{
    AnimationState* state = new AnimationState();
    const TimeManager* time = GetTimeManagerPtr();
    state->Init(name, clip, time != nullptr ? time->GetCurTime() : 0.0, wrapMode, false);
    m_States.push_back(state);
    return *state;
}

void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
    });
}

int Animation::CollectDirty() const
{
    int dirty = 0;
    for (const AnimationState* state : m_States)
        dirty |= state->GetDirty();
    return dirty;
}

void Animation::RemoveBoundObservers()
{
    if (!m_HasObservers)
        return;
    if (NotificationManager* notifications = GetNotificationManager())
        notifications->RemoveObserver(kOnDestroyedComponent, this);
    m_HasObservers = false;
}

void Animation::RebuildBindings()
{
    AnimationBindingTable table;
    InitAnimationBindingTable(table);
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* root = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
    RemoveBoundObservers();
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_AnimatedTransforms.clear();
    m_TransformChangeFlags = 0;
    if (root != nullptr)
    {
        int counter = 0;
        for (AnimationState* state : m_States)
        {
            if (state->GetClip() == nullptr)
                continue;
            ForEachClipCurve(*state->GetClip(), [&](CurveBinding key, void*, int) {
                key.index = counter;
                if (table.insert(key).second)
                    ++counter;
            });
        }
        BindAllCurves(GetBindingTypeTreeCache(), table, *root);
    }
    if (NotificationManager* notifications = GetNotificationManager())
    {
        for (const BoundCurve& bound : m_BoundCurves)
        {
            if (bound.targetObject == nullptr)
                continue;
            notifications->AddObserver(kOnDestroyedComponent, &Animation::OnBoundObjectDestroyed, this,
                                       bound.targetObject);
            m_HasObservers = true;
        }
    }
    for (AnimationState* state : m_States)
    {
        state->AllocateCurves(static_cast<int>(m_BoundCurves.size()));
        if (state->GetClip() != nullptr && root != nullptr)
            ForEachClipCurve(*state->GetClip(), [&](const CurveBinding& key, void* curve, int keyCount) {
                if (keyCount >= 2)
                    AssignStateCurve(table, key, curve, *state);
            });
        state->ClearDirty(AnimationState::kRebindDirty);
    }
    m_ActiveStateCount = 0;
}

void Animation::BindAllCurves(BindingTypeTreeCache& cache, AnimationBindingTable& table, Transform& root)
{
    m_BoundCurves.assign(table.size(), BoundCurve());
    m_BoundMaterials.clear();
    m_TransformChangeFlags = 0;
    ClearAnimatedMarkRecursive(root);
    std::vector<CurveBinding> failed;
    for (const CurveBinding& key : table)
    {
        BoundCurve bound;
        if (!BindCurveDirect(cache, key, root, bound))
        {
            failed.push_back(key);
            continue;
        }
        if (key.classID == kTransformClassID && IsTransformType(bound.type))
        {
            Transform* transform = static_cast<Transform*>(static_cast<Tovak::Component*>(bound.targetObject));
            transform->SetUnusedAssetMarks(kAnimatedMark);
            m_TransformChangeFlags |= bound.type == kBindTransformRotation   ? 2
                                      : bound.type == kBindTransformPosition ? 1
                                                                             : 8;
        }
        if (bound.GetKind() >= kBindMaterialFloat)
        {
            BoundMaterial material;
            material.index = static_cast<int>(reinterpret_cast<intptr_t>(bound.value));
            material.renderer = static_cast<Renderer*>(static_cast<Tovak::Component*>(bound.targetObject));
            auto at = std::find_if(m_BoundMaterials.begin(), m_BoundMaterials.end(), [&](const BoundMaterial& m) {
                return m.index == material.index && m.renderer == material.renderer;
            });
            if (at == m_BoundMaterials.end())
                at = m_BoundMaterials.insert(m_BoundMaterials.end(), material);
            bound.value = reinterpret_cast<void*>(static_cast<intptr_t>(at - m_BoundMaterials.begin()));
        }
        m_BoundCurves[static_cast<size_t>(key.index)] = bound;
    }
    if (!failed.empty())
    {
        for (const CurveBinding& key : failed)
            table.erase(key);
        // Keep the surviving bindings in index order without gaps.
        std::vector<int> renumber(m_BoundCurves.size(), -1);
        BoundCurves compact;
        for (size_t i = 0; i < m_BoundCurves.size(); ++i)
        {
            if (m_BoundCurves[i].type == kUnbound)
                continue;
            renumber[i] = static_cast<int>(compact.size());
            compact.push_back(m_BoundCurves[i]);
        }
        m_BoundCurves.swap(compact);
        for (auto it = table.begin(); it != table.end(); ++it)
            const_cast<CurveBinding&>(*it).index = renumber[static_cast<size_t>(it->index)];
    }
    m_AnimatedTransforms.clear();
    CollectTopAnimated(root, m_AnimatedTransforms);
    // The marks share their byte with the unused-asset collection: leave nothing behind.
    ClearAnimatedMarkRecursive(root);
}

void Animation::AssignStateCurve(AnimationBindingTable& table, const CurveBinding& key, void* curve,
                                 AnimationState& state)
{
    const auto found = table.find(key);
    if (found == table.end())
        return;
    const int index = found->index;
    assert(index >= 0 && index < static_cast<int>(m_BoundCurves.size()));
    const BoundCurve& bound = m_BoundCurves[static_cast<size_t>(index)];
    if (IsTransformType(bound.type) &&
        !state.ShouldMixTransform(static_cast<Transform*>(static_cast<Tovak::Component*>(bound.targetObject))))
        return;
    state.GetCurves()[index] = curve;
}

void Animation::CleanupBoundCurves()
{
    RemoveBoundObservers();
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_AnimatedTransforms.clear();
    m_ActiveStateCount = 0;
    for (AnimationState* state : m_States)
    {
        state->FreeCurves();
        state->SetDirty(state->GetDirty() | AnimationState::kRebindDirty);
    }
}

void Animation::OnBoundObjectDestroyed(Object*, void* userData)
{
    static_cast<Animation*>(userData)->CleanupBoundCurves();
}

void Animation::SampleInternal()
{
    const int dirty = CollectDirty();
    if ((dirty & AnimationState::kRebindDirty) != 0)
        RebuildBindings();
    if ((dirty & AnimationState::kLayerDirty) != 0)
    {
        SortStates();
        for (AnimationState* state : m_States)
            state->ClearDirty(AnimationState::kLayerDirty);
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    if (!RebuildActiveStateCache())
        BlendGeneric();
    else if (m_ActiveStateCount > 0)
        BlendOptimized();
    BlendAdditive();
    SendTransformChanges();
}

bool Animation::RebuildActiveStateCache()
{
    int count = 0;
    bool changed = false;
    for (AnimationState* state : m_States)
    {
        if (state->GetClip() == nullptr || !state->IsEnabled() || state->GetWeight() <= AnimationState::kWeightEpsilon ||
            state->GetBlendMode() != AnimationState::kWeightedBlend)
            continue;
        if (count == kMaxActiveStates)
            return false;
        if (m_ActiveStates[count] != state)
            changed = true;
        m_ActiveStates[count++] = state;
    }
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        uint32_t mask = 0;
        for (int l = 0; l < count; ++l)
            if (m_ActiveStates[l]->GetCurves() != nullptr && m_ActiveStates[l]->GetCurves()[i] != nullptr)
                mask |= 1u << l;
        m_BoundCurves[i].stateMask = mask;
    }
    return true;
}

void Animation::LayerWeights(const int* layers, const float* rawWeights, const bool* contributes, int count,
                             float* weights)
{
    if (count == 0)
        return;
    std::vector<int> groups(static_cast<size_t>(count), 0);
    std::vector<float> sums(static_cast<size_t>(count), 0.0f);
    int group = 0;
    int lastLayer = layers[0];
    for (int i = 0; i < count; ++i)
    {
        if (contributes[i])
        {
            if (layers[i] != lastLayer)
                ++group;
            groups[static_cast<size_t>(i)] = group;
            sums[static_cast<size_t>(group)] += rawWeights[i];
            weights[i] = rawWeights[i];
        }
        else
        {
            weights[i] = 0.0f;
        }
        lastLayer = layers[i];
    }
    std::vector<float> factors(static_cast<size_t>(group + 1), 0.0f);
    float remaining = 1.0f;
    for (int g = 0; g <= group; ++g)
    {
        factors[static_cast<size_t>(g)] = remaining / std::max(sums[static_cast<size_t>(g)], 1.0f);
        remaining -= remaining * sums[static_cast<size_t>(g)];
        if (remaining <= 0.0f)
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        weights[i] *= factors[static_cast<size_t>(groups[static_cast<size_t>(i)])];
        total += weights[i];
    }
    const float scale = InverseOrZero(total);
    for (int i = 0; i < count; ++i)
        weights[i] *= scale;
}

void Animation::CalculateLayerWeights(int bindingIndex, float* weights)
{
    const int count = static_cast<int>(m_States.size());
    std::vector<int> layers(static_cast<size_t>(count));
    std::vector<float> raw(static_cast<size_t>(count));
    std::unique_ptr<bool[]> contributes(new bool[static_cast<size_t>(count)]);
    for (int i = 0; i < count; ++i)
    {
        const AnimationState& state = *m_States[static_cast<size_t>(i)];
        layers[static_cast<size_t>(i)] = state.GetLayer();
        raw[static_cast<size_t>(i)] = state.GetWeight();
        contributes[i] = state.GetClip() != nullptr && state.IsEnabled() &&
                         state.GetBlendMode() == AnimationState::kWeightedBlend && state.GetCurves() != nullptr &&
                         state.GetCurves()[bindingIndex] != nullptr;
    }
    LayerWeights(layers.data(), raw.data(), contributes.get(), count, weights);
}

void Animation::CalculateLayerWeightsMasked(uint32_t mask, float* weights)
{
    int layers[kMaxActiveStates];
    float raw[kMaxActiveStates];
    bool contributes[kMaxActiveStates];
    for (int l = 0; l < m_ActiveStateCount; ++l)
    {
        layers[l] = m_ActiveStates[l]->GetLayer();
        raw[l] = m_ActiveStates[l]->GetWeight();
        contributes[l] = (mask & (1u << l)) != 0;
    }
    LayerWeights(layers, raw, contributes, m_ActiveStateCount, weights);
}

namespace
{
// Accumulates one binding over weighted states and writes the result.
struct BindingBlender
{
    const BoundCurve& bound;
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f vector{0.0f, 0.0f, 0.0f};
    float value = 0.0f;
    bool any = false;

    void Add(void* curve, float time, float weight)
    {
        any = true;
        switch (bound.type)
        {
        case kBindTransformRotation:
        {
            const Quaternionf q = static_cast<AnimationCurveQuat*>(curve)->EvaluateClamp(time);
            const float w = Dot(rotation, q) < 0.0f ? -weight : weight;
            rotation.x += q.x * w;
            rotation.y += q.y * w;
            rotation.z += q.z * w;
            rotation.w += q.w * w;
            break;
        }
        case kBindTransformPosition:
        case kBindTransformScale:
            vector += static_cast<AnimationCurveVec3*>(curve)->EvaluateClamp(time) * weight;
            break;
        default:
            value += static_cast<AnimationCurve*>(curve)->EvaluateClamp(time) * weight;
            break;
        }
    }

    // Returns the component notified after a field write, or null.
    Object* Write(const Animation::BoundMaterials& materials)
    {
        if (!any)
            return nullptr;
        switch (bound.type)
        {
        case kBindTransformRotation:
            *static_cast<Quaternionf*>(bound.value) = QuaternionNormalizeSafe(rotation);
            return nullptr;
        case kBindTransformPosition:
            *static_cast<Vector3f*>(bound.value) = vector;
            return nullptr;
        case kBindTransformScale:
            *static_cast<Vector3f*>(bound.value) = vector;
            static_cast<Transform*>(static_cast<Tovak::Component*>(bound.targetObject))->UpdateLocalTransformType();
            return nullptr;
        case kBindFloat:
        case kBindBool:
            WriteBoundValue(bound, nullptr, value);
            return bound.targetObject;
        default:
        {
            const size_t at = static_cast<size_t>(reinterpret_cast<intptr_t>(bound.value));
            if (at < materials.size())
                WriteBoundValue(bound, materials[at].GetMaterial(), value);
            return nullptr;
        }
        }
    }
};

// Notifies a component once its run of written fields ends.
struct AfterLoadNotifier
{
    Object* pending = nullptr;
    void Wrote(Object* target)
    {
        if (target == nullptr)
            return;
        if (pending != nullptr && pending != target)
            pending->AfterLoad(0);
        pending = target;
    }
    ~AfterLoadNotifier()
    {
        if (pending != nullptr)
            pending->AfterLoad(0);
    }
};
} // namespace

void Animation::BlendGeneric()
{
    std::vector<float> weights(m_States.size());
    AfterLoadNotifier notifier;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        CalculateLayerWeights(static_cast<int>(i), weights.data());
        BindingBlender blender{m_BoundCurves[i]};
        for (size_t s = 0; s < m_States.size(); ++s)
        {
            AnimationState& state = *m_States[s];
            if (state.GetCurves() == nullptr || state.GetCurves()[i] == nullptr ||
                weights[s] <= AnimationState::kWeightEpsilon)
                continue;
            blender.Add(state.GetCurves()[i], state.GetWrappedTime(), weights[s]);
        }
        notifier.Wrote(blender.Write(m_BoundMaterials));
    }
}

void Animation::BlendOptimized()
{
    float weights[kMaxActiveStates] = {};
    uint32_t lastMask = m_BoundCurves.empty() ? 0 : m_BoundCurves[0].stateMask;
    CalculateLayerWeightsMasked(lastMask, weights);
    AfterLoadNotifier notifier;
    for (const BoundCurve& bound : m_BoundCurves)
    {
        if (bound.stateMask == 0)
            continue;
        if (bound.stateMask != lastMask)
        {
            lastMask = bound.stateMask;
            CalculateLayerWeightsMasked(lastMask, weights);
        }
        const size_t index = static_cast<size_t>(&bound - m_BoundCurves.data());
        BindingBlender blender{bound};
        for (int l = 0; l < m_ActiveStateCount; ++l)
            if ((bound.stateMask & (1u << l)) != 0)
                blender.Add(m_ActiveStates[l]->GetCurves()[index], m_ActiveStates[l]->GetWrappedTime(), weights[l]);
        notifier.Wrote(blender.Write(m_BoundMaterials));
    }
}

void Animation::BlendAdditive()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_States)
        if (state->GetBlendMode() == AnimationState::kAdditiveBlend && state->IsEnabled() && state->GetClip() != nullptr &&
            state->GetCurves() != nullptr)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const BoundCurve& bound = m_BoundCurves[i];
        if (!IsTransformType(bound.type))
            continue;
        bool any = false;
        if (bound.type == kBindTransformRotation)
        {
            Quaternionf value = *static_cast<Quaternionf*>(bound.value);
            for (AnimationState* state : additive)
            {
                auto* curve = static_cast<AnimationCurveQuat*>(state->GetCurves()[i]);
                if (curve == nullptr)
                    continue;
                const float a = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                const Quaternionf delta = QuaternionConjugate(curve->GetKey(0).value) * curve->EvaluateClamp(state->GetWrappedTime());
                value = value * QuaternionLerp(Quaternionf(), delta, a);
                any = true;
            }
            if (any)
                *static_cast<Quaternionf*>(bound.value) = QuaternionNormalizeSafe(value);
            continue;
        }
        Vector3f value = *static_cast<Vector3f*>(bound.value);
        for (AnimationState* state : additive)
        {
            auto* curve = static_cast<AnimationCurveVec3*>(state->GetCurves()[i]);
            if (curve == nullptr)
                continue;
            const float a = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            value += (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value) * a;
            any = true;
        }
        if (!any)
            continue;
        *static_cast<Vector3f*>(bound.value) = value;
        if (bound.type == kBindTransformScale)
            static_cast<Transform*>(static_cast<Tovak::Component*>(bound.targetObject))->UpdateLocalTransformType();
    }
}

void Animation::SendTransformChanges()
{
    const int flags = m_TransformChangeFlags | (m_AnimatePhysics ? 16 : 0);
    for (Transform* transform : m_AnimatedTransforms)
        transform->SendTransformChanged(flags);
}

void RegisterAnimationClass() { RegisterClassAfterBase<Animation>(&RegisterBehaviourClass, false); }

void RegisterAnimationCallbacks()
{
    RegisterClassCallbacks(Animation::GetClassIDStatic(), &RegisterAnimationClass, nullptr, nullptr);
}
