/*
 * Plays animation clips on the transform hierarchy below a game object. Each clip gets a state
 * with its own time, weight and layer, and the curves of all those clips are merged into one list
 * of bound targets, so that one binding index addresses both a target and the matching curve slot
 * in a state. An update advances the states, destroys those marked for removal, starts queued
 * fades and then samples: rebind and sort if the dirty bits ask for it, blend the weighted states,
 * add the additive ones, notify the transforms. The blending relies on the state list being sorted
 * by layer and on the curve slots matching the current bindings. Culling decides whether the
 * component is linked for updates at all while the world plays.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Serialize/SerializedCopy.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
constexpr int kTransformClassID = 4;
constexpr int kClipMetaFlags = 2048;
constexpr uint8_t kAnimatedMark = 1;

// Yields 0 for a total at or below the epsilon, so normalising a set of vanishing weights gives
// zeros instead of a division by almost nothing.
float InverseOrZero(float value) { return value > AnimationState::kWeightEpsilon ? 1.0f / value : 0.0f; }

// Clears the whole mark byte, not just the animated mark, on the transform and its descendants.
// BindAllCurves runs it before marking, so that no leftover value is taken for a mark, and again
// once the marks have been read.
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
        // The walk stops here, so with a marked hip and a marked knee below it only the hip is
        // listed.
        out.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectTopAnimated(*child, out);
}

// For these three types the bound target is a Transform and the bound value points straight at a
// quaternion or vector. The casts in the blending code depend on that.
bool IsTransformType(uint64_t type)
{
    return type == kBindTransformRotation || type == kBindTransformPosition || type == kBindTransformScale;
}

// The hash is kept in the curve record, so later rebuilds reuse it. Zero means "not computed yet";
// a hash that really comes out as 0 is just computed again on the next call.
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
    // The index is left unset here; RebuildBindings assigns it when it inserts the key.
    auto key = [](const char* path, int classID, const char* attribute, MonoScript* script, uint32_t hash) {
        CurveBinding binding;
        binding.path = path;
        binding.classID = classID;
        binding.attribute = attribute;
        binding.script = script;
        binding.hash = hash;
        return binding;
    };
    // The curve is passed on as an untyped pointer. BindingBlender and BlendAdditive cast it back
    // according to the bound type, so each list must go with the attribute that binds to the
    // matching curve type.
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
    // Float curves carry their own class, attribute and script, whereas the three lists above have
    // a fixed attribute on the transform class and no script.
    for (FloatCurve& record : clip.GetFloatCurves())
        fn(key(record.path.c_str(), record.classID, record.attribute.c_str(), record.script.Resolve(),
               CachedHash(record.hash, record.path.c_str(), record.attribute.c_str(), record.classID)),
           static_cast<void*>(&record.curve), record.curve.GetKeyCount());
}
} // namespace

Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Animation::~Animation()
{
    // Renderers point back at this component, so that link is cut before anything else is torn
    // down.
    ClearCullingRenderers();
    // Queue entries only borrow their states. The states are owned by the state list and deleted
    // once, in the loop below.
    m_Queue.clear();
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    RemoveBoundObservers();
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_SceneCullingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
}

// The order of the calls is the order of the fields in the stream, so moving or inserting a field
// changes the layout of binary data. The resource image branch is compiled for the binary reader
// alone.
template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kClipMetaFlags);
    bool clipsTransferred = false;
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // A resource image holds no clip references: its placeholder is consumed, the list kept.
        if (transfer.HasActiveResourceImage())
        {
            uint32_t offset = 0;
            uint32_t size = 0;
            std::string path;
            transfer.ReadResourceImageInfo(offset, size, path);
            clipsTransferred = true;
        }
    }
    if (!clipsTransferred)
        transfer.Transfer(m_Animations, "m_Animations", kClipMetaFlags);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kClipMetaFlags);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // Realigns the stream after the flags, before the next field. Reading and writing share this
    // function, so both do it at the same place.
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    transfer.Transfer(m_UserAABB, "m_UserAABB");
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::DeliverAnimationEvent(const AnimationEvent& event, AnimationState& state)
{
    // A handler must not free this component (or what it walks) under the running update.
    const int blocked = GetImmediateDestructionBlocked();
    // The former value is restored afterwards rather than cleared, so an event delivered from
    // inside another handler leaves the outer block in force.
    SetImmediateDestructionBlocked(kDestructionBlockedByAnimationEvent);
    AnimationEvent::Fire(event, &state, *this);
    SetImmediateDestructionBlocked(blocked);
}

// The new state belongs to the state list, and the returned reference stays valid until the state
// is destroyed. Without a time manager the state starts at time 0.
AnimationState& Animation::CreateState(const std::string& name, AnimationClip* clip, int wrapMode)
{
    AnimationState* state = new AnimationState();
    const TimeManager* time = GetTimeManagerPtr();
    state->Init(name, clip, time != nullptr ? time->GetCurTime() : 0.0, wrapMode, false);
    m_States.push_back(state);
    return *state;
}

// Puts higher layers first and, within a layer, names in descending order. LayerWeights needs this
// order, as it hands out influence from the front of the list. For example "a" and "b" on layer 0
// and "c" on layer 1 become c, b, a.
void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
    });
}

// Moves the dirty bits of the states into the component's own mask and returns the sum, which also
// holds bits set directly by methods such as AddClip. A bit stays in the mask until the step that
// handles it clears it.
int Animation::CollectDirty()
{
    for (AnimationState* state : m_States)
    {
        m_Dirty |= state->GetDirty();
        state->SetDirty(0);
    }
    return m_Dirty;
}

// Observers are registered with this component as their user data, so a single call drops them for
// all targets. The flag spares that call when nothing was registered.
void Animation::RemoveBoundObservers()
{
    if (!m_HasObservers)
        return;
    if (NotificationManager* notifications = GetNotificationManager())
        notifications->RemoveObserver(kOnDestroyedComponent, this);
    m_HasObservers = false;
}

// Works in two passes over the clips. The first gives each distinct curve key an index and binds
// it to a target; the second stores each state's curve pointers under those indices. If two clips
// both rotate the hip and one also moves it, three curves lead to two bindings, 0 for rotation and
// 1 for position.
void Animation::RebuildBindings()
{
    AnimationBindingTable table;
    InitAnimationBindingTable(table);
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* root = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
    // Must come before the bindings are cleared and rebuilt, so that no observer for an old target
    // is left to fire against the new list.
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
                // The counter rises only for a key that was not in the table yet. The indices
                // therefore run from 0 to the table size minus one, which BindAllCurves needs when
                // it sizes its array by the table.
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
            // A binding without a target object has nothing whose destruction could be watched.
            if (bound.targetObject == nullptr)
                continue;
            notifications->AddObserver(kOnDestroyedComponent, &Animation::OnBoundObjectDestroyed, this,
                                       bound.targetObject);
            m_HasObservers = true;
        }
    }
    for (AnimationState* state : m_States)
    {
        // Each state gets slots for the new number of bindings, with or without a clip, because
        // the blending loops index them by binding.
        state->AllocateCurves(static_cast<int>(m_BoundCurves.size()));
        if (state->GetClip() != nullptr && root != nullptr)
            ForEachClipCurve(*state->GetClip(), [&](const CurveBinding& key, void* curve, int keyCount) {
                // A curve with fewer than two keys still took part in the first pass, so its
                // binding exists, but the state's slot stays null and the state adds nothing to
                // that target.
                if (keyCount >= 2)
                    AssignStateCurve(table, key, curve, *state);
            });
        state->ClearDirty(AnimationState::kRebindDirty);
    }
    m_Dirty &= ~AnimationState::kRebindDirty;
    // A count of 0 makes RebuildActiveStateCache compute the state masks afresh as soon as a
    // weighted state is active; the masks of the old bindings mean nothing now.
    m_ActiveStateCount = 0;
}

// Resolves each key to a target below the root and stores it at the key's index. Along the way it
// collects the materials and marks the animated transforms; at the end it closes the gaps left by
// keys that could not be bound and lists the transforms to notify.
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
            // The table is being iterated, so failed keys are set aside and erased after the loop.
            failed.push_back(key);
            continue;
        }
        // Both tests must hold before the cast below: the key has to name the transform class and
        // the binding has to be one of the three transform properties.
        if (key.classID == kTransformClassID && IsTransformType(bound.type))
        {
            Transform* transform = static_cast<Transform*>(static_cast<Tovak::Component*>(bound.targetObject));
            transform->SetUnusedAssetMarks(kAnimatedMark);
            // The flags are gathered over all bindings, not per transform. A clip that rotates one
            // bone and moves another gives 2 | 1 = 3, and both bones are later notified with 3.
            m_TransformChangeFlags |= bound.type == kBindTransformRotation   ? 2
                                      : bound.type == kBindTransformPosition ? 1
                                                                             : 8;
        }
        // For material bindings the value is not an address but a material index. The test relies
        // on the material kinds being numbered from kBindMaterialFloat upwards.
        if (bound.GetKind() >= kBindMaterialFloat)
        {
            BoundMaterial material;
            material.index = static_cast<int>(reinterpret_cast<intptr_t>(bound.value));
            material.renderer = static_cast<Renderer*>(static_cast<Tovak::Component*>(bound.targetObject));
            auto at = std::find_if(m_BoundMaterials.begin(), m_BoundMaterials.end(), [&](const BoundMaterial& m) {
                return m.index == material.index && m.renderer == material.renderer;
            });
            // Curves on the same renderer and material index share one entry. A colour and an
            // offset curve on material 1 of a renderer both end up referring to the same place in
            // the list.
            if (at == m_BoundMaterials.end())
                at = m_BoundMaterials.insert(m_BoundMaterials.end(), material);
            // From here on the value is a position in the material list, which
            // BindingBlender::Write reads back. A pointer would not do, since the list can
            // reallocate while it grows.
            bound.value = reinterpret_cast<void*>(static_cast<intptr_t>(at - m_BoundMaterials.begin()));
        }
        m_BoundCurves[static_cast<size_t>(key.index)] = bound;
    }
    if (!failed.empty())
    {
        // Once a key is gone from the table, AssignStateCurve finds nothing for it and leaves the
        // state's slot alone.
        for (const CurveBinding& key : failed)
            table.erase(key);
        // Keep the surviving bindings in index order without gaps.
        std::vector<int> renumber(m_BoundCurves.size(), -1);
        BoundCurves compact;
        for (size_t i = 0; i < m_BoundCurves.size(); ++i)
        {
            if (m_BoundCurves[i].type == kUnbound)
                continue;
            // With three bindings of which the middle one failed, the new numbers are 0, -1, 1 and
            // the compact list has two entries.
            renumber[i] = static_cast<int>(compact.size());
            compact.push_back(m_BoundCurves[i]);
        }
        m_BoundCurves.swap(compact);
        // The index is rewritten inside the table. That works because it takes no part in the
        // lookup: AssignStateCurve searches with fresh keys whose index was never set.
        for (auto it = table.begin(); it != table.end(); ++it)
            const_cast<CurveBinding&>(*it).index = renumber[static_cast<size_t>(it->index)];
    }
    // Reads the marks set in the binding loop, so it has to run before they are cleared.
    m_AnimatedTransforms.clear();
    CollectTopAnimated(root, m_AnimatedTransforms);
    // The marks share their byte with the unused-asset collection: leave nothing behind.
    ClearAnimatedMarkRecursive(root);
}

// Stores a curve in the state's slot for its binding. A key missing from the table could not be
// bound and is passed over.
void Animation::AssignStateCurve(AnimationBindingTable& table, const CurveBinding& key, void* curve,
                                 AnimationState& state)
{
    const auto found = table.find(key);
    if (found == table.end())
        return;
    const int index = found->index;
    assert(index >= 0 && index < static_cast<int>(m_BoundCurves.size()));
    const BoundCurve& bound = m_BoundCurves[static_cast<size_t>(index)];
    // A state restricted to part of the hierarchy keeps a null slot for the other transforms. It
    // then counts as not contributing there, and the remaining states share the full weight. Float
    // and material curves are not filtered this way.
    if (IsTransformType(bound.type) &&
        !state.ShouldMixTransform(static_cast<Transform*>(static_cast<Tovak::Component*>(bound.targetObject))))
        return;
    state.GetCurves()[index] = curve;
}

// Drops every pointer into bound objects and the curve slots of the states. The states themselves
// survive with the rebind bit set, so the next sample builds the bindings again.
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

// The loss of a single target discards all bindings, because the binding indices are shared by
// every state's slots and cannot be patched one at a time.
void Animation::OnBoundObjectDestroyed(Object*, void* userData)
{
    static_cast<Animation*>(userData)->CleanupBoundCurves();
}

// Brings bindings and order up to date before blending. Rebinding comes first because it works in
// any state order, while the weights computed later depend on the sorted one.
void Animation::SampleInternal()
{
    const int dirty = CollectDirty();
    if ((dirty & AnimationState::kRebindDirty) != 0)
        RebuildBindings();
    if ((dirty & AnimationState::kLayerDirty) != 0)
    {
        SortStates();
        m_Dirty &= ~AnimationState::kLayerDirty;
        // Bit positions in the state masks follow the order of the list, so a sort makes the
        // cached masks stale.
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    // A false result means more states are active than the cache can hold, and the slower path
    // copes with any number. With a true result and no active state there is nothing to blend, yet
    // additive states still run.
    if (!RebuildActiveStateCache())
        BlendGeneric();
    else if (m_ActiveStateCount > 0)
        BlendOptimized();
    // Additive states build on the values now in the targets, so they must follow the weighted
    // pass. The notification comes last and covers both.
    BlendAdditive();
    SendTransformChanges();
}

// Collects the enabled, weighted states in list order and recomputes which of them drive each
// binding, but only when the set differs from the previous sample. Returns false when one state
// too many qualifies.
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
    // Comparing slots is not enough: if A and B were active and now only A is, no slot differs,
    // but the count falls from 2 to 1 and the masks must be redone.
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        // Bit l is set when active state l has a curve for this binding, so states 0 and 2 give
        // the mask 5. The mask has 32 bits, which caps kMaxActiveStates at 32.
        uint32_t mask = 0;
        for (int l = 0; l < count; ++l)
            if (m_ActiveStates[l]->GetCurves() != nullptr && m_ActiveStates[l]->GetCurves()[i] != nullptr)
                mask |= 1u << l;
        m_BoundCurves[i].stateMask = mask;
    }
    return true;
}

// Shares out influence from the front of the list to the back. A group takes its weight out of
// what the groups before it left over, and the result is scaled to a sum of 1. With weight 0.25 on
// layer 1 and weight 1 on layer 0, the factors are 1 and 0.75, so the results are 0.25 and 0.75.
// Entries that do not contribute get 0.
void Animation::LayerWeights(const int* layers, const float* rawWeights, const bool* contributes, int count,
                             float* weights)
{
    // The first layer is read below, so an empty list has to leave here.
    if (count == 0)
        return;
    // Scratch on the stack for as many states as can be active (every sample of every animation
    // comes here); only a longer state list takes it from the heap.
    int groupsInline[kMaxActiveStates];
    float sumsInline[kMaxActiveStates];
    float factorsInline[kMaxActiveStates];
    std::vector<int> groupsHeap;
    std::vector<float> sumsHeap;
    std::vector<float> factorsHeap;
    int* groups = groupsInline;
    float* sums = sumsInline;
    float* factors = factorsInline;
    if (count > kMaxActiveStates)
    {
        groupsHeap.resize(static_cast<size_t>(count));
        sumsHeap.resize(static_cast<size_t>(count));
        factorsHeap.resize(static_cast<size_t>(count));
        groups = groupsHeap.data();
        sums = sumsHeap.data();
        factors = factorsHeap.data();
    }
    std::fill_n(groups, count, 0);
    std::fill_n(sums, count, 0.0f);
    int group = 0;
    int lastLayer = layers[0];
    for (int i = 0; i < count; ++i)
    {
        if (contributes[i])
        {
            if (layers[i] != lastLayer)
                ++group;
            groups[i] = group;
            sums[group] += rawWeights[i];
            weights[i] = rawWeights[i];
        }
        else
        {
            weights[i] = 0.0f;
        }
        lastLayer = layers[i];
    }
    std::fill_n(factors, group + 1, 0.0f);
    float remaining = 1.0f;
    for (int g = 0; g <= group; ++g)
    {
        // A sum above 1 is scaled down, a sum below 1 is left as it is. Two states of weight 1 in
        // the first group get the factor 0.5 each; the remainder then becomes 1 - 2 = -1, is
        // raised to 0, and later groups receive nothing.
        factors[g] = remaining / std::max(sums[g], 1.0f);
        remaining -= remaining * sums[g];
        if (remaining <= 0.0f)
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        weights[i] *= factors[groups[i]];
        total += weights[i];
    }
    // Stretches the weights to a sum of 1. A single state at weight 0.3 therefore ends at 1 and
    // sets the target alone instead of pulling it part of the way.
    const float scale = InverseOrZero(total);
    for (int i = 0; i < count; ++i)
        weights[i] *= scale;
}

// Weights of all states for one binding, in list order; the output must have room for as many
// entries as there are states. A state without a curve for the binding does not dilute the others.
void Animation::CalculateLayerWeights(int bindingIndex, float* weights)
{
    const int count = static_cast<int>(m_States.size());
    std::vector<int> layers(static_cast<size_t>(count));
    std::vector<float> raw(static_cast<size_t>(count));
    // LayerWeights takes a plain bool pointer, which a packed vector of bool cannot provide.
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

// The same calculation over the cached active states, with the mask bits saying who contributes.
// The result depends on the binding through its mask alone, so bindings with equal masks can share
// it.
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
    // Stays false while no state has been added; Write then leaves the target's current value
    // alone.
    bool any = false;

    void Add(void* curve, float time, float weight)
    {
        any = true;
        switch (bound.type)
        {
        case kBindTransformRotation:
        {
            const Quaternionf q = static_cast<AnimationCurveQuat*>(curve)->EvaluateClamp(time);
            // A quaternion and its negative are the same rotation, so one pointing away from the
            // sum is subtracted. With w = 1 and then w = -1 at weight 0.5 each, the sum goes from
            // 0.5 to 1 instead of cancelling to 0. The first one is never flipped, as its dot
            // product with zero is 0.
            const float w = Dot(rotation, q) < 0.0f ? -weight : weight;
            rotation.x += q.x * w;
            rotation.y += q.y * w;
            rotation.z += q.z * w;
            rotation.w += q.w * w;
            break;
        }
        case kBindTransformPosition:
        case kBindTransformScale:
            // A plain weighted sum is a proper average here because LayerWeights has scaled the
            // weights to a sum of 1.
            vector += static_cast<AnimationCurveVec3*>(curve)->EvaluateClamp(time) * weight;
            break;
        default:
            // Floats, bools and material values are all summed as a float and converted, where
            // needed, when written.
            value += static_cast<AnimationCurve*>(curve)->EvaluateClamp(time) * weight;
            break;
        }
    }

    // Returns the component notified after a field write, or null.
    Object* Write(const Animation::BoundMaterials& materials)
    {
        if (!any)
            return nullptr;
        // Transform values go straight into memory and are announced later by
        // SendTransformChanges. Plain component fields return their owner so that it can be
        // notified; material values return null.
        switch (bound.type)
        {
        // The weighted sum of unit quaternions is in general shorter than 1, so it is normalised
        // before it is stored.
        case kBindTransformRotation:
            *static_cast<Quaternionf*>(bound.value) = QuaternionNormalizeSafe(rotation);
            return nullptr;
        case kBindTransformPosition:
            *static_cast<Vector3f*>(bound.value) = vector;
            return nullptr;
        case kBindTransformScale:
            *static_cast<Vector3f*>(bound.value) = vector;
            // The scale was written past the transform's own setters, so the transform is told to
            // update the type it derives from it.
            static_cast<Transform*>(static_cast<Tovak::Component*>(bound.targetObject))->UpdateLocalTransformType();
            return nullptr;
        case kBindFloat:
        case kBindBool:
            WriteBoundValue(bound, nullptr, value);
            return bound.targetObject;
        default:
        {
            // The value holds the index that BindAllCurves stored, not an address.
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
    // The last component written to and not yet notified. Writes to A, A and B notify A once, when
    // B arrives, and B in the destructor. A null target does not end the run.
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

// Path for more active states than the cache holds. It ignores the state masks and works out the
// weights of all states again for each binding.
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

// Path for a limited number of active states. Weights are computed again only where the mask
// differs from that of the preceding binding, so runs of bindings driven by the same states cost
// one calculation.
void Animation::BlendOptimized()
{
    float weights[kMaxActiveStates] = {};
    uint32_t lastMask = m_BoundCurves.empty() ? 0 : m_BoundCurves[0].stateMask;
    CalculateLayerWeightsMasked(lastMask, weights);
    AfterLoadNotifier notifier;
    for (const BoundCurve& bound : m_BoundCurves)
    {
        // No active state has a curve here, so the target keeps its value.
        if (bound.stateMask == 0)
            continue;
        if (bound.stateMask != lastMask)
        {
            lastMask = bound.stateMask;
            CalculateLayerWeightsMasked(lastMask, weights);
        }
        // The position of the binding in the list is also its slot number in every state's curve
        // array.
        const size_t index = static_cast<size_t>(&bound - m_BoundCurves.data());
        BindingBlender blender{bound};
        // A set bit guarantees a non-null curve, since the mask was built from the same slots.
        // This holds as long as every rebind resets the active count.
        for (int l = 0; l < m_ActiveStateCount; ++l)
            if ((bound.stateMask & (1u << l)) != 0)
                blender.Add(m_ActiveStates[l]->GetCurves()[index], m_ActiveStates[l]->GetWrappedTime(), weights[l]);
        notifier.Wrote(blender.Write(m_BoundMaterials));
    }
}

// Adds, for each additive state, the difference between its current pose and its first key on top
// of the values already in the targets. Only transform bindings are treated. Contributions are not
// normalised against each other: two states at full weight both count in full.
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
                // The conjugate undoes the first key's rotation, so the delta is the turn made
                // since then. Reading key 0 is possible because RebuildBindings only assigns
                // curves with at least two keys.
                const Quaternionf delta = QuaternionConjugate(curve->GetKey(0).value) * curve->EvaluateClamp(state->GetWrappedTime());
                value = value * QuaternionLerp(Quaternionf(), delta, a);
                any = true;
            }
            // Without a contributing curve the target is not rewritten.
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
            // With a first key of 1, a current value of 3 and a weight of 0.5, the target moves by
            // 1. A weight above 1 counts as 1.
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

// Sends the same combined flags to each listed transform. The list holds only the topmost animated
// ones, as their notification covers the children.
void Animation::SendTransformChanges()
{
    const int flags = m_TransformChangeFlags | (m_AnimatePhysics ? 16 : 0);
    for (Transform* transform : m_AnimatedTransforms)
        transform->SendTransformChanged(flags);
}

namespace
{
constexpr int kRendererClassID = 25;
const char* const kNotFoundFormat =
    "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip with "
    "the name '%s' or call this function only for existing animations.";
const char* const kNotAttachedFormat =
    "The animation state %s could not be played because it is not attached to the animation component!\nYou have "
    "to provide an animation state that is attached to the same animation component.";

double CurrentTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// With the stop-all bit set the layer does not matter; otherwise only states on the given layer
// are concerned.
bool AffectsLayer(const AnimationState& state, int layer, int playMode)
{
    return (playMode & kStopAllOthers) != 0 || state.GetLayer() == layer;
}

// A wrap mode of 0 on the clip means it has none of its own, and the component's mode applies.
int StateWrapMode(const AnimationClip& clip, int componentWrapMode)
{
    return clip.GetWrapMode() != 0 ? clip.GetWrapMode() : componentWrapMode;
}

// Removal marks stay on a state until an update destroys it; lookups by name pass over it.
bool IsMarked(const AnimationState& state)
{
    return (state.GetFlagsA() & AnimationState::kMarkedForRemoval) != 0;
}
} // namespace

// The format names the state twice, hence the repeated argument.
void Animation::LogNotFound(const std::string& name)
{
    ErrorStringObject(FormatString(kNotFoundFormat, name.c_str(), name.c_str()).c_str(), GetInstanceID());
}

void Animation::LogNotAttached(const AnimationState& state)
{
    ErrorStringObject(FormatString(kNotAttachedFormat, state.GetName().c_str()).c_str(), GetInstanceID());
}

// Drops the old culling registration before making a new one, so a repeated call does not register
// twice. The default clip starts only for a load mode with bit 1, 4 or 8, on an active game object
// in a playing world.
void Animation::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    ClearCullingRenderers();
    m_SceneCullingNode.RemoveFromList();
    if (m_CullingType == kCullingClipBounds || m_CullingType == kCullingUserBounds)
    {
        if (m_CullingType == kCullingClipBounds)
            UpdateClipBounds();
        LinkIntoScene();
    }
    else if (m_CullingType == kCullingRendererVisibility && !m_States.empty())
    {
        SetupRendererCulling();
    }
    Tovak::GameObject* gameObject = GetGameObject();
    if (m_PlayAutomatically && (mode & (1 | 4 | 8)) != 0 && gameObject != nullptr && gameObject->IsActive() &&
        IsWorldPlaying())
        PlayDefaultClip(kStopAllOthers);
}

// Mode 1 leaves playback and bindings as they are. For other modes the states are stopped and
// unbound but kept, and a later sample rebinds them.
void Animation::Deactivate(int mode)
{
    Super::Deactivate(mode);
    if (mode != 1)
    {
        StopAll();
        CleanupBoundCurves();
    }
}

// Unlinks first and links again only if the conditions hold, so it serves as a re-evaluation after
// any change to them. While playing, the component must be enabled, active, have states, and be
// visible or not culled; otherwise being active is enough.
void Animation::AddToUpdateLists()
{
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    if (manager == nullptr)
        return;
    const bool active = IsActive();
    if (IsWorldPlaying())
    {
        if (GetEnabled() && (m_Visible != 0 || m_CullingType == kCullingNone) && active && !m_States.empty())
            manager->Link(m_ManagerNode, m_AnimatePhysics);
    }
    else if (active)
    {
        manager->Link(m_ManagerNode, false);
    }
}

void Animation::RemoveFromUpdateLists()
{
    m_ManagerNode.RemoveFromList();
}

// An unlinked component only stores the flag, which AddToUpdateLists reads when it links.
void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    if (!m_ManagerNode.IsInList())
        return;
    if (AnimationManager* manager = GetAnimationManagerPtr())
        manager->Link(m_ManagerNode, m_AnimatePhysics);
}

AnimationState* Animation::NewInitializedState(const std::string& name, AnimationClip& clip)
{
    AnimationState* state = new AnimationState();
    state->Init(name, &clip, CurrentTime(), StateWrapMode(clip, m_WrapMode), false);
    m_States.push_back(state);
    return state;
}

// Creates the states from the clip list on first use; the lookups below call it, so callers need
// not. Clips that do not resolve are skipped.
void Animation::BuildStatesIfNeeded()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& reference : m_Animations)
        if (AnimationClip* clip = reference.Resolve())
            NewInitializedState(clip->GetName(), *clip);
    if (m_CullingType == kCullingRendererVisibility)
        SetupRendererCulling();
    m_Dirty |= AnimationState::kRebindDirty;
    // While playing, a component without states is refused by the update lists, so it has to try
    // again now that it has some.
    AddToUpdateLists();
}

// Passing over marked states matters when AddClip replaces a clip during an update: old and new
// state then share a name for a while, and the new one must be found.
AnimationState* Animation::GetState(const std::string& name)
{
    BuildStatesIfNeeded();
    for (AnimationState* state : m_States)
        if (!IsMarked(*state) && state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateByClip(AnimationClip* clip)
{
    BuildStatesIfNeeded();
    for (AnimationState* state : m_States)
        if (!IsMarked(*state) && state->GetClip() == clip)
            return state;
    return nullptr;
}

// Compares addresses only and does not read through the argument. A state marked for removal still
// counts as attached.
AnimationState* Animation::FindState(AnimationState* state)
{
    BuildStatesIfNeeded();
    for (AnimationState* own : m_States)
        if (own == state)
            return own;
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildStatesIfNeeded();
    return static_cast<int>(m_States.size());
}

// Returns null outside the range. An index is good only until the list is sorted or changed, which
// a sample or an update can do.
AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildStatesIfNeeded();
    if (index < 0 || index >= static_cast<int>(m_States.size()))
        return nullptr;
    return m_States[static_cast<size_t>(index)];
}

// The state is read before the entry is erased. The clone is not deleted here, because this can
// run while the states are being walked; the marks let the next update destroy it.
void Animation::DropQueueEntry(size_t index)
{
    AnimationState* clone = m_Queue[index].state;
    m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(index));
    clone->Stop();
    clone->SetFlagsA(clone->GetFlagsA() | AnimationState::kDestroyWhenStopped | AnimationState::kMarkedForRemoval);
}

// Raises the target to weight 1 and lowers the states that the play mode affects to 0. A fade at
// or below the threshold switches at once: the target jumps to 1 and the others are stopped with
// weight 0.
void Animation::CrossFade(AnimationState& target, float fadeLength, int playMode, bool dropQueued)
{
    BuildStatesIfNeeded();
    const int layer = target.GetLayer();
    bool attached = false;
    for (AnimationState* state : m_States)
    {
        if (state == &target)
        {
            attached = true;
            state->SetEnabled(true);
            if (fadeLength > AnimationState::kFadeThreshold)
                state->SetWeightTarget(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
            continue;
        }
        if (!AffectsLayer(*state, layer, playMode))
            continue;
        if (fadeLength > AnimationState::kFadeThreshold)
        {
            state->SetWeightTarget(0.0f, fadeLength, true);
        }
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    // ProcessQueue passes false, so that starting one queued entry does not throw away those
    // waiting behind it.
    if (dropQueued)
        for (size_t i = 0; i < m_Queue.size();)
        {
            // After a drop the next entry has moved to the same index, so the index advances only
            // when nothing was removed.
            if (AffectsLayer(*m_Queue[i].state, layer, playMode))
                DropQueueEntry(i);
            else
                ++i;
        }
    if (!attached)
        LogNotAttached(target);
}

// Changes this one state only. Unlike CrossFade it leaves the others and the queue alone.
void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    if (FindState(&state) == nullptr)
    {
        LogNotAttached(state);
        return;
    }
    state.SetEnabled(true);
    state.SetWeightTarget(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

// An immediate start is a cross-fade of length 0. The queue mode instead waits for the layer to
// finish and then stops the others on that layer.
void Animation::Play(AnimationState& state, int playMode)
{
    if (playMode == kQueueInLayer)
        QueueCrossFade(state, 0.0f, kWhenOthersDone, kStopLayerOthers);
    else
        CrossFade(state, 0.0f, playMode, true);
}

bool Animation::PlayDefaultClip(int playMode)
{
    AnimationClip* clip = m_Animation.Resolve();
    if (clip == nullptr)
        return false;
    AnimationState* state = GetStateByClip(clip);
    if (state == nullptr)
    {
        LogString("Default clip could not be found in attached animations list.");
        return false;
    }
    Play(*state, playMode);
    return true;
}

// Queued playback runs on a copy, so a clip can be queued behind itself while the original is
// still playing.
AnimationState* Animation::CloneState(AnimationState& state)
{
    if (FindState(&state) == nullptr)
    {
        LogNotAttached(state);
        return nullptr;
    }
    AnimationState* clone = new AnimationState();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), CurrentTime(), state.GetWrapMode(), true);
    // The clone's own name carries a suffix, so lookups by name do not return it. StopByName and
    // IsPlayingByName use the source name to reach it.
    clone->SetSourceName(state.GetName());
    clone->SetLayer(state.GetLayer());
    // Clone and source have the same clip, so the bound curves can be shared and no rebind is
    // needed. The dirty bits raised while setting up the clone are cleared for that reason, and
    // only a sort is requested.
    clone->ShareCurvesFrom(state);
    clone->SetDirty(0);
    m_States.push_back(clone);
    m_Dirty |= AnimationState::kLayerDirty;
    return clone;
}

// Returns the clone, which stays owned by this component and is flagged to go away once it has
// stopped, or null if the source state is not attached. It either starts at once or waits in the
// queue for ProcessQueue.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    AnimationState* clone = CloneState(state);
    if (clone == nullptr)
        return nullptr;
    clone->SetFlagsA(clone->GetFlagsA() | AnimationState::kDestroyWhenStopped);
    if (queueMode != kWhenOthersDone)
    {
        CrossFade(*clone, fadeLength, playMode, true);
    }
    else
    {
        AnimationQueueEntry entry;
        entry.playMode = playMode;
        entry.queueMode = 0;
        entry.fadeLength = fadeLength;
        entry.state = clone;
        m_Queue.push_back(entry);
    }
    return clone;
}

void Animation::CrossFadeByName(const std::string& name, float fadeLength, int playMode)
{
    if (AnimationState* state = GetState(name))
        CrossFade(*state, fadeLength, playMode, true);
    else
        LogNotFound(name);
}

void Animation::BlendByName(const std::string& name, float targetWeight, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        Blend(*state, targetWeight, fadeLength);
    else
        LogNotFound(name);
}

bool Animation::PlayByName(const std::string& name, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
        LogNotFound(name);
    else
        Play(*state, playMode);
    return true;
}

AnimationState* Animation::QueueCrossFadeByName(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

// Clones are matched by the name of their source, so stopping "Walk" also stops its running clones
// and drops the waiting ones.
void Animation::StopByName(const std::string& name)
{
    for (AnimationState* state : m_States)
    {
        const bool clone = (state->GetFlagsB() & AnimationState::kIsClone) != 0;
        if (clone ? state->GetSourceName() == name : state->GetName() == name)
            state->Stop();
    }
    for (size_t i = 0; i < m_Queue.size();)
    {
        if (m_Queue[i].state->GetSourceName() == name)
            DropQueueEntry(i);
        else
            ++i;
    }
}

void Animation::StopAll()
{
    for (AnimationState* state : m_States)
        state->Stop();
    // Emptied from the back, so no remaining entry has to be moved.
    while (!m_Queue.empty())
        DropQueueEntry(m_Queue.size() - 1);
}

void Animation::RewindByName(const std::string& name)
{
    // Without states there is nothing to rewind, and returning here keeps GetState from building
    // them.
    if (m_States.empty())
        return;
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0f);
}

void Animation::RewindAll()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0f);
}

bool Animation::IsPlaying()
{
    for (const AnimationState* state : m_States)
        if (state->IsEnabled())
            return true;
    return false;
}

bool Animation::IsPlayingByName(const std::string& name)
{
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled())
            continue;
        const bool clone = (state->GetFlagsB() & AnimationState::kIsClone) != 0;
        if (clone ? state->GetSourceName() == name : state->GetName() == name)
            return true;
    }
    return false;
}

// Keeps the list sorted and free of duplicates: adding 1 to {0, 2} gives {0, 1, 2}, and adding it
// again changes nothing. UpdateAnimation then aligns each listed layer before it advances the
// states.
void Animation::SyncLayer(int layer)
{
    auto position = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (position == m_SyncedLayers.end() || *position != layer)
        m_SyncedLayers.insert(position, layer);
}

// Overrides the mode of existing states even where it came from their clip. States created later
// go through StateWrapMode again, where the clip's own mode wins.
void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

void Animation::DestroyStateNow(size_t index)
{
    AnimationState* state = m_States[index];
    // Queue entries that refer to the state have to go before it is deleted, or they would be left
    // dangling.
    for (size_t i = 0; i < m_Queue.size();)
    {
        if (m_Queue[i].state == state)
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(index));
    delete state;
    m_Dirty |= AnimationState::kLayerDirty;
    // The cache compares states by address. A new state allocated at the old address would look
    // unchanged, so the cache is reset.
    m_ActiveStateCount = 0;
}

// While the states are being walked, deletion would pull the list from under the loop. The state
// is only marked then, and UpdateAnimation destroys it when it reaches it.
void Animation::RemoveState(size_t index)
{
    if (m_WalkDepth > 0)
    {
        AnimationState* state = m_States[index];
        state->SetFlagsA(state->GetFlagsA() | AnimationState::kMarkedForRemoval);
        return;
    }
    DestroyStateNow(index);
}

void Animation::AddClip(AnimationClip& source, const std::string& name, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    AnimationClip* clip = &source;
    const bool framed = firstFrame != kFirstFrameDefault || lastFrame != kLastFrameDefault;
    // The source clip itself is used when neither name nor range changes. Otherwise a copy is
    // made, so that renaming or cropping does not alter the caller's clip.
    if (addLoopFrame || framed || name != source.GetName())
    {
        clip = static_cast<AnimationClip*>(
            CreateObjectOfClass(AnimationClip::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        if (clip == nullptr)
            return;
        CopySerializedObject(source, *clip);
        clip->SetName(name.c_str());
        if (addLoopFrame || framed)
            clip->CropToFrameRange(firstFrame, lastFrame, addLoopFrame);
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry.Resolve();
        if (existing != nullptr && name == existing->GetName())
        {
            // A clip of the same name is replaced in place, which keeps its position in the list.
            entry = PPtr<AnimationClip>(clip);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    // If no states exist yet, nothing needs updating: they are built from the clip list on first
    // use.
    if (!m_States.empty())
    {
        m_Dirty |= AnimationState::kRebindDirty;
        for (size_t i = 0; i < m_States.size(); ++i)
            if (!IsMarked(*m_States[i]) && m_States[i]->GetName() == name)
            {
                RemoveState(i);
                // Leaving the loop at once matters, as RemoveState may have shifted the indices.
                break;
            }
        NewInitializedState(name, *clip);
    }
    if (m_CullingType == kCullingClipBounds)
        UpdateClipBounds();
}

void Animation::RemoveClip(AnimationClip& clip)
{
    const size_t before = m_Animations.size();
    // Compares instance IDs, so entries need not be resolved.
    std::erase_if(m_Animations, [&](const PPtr<AnimationClip>& entry) { return entry.GetInstanceID() == clip.GetInstanceID(); });
    if (m_Animations.size() == before)
        return;
    // Runs backwards because RemoveState may erase the entry, and that shifts only the positions
    // already visited. Clones of the clip match too, since they refer to the same clip.
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetClip() == &clip)
            RemoveState(i);
    if (m_CullingType == kCullingClipBounds)
        UpdateClipBounds();
    m_Dirty |= AnimationState::kRebindDirty;
}

void Animation::RemoveClipByName(const std::string& name)
{
    const size_t before = m_Animations.size();
    std::erase_if(m_Animations, [&](const PPtr<AnimationClip>& entry) {
        // An entry that does not resolve has no name to compare and stays in the list.
        AnimationClip* clip = entry.Resolve();
        return clip != nullptr && name == clip->GetName();
    });
    if (m_Animations.size() == before)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetName() == name)
            RemoveState(i);
    if (m_CullingType == kCullingClipBounds)
        UpdateClipBounds();
    m_Dirty |= AnimationState::kRebindDirty;
}

// Gives the enabled states of a layer a common normalised time and speed, averaged by weight. Two
// states of equal weight with lengths 2 and 4, both at time 1 and speed 1, stand at 0.5 and 0.25;
// the average 0.375 puts them at times 0.75 and 1.5 with synced speeds 0.75 and 1.5.
void Animation::SyncLayerTime(int layer)
{
    double weightSum = 0.0;
    double speedSum = 0.0;
    double timeSum = 0.0;
    for (const AnimationState* state : m_States)
    {
        // A clip that ends at 0 has no normalised time to share.
        if (!state->IsEnabled() || state->GetLayer() != layer || state->GetRangeEnd() == 0.0f)
            continue;
        const double weight = std::max(state->GetWeight(), 0.0f);
        const double length = state->GetRangeEnd();
        weightSum += weight;
        speedSum += weight * state->GetSpeed() / length;
        timeSum += weight * state->GetTime() / length;
    }
    // With no weight to average by, the states are left as they are and the divisions below are
    // avoided.
    if (weightSum <= AnimationState::kWeightEpsilon)
        return;
    for (AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer || state->GetRangeEnd() == 0.0f)
            continue;
        const double length = state->GetRangeEnd();
        state->SetSyncedSpeed(static_cast<float>(speedSum / weightSum * length));
        state->SetTime(static_cast<float>(timeSum / weightSum * length));
    }
}

// Longest time left among the enabled states of one layer, or of all layers. With 1.0 and 0.4 left
// it returns 1.0, and with nothing enabled 0. Wrap modes other than default and once count as
// endless, so entries queued behind them wait until those states are disabled.
float Animation::GetMaxRemainingTime(int layer, bool allLayers) const
{
    float longest = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || (!allLayers && state->GetLayer() != layer))
            continue;
        const int mode = state->GetWrapMode();
        if (mode == kWrapModeDefault || mode == kWrapModeOnce)
            longest = std::max(longest, static_cast<float>(state->GetRangeEnd() - state->GetTime()));
        else
            return std::numeric_limits<float>::infinity();
    }
    return longest;
}

// Starts an entry once its fade is at least as long as the time the others have left, so the fade
// overlaps their end. A fade of 0.3 starts with 0.25 left but waits with 0.5 left.
bool Animation::ProcessQueue()
{
    bool started = false;
    bool cached = false;
    bool cachedAll = false;
    int cachedLayer = 0;
    float threshold = 0.0f;
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Copied, because the entry is erased before its values are used.
        const AnimationQueueEntry entry = m_Queue[i];
        const bool all = (entry.playMode & kStopAllOthers) != 0;
        const int layer = entry.state->GetLayer();
        // Neighbouring entries often ask about the same layer, so the last answer is reused while
        // the question is the same.
        if (!cached || all != cachedAll || (!all && layer != cachedLayer))
        {
            threshold = GetMaxRemainingTime(layer, all);
            cached = true;
            cachedAll = all;
            cachedLayer = layer;
        }
        if (entry.fadeLength >= threshold)
        {
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            started = true;
            // The state just started now has time left itself, so the next entry on that layer
            // must be measured afresh and normally waits for it.
            cached = false;
            continue;
        }
        ++i;
    }
    return started;
}

void Animation::UpdateAnimation(double time)
{
    // A handler that makes this component visible again must not start a second walk.
    if (m_WalkDepth > 0)
        return;
    // From here until the matching decrement, RemoveState only marks states, which keeps the list
    // positions valid while event handlers run.
    ++m_WalkDepth;
    for (size_t i = 0; i < m_SyncedLayers.size(); ++i)
        SyncLayerTime(m_SyncedLayers[i]);

    // With 8-byte pointers this is 2000 / 8 - 8 = 242 entries, so ordinary updates need no heap
    // memory for the list.
    constexpr size_t kStackStates = 2000 / sizeof(AnimationState*) - 8;
    AnimationState* stackStopped[kStackStates];
    std::vector<AnimationState*> heapStopped;
    size_t stoppedCount = 0;
    auto addStopped = [&](AnimationState* state) {
        if (stoppedCount < kStackStates)
            stackStopped[stoppedCount] = state;
        else
        {
            // On the first overflow the stack entries are copied over, so the heap list is
            // complete and the stack array is no longer used.
            if (heapStopped.empty())
                heapStopped.assign(stackStopped, stackStopped + kStackStates);
            heapStopped.push_back(state);
        }
        ++stoppedCount;
    };

    bool needsSample = false;
    // Goes by index and reads the size each time, because an event handler may append states,
    // which can reallocate the list.
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        // A state that its own events marked for removal is left out, since it is destroyed
        // further down and the stopped list would keep a dead pointer.
        if (state->IsEnabled() && state->UpdateAnimationState(time, *this) && !IsMarked(*state))
            addStopped(state);
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > AnimationState::kWeightEpsilon)
            needsSample = true;
        m_Dirty |= state->GetDirty();
        state->SetDirty(0);
        if (IsMarked(*state))
        {
            // The list may have grown or shrunk under the handlers: find the state again.
            auto found = std::find(m_States.begin(), m_States.end(), state);
            if (found != m_States.end())
                DestroyStateNow(static_cast<size_t>(found - m_States.begin()));
            // The next state has moved to this index, so it is not advanced.
            continue;
        }
        ++i;
    }
    // Comes after the walk so that it measures the remaining times just updated. A newly started
    // state needs a sample in this same update.
    if (ProcessQueue())
        needsSample = true;

    AnimationState** stopped = heapStopped.empty() ? stackStopped : heapStopped.data();
    if (stoppedCount > 0)
    {
        // The begin and end calls bracket a single sample for the states that stopped in this
        // step. This sample runs even if no other state needs one.
        for (size_t i = 0; i < stoppedCount; ++i)
            stopped[i]->BeginStoppedPoseSample();
        SampleInternal();
        for (size_t i = 0; i < stoppedCount; ++i)
            stopped[i]->EndStoppedPoseSample();
    }
    else if (needsSample)
    {
        SampleInternal();
    }
    --m_WalkDepth;
}

// Writes the current pose without advancing time, delivering events or starting queued entries.
// The raised walk depth makes removals requested during the sample mark their state instead of
// deleting it.
void Animation::Sample()
{
    ++m_WalkDepth;
    bool needsSample = false;
    for (AnimationState* state : m_States)
    {
        // The bits are collected here even when no sample follows, so they wait in the component's
        // mask for the next one.
        m_Dirty |= state->GetDirty();
        state->SetDirty(0);
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > AnimationState::kWeightEpsilon)
            needsSample = true;
    }
    if (needsSample)
        SampleInternal();
    --m_WalkDepth;
}

// Visibility culling.

void Animation::LinkIntoScene()
{
    if (m_SceneCullingNode.IsInList())
        return;
    if (Tovak::Scene* scene = GetScenePtr())
        scene->AddBoundsCulledAnimation(*this);
}

// Undoes the registration of the old mode before setting up the new one. The new type has to be
// stored before the setup, because SetupRendererCulling reads it and may change it to no culling.
void Animation::SetCullingType(int type)
{
    if (type == m_CullingType)
        return;
    if (m_CullingType == kCullingRendererVisibility)
        ClearCullingRenderers();
    if (m_CullingType == kCullingClipBounds || m_CullingType == kCullingUserBounds)
        m_SceneCullingNode.RemoveFromList();
    m_CullingType = type;
    if (type == kCullingClipBounds || type == kCullingUserBounds)
    {
        if (type == kCullingClipBounds)
            UpdateClipBounds();
        LinkIntoScene();
    }
    else if (type == kCullingRendererVisibility && !m_States.empty())
    {
        SetupRendererCulling();
    }
}

void Animation::SetupRendererCulling()
{
    ClearCullingRenderers();
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* root = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
    if (root != nullptr)
        CollectCullingRenderers(*root);
    // CollectCullingRenderers reports a conflict by switching the type to no culling. The
    // renderers claimed so far are then released, and the component is linked again because
    // visibility no longer counts.
    if (m_CullingType == kCullingRendererVisibility)
    {
        UpdateVisibilityFromRenderers();
        return;
    }
    ClearCullingRenderers();
    LogString(FormatString("Multiple visibility culling animations in the same hierarchy, animation culling for "
                           "animation component in %s will be turned off.",
                           gameObject != nullptr ? gameObject->GetName() : "")
                  .c_str());
    AddToUpdateLists();
}

void Animation::CollectCullingRenderers(Transform& transform)
{
    if (Tovak::GameObject* gameObject = transform.GetGameObject())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Tovak::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr || !component->IsDerivedFrom(kRendererClassID))
                continue;
            Renderer* renderer = static_cast<Renderer*>(component);
            // A renderer can report to one animation only. Its own links were cleared before the
            // walk, so a pointer found here belongs to another component.
            if (renderer->GetCullingAnimation() != nullptr)
            {
                m_CullingType = kCullingNone;
                return;
            }
            m_CullingRenderers.push_back(renderer);
            renderer->SetCullingAnimation(this);
            // One renderer per game object is enough, so the search moves on to the children.
            break;
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectCullingRenderers(*child);
}

// One visible renderer makes the component visible; an empty list makes it invisible.
void Animation::UpdateVisibilityFromRenderers()
{
    for (const Renderer* renderer : m_CullingRenderers)
        if (renderer->IsVisibleInScene())
        {
            SetVisible(true);
            return;
        }
    SetVisible(false);
}

// Outside a playing world only the flag is stored. When the change newly links the component, it
// is updated at once, so that it does not appear in the pose it had when it was last culled.
void Animation::SetVisible(bool visible)
{
    m_Visible = visible ? 1 : 0;
    if (!IsWorldPlaying())
        return;
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToUpdateLists();
    if (!wasLinked && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}

void Animation::ClearCullingRenderers()
{
    for (Renderer* renderer : m_CullingRenderers)
        renderer->SetCullingAnimation(nullptr);
    m_CullingRenderers.clear();
}

// The order of the list has no meaning, so the last entry fills the gap. An unknown renderer is
// ignored.
void Animation::RemoveCullingRenderer(Renderer* renderer)
{
    auto found = std::find(m_CullingRenderers.begin(), m_CullingRenderers.end(), renderer);
    if (found == m_CullingRenderers.end())
        return;
    *found = m_CullingRenderers.back();
    m_CullingRenderers.pop_back();
}

// Union of the bounds of the clips that resolve. Ranges of -1 to 1 and 0 to 3 on an axis give -1
// to 3.
AABB Animation::CalculateClipBounds()
{
    MinMaxAABB box;
    box.Init();
    for (const PPtr<AnimationClip>& reference : m_Animations)
        if (AnimationClip* clip = reference.Resolve())
        {
            box.Encapsulate(clip->GetBounds().GetMin());
            box.Encapsulate(clip->GetBounds().GetMax());
        }
    // A box that took in no point still has its minimum above its maximum; a zero-sized box at the
    // origin is returned for it.
    if (box.GetMin().x > box.GetMax().x)
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return box.ToAABB();
}

AABB Animation::GetLocalCullingBounds() const
{
    if (m_CullingType == kCullingClipBounds)
        return m_ClipBounds;
    if (m_CullingType == kCullingUserBounds)
        return m_UserAABB;
    return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

// Without a transform the local box is returned unchanged.
void Animation::GetWorldCullingBounds(AABB& out)
{
    const AABB local = GetLocalCullingBounds();
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
    if (transform == nullptr)
    {
        out = local;
        return;
    }
    Matrix4x4f matrix;
    transform->CalculateTransformMatrix(matrix);
    out = TransformAABB(local, matrix);
}

void RegisterAnimationClass() { RegisterClassAfterBase<Animation>(&RegisterBehaviourClass, false); }

void Animation::InitializeClass()
{
    // Lets data stored under the former field name load into the field that Transfer handles
    // today.
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    AnimationState::InitializeClass();
}

void RegisterAnimationCallbacks()
{
    RegisterClassCallbacks(Animation::GetClassIDStatic(), &RegisterAnimationClass, &Animation::InitializeClass,
                           nullptr);
}
