/*
 * Declares the component that turns play requests into animated values. Clips in m_Animations are
 * played through AnimationState objects in m_States, requests that must wait sit in m_Queue, and
 * the states' curves are bound to scene objects in m_BoundCurves and m_BoundMaterials. The play,
 * blend and stop calls act on states, which UpdateAnimation and Sample then walk. The state, queue
 * and active-cache containers share raw state pointers, so code that destroys a state must
 * consider all three. Culling data is kept alongside, and two list nodes link the component into
 * outside lists.
 */
#pragma once

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Renderer;

// A play request waiting in an animation component's queue for its layer to (nearly) finish.
struct AnimationQueueEntry
{
    int32_t playMode = 0;
    int32_t queueMode = 0;
    float fadeLength = 0.0f;
    AnimationState* state = nullptr;
};

// The play calls take these as plain int, so the compiler accepts any number and the values act as
// part of the interface. They are not consecutive: 2 and 3 have no name here.
enum AnimationPlayMode
{
    kStopLayerOthers = 0,
    kQueueInLayer = 1,
    kStopAllOthers = 4,
};

// QueueCrossFade takes queueMode before playMode, while AnimationQueueEntry stores them the other
// way round. Both are plain int, so swapped arguments still compile.
enum AnimationQueueMode
{
    kWhenOthersDone = 0,
    kStartNow = 2,
};

// m_CullingType stores one of these as an int and starts at kCullingNone. The value also decides
// which box GetLocalCullingBounds gives: with 0 or 1 it is the zero box.
enum AnimationCullingType
{
    kCullingNone = 0,
    kCullingRendererVisibility = 1,
    kCullingClipBounds = 2,
    kCullingUserBounds = 3,
};

// Plays animation states on the transforms and properties under its game object (class 111).
class Animation : public Behaviour, public AnimationEventSink
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, 111)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Sizes m_ActiveStates. CalculateLayerWeightsMasked picks cached states by the bits of a
    // uint32_t, so 32 is also the most one mask can address; a larger limit needs a wider mask.
    static constexpr int kMaxActiveStates = 32;
    using States = std::vector<AnimationState*>;
    using BoundCurves = std::vector<BoundCurve>;
    using BoundMaterials = std::vector<BoundMaterial>;

    using Clips = std::vector<PPtr<AnimationClip>>;
    using Queue = std::vector<AnimationQueueEntry>;
    using ManagerNode = LinkedListElement<Animation>;
    // Together these two defaults span the whole int range, so no frame number lies outside them.
    static constexpr int kFirstFrameDefault = INT_MIN;
    static constexpr int kLastFrameDefault = INT_MAX;

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    void DeliverAnimationEvent(const AnimationEvent& event, AnimationState& state) override;

    // A new state playing the clip, owned by this component.
    AnimationState& CreateState(const std::string& name, AnimationClip* clip, int wrapMode);
    // Returns the live vector as it is now, without building states first as the accessors below
    // do. Callers can change it, and references to its elements may go stale when states are added
    // or removed.
    States& GetStates() { return m_States; }

    // State access; each builds the states first.
    void BuildStatesIfNeeded();
    AnimationState* GetState(const std::string& name);
    AnimationState* GetStateByClip(AnimationClip* clip);
    AnimationState* FindState(AnimationState* state);
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);

    // Play operations on states of this component (a foreign state logs the not-attached error).
    void CrossFade(AnimationState& target, float fadeLength, int playMode, bool dropQueued);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    void Play(AnimationState& state, int playMode);
    bool PlayDefaultClip(int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    // By name: the not-found error when no state has the name.
    void CrossFadeByName(const std::string& name, float fadeLength, int playMode);
    void BlendByName(const std::string& name, float targetWeight, float fadeLength);
    bool PlayByName(const std::string& name, int playMode);
    AnimationState* QueueCrossFadeByName(const std::string& name, float fadeLength, int queueMode, int playMode);
    void StopByName(const std::string& name);
    void StopAll();
    void RewindByName(const std::string& name);
    void RewindAll();
    bool IsPlaying();
    bool IsPlayingByName(const std::string& name);
    void SyncLayer(int layer);

    void AddClip(AnimationClip& clip, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame);
    void RemoveClip(AnimationClip& clip);
    void RemoveClipByName(const std::string& name);
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }
    const Clips& GetClips() const { return m_Animations; }
    // Replaces the clip list by plain assignment. States already built and curves already bound
    // are not touched by this call.
    void SetClips(const Clips& clips) { m_Animations = clips; }

    void UpdateAnimation(double time);
    void Sample();
    void SyncLayerTime(int layer);
    bool ProcessQueue();
    float GetMaxRemainingTime(int layer, bool allLayers) const;
    const Queue& GetQueue() const { return m_Queue; }

    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }

    // Visibility culling.
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    bool IsVisible() const { return m_Visible != 0; }
    void SetVisible(bool visible);
    void SetupRendererCulling();
    void UpdateVisibilityFromRenderers();
    void ClearCullingRenderers();
    void RemoveCullingRenderer(Renderer* renderer);
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    AABB CalculateClipBounds();
    // Stores the computed box so GetClipBounds can return it without work. After a change of clips
    // the stored box stays as it was until it is written again.
    void UpdateClipBounds() { m_ClipBounds = CalculateClipBounds(); }
    const AABB& GetClipBounds() const { return m_ClipBounds; }
    const AABB& GetUserAABB() const { return m_UserAABB; }
    void SetUserAABB(const AABB& bounds) { m_UserAABB = bounds; }
    // The culling box in local space: clip bounds (2), user bounds (3), else the zero box.
    AABB GetLocalCullingBounds() const;
    void GetWorldCullingBounds(AABB& out);

    // Two separate nodes, since a node of an intrusive list can be in one list at a time. They
    // allow the component to sit in two lists at once.
    ManagerNode& GetManagerNode() { return m_ManagerNode; }
    ManagerNode& GetSceneCullingNode() { return m_SceneCullingNode; }
    bool GetSeenThisFrame() const { return m_SeenThisFrame; }
    void SetSeenThisFrame(bool seen) { m_SeenThisFrame = seen; }

    void SortStates();
    void RebuildBindings();
    void SampleInternal();
    bool RebuildActiveStateCache();
    void BlendGeneric();
    void BlendOptimized();
    void BlendAdditive();
    void SendTransformChanges();
    void CleanupBoundCurves();
    static void OnBoundObjectDestroyed(Object* target, void* userData);

    const BoundCurves& GetBoundCurves() const { return m_BoundCurves; }
    const BoundMaterials& GetBoundMaterials() const { return m_BoundMaterials; }
    const std::vector<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    int GetTransformChangeFlags() const { return m_TransformChangeFlags; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);

private:
    void CollectCullingRenderers(Transform& transform);
    void LinkIntoScene();
    AnimationState* CloneState(AnimationState& state);
    AnimationState* NewInitializedState(const std::string& name, AnimationClip& clip);
    // Destroys the state, or while an update or sample walks the states only marks it: the next
    // update destroys it.
    void RemoveState(size_t index);
    // The immediate counterpart of RemoveState, for when no walk over the states is running.
    // m_WalkDepth is a count, not a flag, so that a walk nested inside another does not end the
    // deferral early.
    void DestroyStateNow(size_t index);
    void DropQueueEntry(size_t index);
    void LogNotFound(const std::string& name);
    void LogNotAttached(const AnimationState& state);

    void BindAllCurves(BindingTypeTreeCache& cache, AnimationBindingTable& table, Transform& root);
    // The curve comes untyped because a clip holds quaternion, vector and float curves of
    // different types, so it must match what the key names.
    void AssignStateCurve(AnimationBindingTable& table, const CurveBinding& key, void* curve, AnimationState& state);
    void RemoveBoundObservers();
    // Merges the states' dirty words into the component's.
    int CollectDirty();
    // Per-state weights of one binding over all states (mask 0) or over the cached states whose
    // mask bit is set.
    void CalculateLayerWeights(int bindingIndex, float* weights);
    void CalculateLayerWeightsMasked(uint32_t mask, float* weights);
    void LayerWeights(const int* layers, const float* rawWeights, const bool* contributes, int count, float* weights);

    PPtr<AnimationClip> m_Animation;
    Clips m_Animations;
    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int m_CullingType = 0;
    AABB m_UserAABB{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};

    uint8_t m_Visible = 0;
    std::vector<Renderer*> m_CullingRenderers;
    int m_Dirty = 0;
    ManagerNode m_ManagerNode{this};
    std::vector<int> m_SyncedLayers;
    Queue m_Queue;
    AABB m_ClipBounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    ManagerNode m_SceneCullingNode{this};
    bool m_SeenThisFrame = false;
    // Inside UpdateAnimation or Sample: state removals are deferred.
    int m_WalkDepth = 0;

    // Owned through raw pointers: dropping an element from the vector does not free its state, and
    // freeing a state does not clear it from m_ActiveStates or m_Queue.
    States m_States;
    BoundCurves m_BoundCurves;
    BoundMaterials m_BoundMaterials;
    std::vector<Transform*> m_AnimatedTransforms;
    int m_TransformChangeFlags = 0;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    bool m_HasObservers = false;
};

void RegisterAnimationClass();
void RegisterAnimationCallbacks();
