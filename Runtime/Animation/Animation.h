#pragma once

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/GameCode/Behaviour.h"

#include <memory>
#include <string>
#include <vector>

// Plays animation states on the transforms and properties under its game object (class 111).
class Animation : public Behaviour, public AnimationEventSink
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, 111)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kMaxActiveStates = 32;
    using States = std::vector<AnimationState*>;
    using BoundCurves = std::vector<BoundCurve>;
    using BoundMaterials = std::vector<BoundMaterial>;

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
    void DeliverAnimationEvent(const AnimationEvent& event, AnimationState& state) override;

    // A new state playing the clip, owned by this component.
    AnimationState& CreateState(const std::string& name, AnimationClip* clip, int wrapMode);
    States& GetStates() { return m_States; }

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
    void SetAnimatePhysics(bool animatePhysics) { m_AnimatePhysics = animatePhysics; }

private:
    void BindAllCurves(BindingTypeTreeCache& cache, AnimationBindingTable& table, Transform& root);
    void AssignStateCurve(AnimationBindingTable& table, const CurveBinding& key, void* curve, AnimationState& state);
    void RemoveBoundObservers();
    int CollectDirty() const;
    // Per-state weights of one binding over all states (mask 0) or over the cached states whose
    // mask bit is set.
    void CalculateLayerWeights(int bindingIndex, float* weights);
    void CalculateLayerWeightsMasked(uint32_t mask, float* weights);
    void LayerWeights(const int* layers, const float* rawWeights, const bool* contributes, int count, float* weights);

    States m_States;
    BoundCurves m_BoundCurves;
    BoundMaterials m_BoundMaterials;
    std::vector<Transform*> m_AnimatedTransforms;
    int m_TransformChangeFlags = 0;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    bool m_AnimatePhysics = false;
    bool m_HasObservers = false;
};

void RegisterAnimationClass();
void RegisterAnimationCallbacks();
