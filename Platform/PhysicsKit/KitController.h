#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"
#include "Platform/PhysicsKit/NxController.h"

#include <functional>
#include <memory>
#include <vector>

class NxShape;

// A capsule controller over any kit scene: state, the actor that stands for it, and our
// collide-and-slide move. A kit supplies the three geometric queries; the move is built on
// them alone.
class KitController : public NxCapsuleController
{
public:
    // One obstacle met by a sweep: fraction of the motion, shape, world point and normal.
    struct SweepHit
    {
        float t = 1.0f;
        NxShape* shape = nullptr;
        NxVec3 point;
        NxVec3 normal;
    };

    KitController(NxScene& scene, const NxCapsuleControllerDesc& desc);
    ~KitController() override;
    // Makes the kinematic actor with its capsule; false when the scene refuses it.
    bool CreateActor();

    void move(const NxVec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags, float sharpness,
              const NxGroupsMask* groupsMask) override;
    bool setPosition(const NxExtendedVec3& position) override;
    const NxExtendedVec3& getPosition() const override { return m_Position; }
    const NxExtendedVec3& getDebugPosition() const override { return m_Position; }
    NxActor* getActor() const override { return m_Actor; }
    void setStepOffset(float offset) override { m_StepOffset = offset; }
    void setCollision(bool enabled) override;
    void setInteraction(NxCCTInteractionFlag flag) override { m_Interaction = flag; }
    NxCCTInteractionFlag getInteraction() const override { return m_Interaction; }
    void reportSceneChanged() override {}
    void* getUserData() const override { return m_UserData; }
    bool setRadius(float radius) override;
    float getRadius() const override { return m_Radius; }
    bool setHeight(float height) override;
    float getHeight() const override { return m_Height; }
    NxCapsuleClimbingMode getClimbingMode() const override { return m_ClimbingMode; }
    bool setClimbingMode(NxCapsuleClimbingMode mode) override
    {
        m_ClimbingMode = mode;
        return true;
    }

    // The actor's kinematic move to the controller.
    void UpdateActor();
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetStepOffset() const { return m_StepOffset; }
    bool GetCollision() const { return m_Collision; }
    float GetSharpness() const { return m_Sharpness; }
    // Sweeps issued by moves so far, for the kit's own measurements.
    uint64_t GetSweepCount() const { return m_SweepCount; }
    NxUserControllerHitReport* GetCallback() const { return m_Callback; }
    // The controller whose actor this is, for controller-against-controller hits.
    std::function<KitController*(const NxActor&)> findController;

protected:
    // The first hit of the upright capsule (centre, radius, half the cylinder) moved by motion,
    // among shapes of the groups that face the motion; the own actor, triggers and actors with
    // collision off are never hit.
    virtual bool SweepCapsule(const NxVec3& center, float radius, float halfHeight, const NxVec3& motion,
                              uint32_t groups, SweepHit& hit) = 0;
    // Per overlapped shape, the push (normal x depth) that takes the capsule out of it.
    virtual void Penetrations(const NxVec3& center, float radius, float halfHeight, uint32_t groups,
                              std::vector<NxVec3>& pushes) = 0;
    // The normal of the surface a short ray finds straight below the point; false for none.
    virtual bool SurfaceBelow(const NxVec3& point, uint32_t groups, NxVec3& normal) = 0;

    NxScene& m_Scene;

private:
    struct Found
    {
        SweepHit hit;
        NxVec3 dir;
        float length;
    };
    struct Attempt;
    void Depenetrate(uint32_t groups);
    void RunPasses(const NxVec3& disp, float step, uint32_t groups, Attempt& attempt);
    // Moves along motion, sliding up to iterations times; the distance travelled.
    float Pass(const NxVec3& motion, int iterations, bool flatten, bool downward, uint32_t groups, Attempt& attempt);
    void Report(const Found& found);

    NxActor* m_Actor = nullptr;
    NxExtendedVec3 m_Position;
    float m_SlopeLimit;
    float m_SkinWidth;
    float m_StepOffset;
    float m_Radius;
    float m_Height;
    float m_Sharpness = 1.0f;
    NxCapsuleClimbingMode m_ClimbingMode;
    NxCCTInteractionFlag m_Interaction;
    NxUserControllerHitReport* m_Callback;
    void* m_UserData;
    bool m_Collision = true;
    uint64_t m_SweepCount = 0;
};

// Owns the controllers; the kit says how a controller is made.
class KitControllerManager : public NxControllerManager
{
public:
    using Maker = std::function<std::unique_ptr<KitController>(NxScene&, const NxCapsuleControllerDesc&)>;
    explicit KitControllerManager(Maker maker) : m_Maker(std::move(maker)) {}
    ~KitControllerManager() override;

    uint32_t getNbControllers() const override { return static_cast<uint32_t>(m_Controllers.size()); }
    NxController* getController(uint32_t index) override;
    NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc) override;
    void releaseController(NxController& controller) override;
    void purgeControllers() override { m_Controllers.clear(); }
    void updateControllers() override;
    KitController* FindByActor(const NxActor& actor) const;

private:
    Maker m_Maker;
    std::vector<std::unique_ptr<KitController>> m_Controllers;
};
