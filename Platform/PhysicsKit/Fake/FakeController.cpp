// The recording kit's controllers: every call logged, moves answered from the kit's script.
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/KitController.h"

namespace
{
// Stands in for a real controller without any geometry: each overridden public call is logged
// first and then passed to KitController to keep the state, except for move, whose result comes
// from the kit's script, and reportSceneChanged, which is only logged.
class FakeController : public KitController
{
public:
    FakeController(FakePhysicsKit& kit, NxScene& scene, const NxCapsuleControllerDesc& desc)
        : KitController(scene, desc), m_Kit(kit)
    {
    }

    void move(const NxVec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags, float sharpness,
              const NxGroupsMask* groupsMask) override
    {
        m_Kit.Record(this, "NxController::move",
                     {disp.x, disp.y, disp.z, static_cast<double>(activeGroups), minDist, sharpness,
                      groupsMask != nullptr ? 1.0 : 0.0});
        // Without a scripted position the move succeeds in full: from (1,0,0) a displacement of
        // (0,0,2) ends at (1,0,2), whatever stands in between.
        NxExtendedVec3 end = getPosition();
        end.x += disp.x;
        end.y += disp.y;
        end.z += disp.z;
        // Called on the base class by name, so that the recording override is bypassed and one
        // move leaves one log entry, not an extra setPosition.
        KitController::setPosition(m_Kit.scriptedMovePosition.value_or(end));
        // Written on every move, so the caller never sees flags left from an earlier one.
        collisionFlags = m_Kit.scriptedMoveFlags.value_or(0);
        if (GetCallback() == nullptr)
            return;
        // Each hit is a copy: filling in the controller leaves the script unchanged, and later
        // moves replay the same hits. They are reported after position and flags are set.
        for (NxControllerShapeHit hit : m_Kit.scriptedMoveHits)
        {
            hit.controller = this;
            GetCallback()->onShapeHit(hit);
        }
    }
    bool setPosition(const NxExtendedVec3& position) override
    {
        m_Kit.Record(this, "NxController::setPosition", {position.x, position.y, position.z});
        return KitController::setPosition(position);
    }
    void setStepOffset(float offset) override
    {
        m_Kit.Record(this, "NxController::setStepOffset", {offset});
        KitController::setStepOffset(offset);
    }
    void setCollision(bool enabled) override
    {
        m_Kit.Record(this, "NxController::setCollision", {enabled ? 1.0 : 0.0});
        KitController::setCollision(enabled);
    }
    bool setRadius(float radius) override
    {
        m_Kit.Record(this, "NxController::setRadius", {radius});
        return KitController::setRadius(radius);
    }
    bool setHeight(float height) override
    {
        m_Kit.Record(this, "NxController::setHeight", {height});
        return KitController::setHeight(height);
    }
    void reportSceneChanged() override { m_Kit.Record(this, "NxController::reportSceneChanged"); }

protected:
    // These three queries find nothing, so base class code that asks them sees an empty world.
    bool SweepCapsule(const NxVec3&, float, float, const NxVec3&, uint32_t, SweepHit&) override { return false; }
    void Penetrations(const NxVec3&, float, float, uint32_t, std::vector<NxVec3>&) override {}
    bool SurfaceBelow(const NxVec3&, uint32_t, NxVec3&) override { return false; }

private:
    FakePhysicsKit& m_Kit;
};

class FakeControllerManager : public KitControllerManager
{
public:
    // The factory lambda holds the kit by reference and may run at any later createController, so
    // the kit must outlive the manager.
    explicit FakeControllerManager(FakePhysicsKit& kit)
        : KitControllerManager([&kit](NxScene& scene, const NxCapsuleControllerDesc& desc) {
              return std::make_unique<FakeController>(kit, scene, desc);
          }),
          m_Kit(kit)
    {
    }
    NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc) override
    {
        // Created before it is logged, because the entry is filed under the returned controller.
        NxController* controller = KitControllerManager::createController(scene, desc);
        m_Kit.Record(controller, "NxControllerManager::createController", {}, desc);
        return controller;
    }
    void releaseController(NxController& controller) override
    {
        // Logged before the base class releases the controller, while the reference is still
        // valid.
        m_Kit.Record(&controller, "NxControllerManager::releaseController");
        KitControllerManager::releaseController(controller);
    }
    void updateControllers() override
    {
        m_Kit.Record(this, "NxControllerManager::updateControllers");
        KitControllerManager::updateControllers();
    }

private:
    FakePhysicsKit& m_Kit;
};
} // namespace

// The allocator is not used: the manager comes from plain new, and ownership passes to the caller.
NxControllerManager* FakePhysicsKit::CreateControllerManager(NxUserAllocator*)
{
    Record(this, "NxCreateControllerManager");
    return new FakeControllerManager(*this);
}
