#pragma once

#include "Platform/PhysicsKit/NxCloth.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

// What both kits keep the same way: every value given is stored, so getters and saveToDesc
// return exactly what was set, and refusals keep the previous state.

// Sends refusals to the SDK's output stream (none: dropped).
class KitReporter
{
public:
    explicit KitReporter(NxUserOutputStream* stream = nullptr) : m_Stream(stream) {}
    void Report(NxErrorCode code, const char* message, const char* file, int line) const;
    NxUserOutputStream* GetStream() const { return m_Stream; }

private:
    NxUserOutputStream* m_Stream;
};

#define KIT_REPORT(reporter, code, message) (reporter).Report((code), (message), __FILE__, __LINE__)

class KitParameterTable
{
public:
    KitParameterTable();
    bool Set(NxParameter parameter, float value, const KitReporter& reporter);
    // 0 for an unknown number.
    float Get(NxParameter parameter) const;

private:
    float m_Values[NX_PARAMS_NUM_VALUES];
};

class KitMaterial : public NxMaterial
{
public:
    // generation is the scene's count of material changes, raised by every change here.
    KitMaterial(NxScene& scene, NxMaterialIndex index, const NxMaterialDesc& desc, const KitReporter& reporter,
                uint32_t& generation)
        : m_Scene(scene), m_Index(index), m_Desc(desc), m_Reporter(reporter), m_Generation(generation)
    {
    }
    NxMaterialIndex getMaterialIndex() override { return m_Index; }
    void loadFromDesc(const NxMaterialDesc& desc) override;
    void saveToDesc(NxMaterialDesc& desc) const override { desc = m_Desc; }
    NxScene& getScene() const override { return m_Scene; }
    void setDynamicFriction(float value) override { Change([&](NxMaterialDesc& d) { d.dynamicFriction = value; }); }
    void setStaticFriction(float value) override { Change([&](NxMaterialDesc& d) { d.staticFriction = value; }); }
    void setRestitution(float value) override { Change([&](NxMaterialDesc& d) { d.restitution = value; }); }
    void setDynamicFrictionV(float value) override { Change([&](NxMaterialDesc& d) { d.dynamicFrictionV = value; }); }
    void setStaticFrictionV(float value) override { Change([&](NxMaterialDesc& d) { d.staticFrictionV = value; }); }
    void setDirOfAnisotropy(const NxVec3& direction) override
    {
        Change([&](NxMaterialDesc& d) { d.dirOfAnisotropy = direction; });
    }
    void setFlags(uint32_t flags) override
    {
        m_Desc.flags = flags;
        ++m_Generation;
    }
    uint32_t getFlags() const override { return m_Desc.flags; }
    void setFrictionCombineMode(NxCombineMode mode) override
    {
        Change([&](NxMaterialDesc& d) { d.frictionCombineMode = mode; });
    }
    void setRestitutionCombineMode(NxCombineMode mode) override
    {
        Change([&](NxMaterialDesc& d) { d.restitutionCombineMode = mode; });
    }

private:
    template <class Edit>
    void Change(Edit edit)
    {
        NxMaterialDesc desc = m_Desc;
        edit(desc);
        loadFromDesc(desc);
    }

    NxScene& m_Scene;
    NxMaterialIndex m_Index;
    NxMaterialDesc m_Desc;
    KitReporter m_Reporter;
    uint32_t& m_Generation;
};

// The scene state both kits store as given; a kit adds stepping, actors and queries.
class StoredScene : public NxScene
{
public:
    StoredScene(NxPhysicsSDK& sdk, const NxSceneDesc& desc, const KitReporter& reporter);
    ~StoredScene() override;

    NxPhysicsSDK& getPhysicsSDK() override { return m_SDK; }
    bool saveToDesc(NxSceneDesc& desc) const override;

    void setGravity(const NxVec3& gravity) override;
    void getGravity(NxVec3& gravity) const override { gravity = m_Desc.gravity; }
    void setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method) override;
    void getTiming(float& maxTimestep, uint32_t& maxIter, NxTimeStepMethod& method) const override;

    void setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags) override;
    uint32_t getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const override;
    void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable) override;
    bool getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const override;
    void setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags) override;
    uint32_t getShapePairFlags(NxShape& shape1, NxShape& shape2) const override;

    NxMaterial* createMaterial(const NxMaterialDesc& desc) override;
    void releaseMaterial(NxMaterial& material) override;
    NxMaterial* getMaterialFromIndex(NxMaterialIndex index) override;
    uint32_t GetMaterialGeneration() const { return m_MaterialGeneration; }
    uint32_t getNbMaterials() const override;

    void setUserTriggerReport(NxUserTriggerReport* report) override { m_Desc.userTriggerReport = report; }
    NxUserTriggerReport* getUserTriggerReport() const override { return m_Desc.userTriggerReport; }
    void setUserContactReport(NxUserContactReport* report) override { m_Desc.userContactReport = report; }
    NxUserContactReport* getUserContactReport() const override { return m_Desc.userContactReport; }
    void setUserNotify(NxUserNotify* notify) override { m_Desc.userNotify = notify; }
    NxUserNotify* getUserNotify() const override { return m_Desc.userNotify; }

    NxCloth* createCloth(const NxClothDesc& desc) override;
    uint32_t getNbCloths() const override { return static_cast<uint32_t>(m_Cloths.size()); }
    NxCloth** getCloths() override { return m_Cloths.empty() ? nullptr : m_Cloths.data(); }
    void releaseCloth(NxCloth& cloth) override;

    // Gives the scene a cloth it owns from then on.
    void AdoptCloth(NxCloth* cloth) { m_Cloths.push_back(cloth); }
    const KitReporter& GetReporter() const { return m_Reporter; }
    bool IsValidTimeStep(float elapsedTime) const;
    // The groups that collide with the group, as a bit set (0 for a group out of range), and
    // whether any shape pair has flags: the pair filters' fast paths.
    uint32_t GetGroupCollisionMask(NxCollisionGroup group) const
    {
        return group < kGroupCount ? m_GroupCollision[group] : 0u;
    }
    bool HasShapePairFlags() const { return !m_ShapePairFlags.empty(); }

protected:
    // The cloth a kit makes for a checked descriptor.
    virtual NxCloth* MakeCloth(const NxClothDesc& desc);
    // Every cloth's results into its lent buffers (fetchResults).
    void WriteClothResults();

    NxPhysicsSDK& m_SDK;
    NxSceneDesc m_Desc;
    KitReporter m_Reporter;

private:
    static constexpr int kGroupCount = 32;
    uint32_t m_GroupCollision[kGroupCount];
    std::map<std::pair<NxActorGroup, NxActorGroup>, uint32_t> m_PairFlags;
    std::map<std::pair<const NxShape*, const NxShape*>, uint32_t> m_ShapePairFlags;
    std::vector<std::unique_ptr<KitMaterial>> m_Materials;
    // Raised by every material made, released or changed: what a kit derived from the materials
    // stays valid while it holds.
    uint32_t m_MaterialGeneration = 1;
    std::vector<NxCloth*> m_Cloths;
};

// The shapes an overlap query found: to the callback in one batch, and into the array up to its
// size; the count answered.
uint32_t ReportOverlappingShapes(std::vector<NxShape*>& found, uint32_t maxShapes, NxShape** shapes,
                                 NxUserEntityReport<NxShape*>* callback);

// A skeleton's copied points and triangles.
class KitCCDSkeleton : public NxCCDSkeleton
{
public:
    uint32_t getReferenceCount() const override { return 0; }
    // The smallest half extent of the points' box.
    float GetSmallestHalfExtent() const;

    std::vector<NxVec3> points;
    std::vector<uint32_t> triangles;
};

// The SDK state both kits store; a kit adds scene creation.
class StoredSDK : public NxPhysicsSDK
{
public:
    StoredSDK(const NxPhysicsSDKDesc& desc, NxUserOutputStream* stream) : m_Desc(desc), m_Reporter(stream) {}
    ~StoredSDK() override;

    bool setParameter(NxParameter parameter, float value) override
    {
        return m_Parameters.Set(parameter, value, m_Reporter);
    }
    float getParameter(NxParameter parameter) const override { return m_Parameters.Get(parameter); }
    void releaseScene(NxScene& scene) override;
    uint32_t getNbScenes() const override { return static_cast<uint32_t>(m_Scenes.size()); }
    NxScene* getScene(uint32_t index) override;
    const NxPhysicsSDKDesc& getDesc() const override { return m_Desc; }
    void release() override { delete this; }

    // Cooked data arrives with its own slice of the kit; until then every creation is refused.
    NxTriangleMesh* createTriangleMesh(const NxStream& stream) override;
    void releaseTriangleMesh(NxTriangleMesh& mesh) override;
    NxConvexMesh* createConvexMesh(const NxStream& stream) override;
    void releaseConvexMesh(NxConvexMesh& mesh) override;
    NxHeightField* createHeightField(const NxHeightFieldDesc& desc) override;
    void releaseHeightField(NxHeightField& heightField) override;
    NxClothMesh* createClothMesh(const NxStream& stream) override;
    // A mesh still used by a cloth is refused.
    void releaseClothMesh(NxClothMesh& mesh) override;
    uint32_t GetNbClothMeshes() const { return static_cast<uint32_t>(m_ClothMeshes.size()); }
    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) override;
    void releaseCCDSkeleton(NxCCDSkeleton& skeleton) override;
    uint32_t GetNbCCDSkeletons() const { return static_cast<uint32_t>(m_Skeletons.size()); }
    uint32_t GetNbHeightFields() const;

protected:
    // Takes ownership.
    NxScene* AddScene(std::unique_ptr<NxScene> scene);
    void ReleaseAllScenes() { m_Scenes.clear(); }

    NxPhysicsSDKDesc m_Desc;
    KitReporter m_Reporter;
    KitParameterTable m_Parameters;

private:
    std::vector<std::unique_ptr<NxScene>> m_Scenes;
    std::vector<std::unique_ptr<KitCCDSkeleton>> m_Skeletons;
    std::vector<std::shared_ptr<class KitClothMesh>> m_ClothMeshes;
    // Made on the first height field (shared only so that this header needs no definition);
    // the scenes, and with them the fields' shapes, are released before it goes.
    std::shared_ptr<class KitHeightFieldStore> m_HeightFields;
};
