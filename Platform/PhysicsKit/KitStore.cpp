/*
 * Implements the state an SDK and its scenes keep whatever the simulation behind them: parameters,
 * materials, collision flags, cloths, meshes, height fields and CCD skeletons. The setters and
 * creators that can refuse their input check it before storing anything and report through a
 * KitReporter, so a refusal leaves the old state in place. Created objects are owned by lists
 * here, and callers get plain pointers that stay good until the matching release. A release looks
 * the object up by address first, so one that belongs elsewhere is reported and not destroyed.
 */
#include "Platform/PhysicsKit/KitStore.h"

#include "Platform/PhysicsKit/KitCloth.h"

#include "Platform/PhysicsKit/KitHeightField.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <string>

// Without a stream the report is dropped, so callers can report without testing for one.
void KitReporter::Report(NxErrorCode code, const char* message, const char* file, int line) const
{
    if (m_Stream != nullptr)
        m_Stream->reportError(code, message, file, line);
}

KitParameterTable::KitParameterTable()
{
    // Zero is the default of each parameter not named below. The fill has to come first, or it
    // would wipe the others.
    std::fill(std::begin(m_Values), std::end(m_Values), 0.0f);
    m_Values[NX_SKIN_WIDTH] = 0.025f;
    // The two sleep thresholds are kept squared: 0.15 gives 0.0225 and 0.14 gives 0.0196. Set
    // stores its value as it comes, so a caller must square it too.
    m_Values[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED] = 0.15f * 0.15f;
    m_Values[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED] = 0.14f * 0.14f;
    m_Values[NX_BOUNCE_THRESHOLD] = -2.0f;
    m_Values[NX_MAX_ANGULAR_VELOCITY] = 7.0f;
    m_Values[NX_CONTINUOUS_CD] = 0.0f;
    m_Values[NX_CCD_EPSILON] = 0.01f;
    m_Values[NX_ASYNCHRONOUS_MESH_CREATION] = 0.0f;
}

bool KitParameterTable::Set(NxParameter parameter, float value, const KitReporter& reporter)
{
    // The value indexes the array directly, so both ends are checked, as a caller can cast any
    // number to the enum.
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES)
    {
        KIT_REPORT(reporter, NXE_INVALID_PARAMETER, "setParameter: unknown parameter");
        return false;
    }
    if (!std::isfinite(value))
    {
        KIT_REPORT(reporter, NXE_INVALID_PARAMETER, "setParameter: value is not finite");
        return false;
    }
    m_Values[parameter] = value;
    return true;
}

float KitParameterTable::Get(NxParameter parameter) const
{
    // An unknown parameter reads as 0 with no report, which looks the same as a parameter that is
    // set to 0.
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES)
        return 0.0f;
    return m_Values[parameter];
}

void KitMaterial::loadFromDesc(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxMaterial::loadFromDesc: invalid descriptor");
        return;
    }
    m_Desc = desc;
    // Raised only when a descriptor was accepted, so an unchanged number means no new values were
    // loaded.
    ++m_Generation;
}

StoredScene::StoredScene(NxPhysicsSDK& sdk, const NxSceneDesc& desc, const KitReporter& reporter)
    : m_SDK(sdk), m_Desc(desc), m_Reporter(reporter)
{
    // All bits set means every group collides with every other, and with itself, until a flag is
    // cleared.
    std::fill(std::begin(m_GroupCollision), std::end(m_GroupCollision), 0xffffffffu);
    // Material 0, the default one, always exists.
    m_Materials.push_back(std::make_unique<KitMaterial>(*this, 0, NxMaterialDesc(), m_Reporter, m_MaterialGeneration));
}

StoredScene::~StoredScene()
{
    // The list holds plain pointers that the scene owns. They are deleted in the destructor's
    // body, while the materials and the other members still exist.
    for (NxCloth* cloth : m_Cloths)
        delete cloth;
}

bool StoredScene::saveToDesc(NxSceneDesc& desc) const
{
    // This is the live descriptor: setGravity and setTiming write into it, so a scene made from
    // the copy starts with the current values.
    desc = m_Desc;
    return true;
}

void StoredScene::setGravity(const NxVec3& gravity)
{
    if (!gravity.isFinite())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::setGravity: gravity is not finite");
        return;
    }
    m_Desc.gravity = gravity;
}

void StoredScene::setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method)
{
    // All three values are checked before any is written, so one bad value cannot leave the timing
    // half changed.
    if (!std::isfinite(maxTimestep) || maxTimestep <= 0.0f || maxIter < 1 ||
        (method != NX_TIMESTEP_FIXED && method != NX_TIMESTEP_VARIABLE))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::setTiming: invalid timing");
        return;
    }
    m_Desc.maxTimestep = maxTimestep;
    m_Desc.maxIter = maxIter;
    m_Desc.timeStepMethod = method;
}

void StoredScene::getTiming(float& maxTimestep, uint32_t& maxIter, NxTimeStepMethod& method) const
{
    maxTimestep = m_Desc.maxTimestep;
    maxIter = m_Desc.maxIter;
    method = m_Desc.timeStepMethod;
}

void StoredScene::setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags)
{
    // Ordering the two groups makes (3, 1) and (1, 3) the same key. minmax returns references to
    // the parameters, which is fine inside this expression but must not be kept beyond the call.
    m_PairFlags[std::minmax(group1, group2)] = flags;
}

uint32_t StoredScene::getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const
{
    auto found = m_PairFlags.find(std::minmax(group1, group2));
    return found != m_PairFlags.end() ? found->second : 0;
}

void StoredScene::setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable)
{
    // This has to come before the shifts, as shifting 1u by 32 or more is undefined.
    if (group1 >= kGroupCount || group2 >= kGroupCount)
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::setGroupCollisionFlag: group out of range");
        return;
    }
    if (enable)
    {
        // The table is kept symmetric: for groups 1 and 3, bit 3 of row 1 and bit 1 of row 3
        // change together. The getter relies on this and reads one row only.
        m_GroupCollision[group1] |= 1u << group2;
        m_GroupCollision[group2] |= 1u << group1;
    }
    else
    {
        m_GroupCollision[group1] &= ~(1u << group2);
        m_GroupCollision[group2] &= ~(1u << group1);
    }
}

bool StoredScene::getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const
{
    if (group1 >= kGroupCount || group2 >= kGroupCount)
        return false;
    return (m_GroupCollision[group1] >> group2) & 1u;
}

namespace
{
// Either order names the same pair.
std::pair<const NxShape*, const NxShape*> ShapePairKey(const NxShape& shape1, const NxShape& shape2)
{
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    if (std::less<const NxShape*>()(&shape2, &shape1))
        return {&shape2, &shape1};
    return {&shape1, &shape2};
}
} // namespace

void StoredScene::setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags)
{
    const auto key = ShapePairKey(shape1, shape2);
    // Zero removes the entry, since a pair that is not in the map reads as 0 anyway. The keys are
    // addresses, so an entry has meaning only while both shapes live.
    if (flags == 0)
        m_ShapePairFlags.erase(key);
    else
        m_ShapePairFlags[key] = flags;
}

uint32_t StoredScene::getShapePairFlags(NxShape& shape1, NxShape& shape2) const
{
    auto found = m_ShapePairFlags.find(ShapePairKey(shape1, shape2));
    return found != m_ShapePairFlags.end() ? found->second : 0;
}

NxMaterial* StoredScene::createMaterial(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createMaterial: invalid descriptor");
        return nullptr;
    }
    // The lowest free index above the default material.
    size_t index = 1;
    // With indices 0, 1 and 3 in use and 2 released, this stops at 2. With no gap it ends at the
    // size of the list, and a new slot is added below. A released index can therefore come to name
    // a different material.
    while (index < m_Materials.size() && m_Materials[index] != nullptr)
        ++index;
    // The index is narrowed to NxMaterialIndex below, so 65535 is the last one given out.
    if (index > 0xffff)
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::createMaterial: no free material index");
        return nullptr;
    }
    if (index == m_Materials.size())
        m_Materials.emplace_back();
    m_Materials[index] = std::make_unique<KitMaterial>(*this, static_cast<NxMaterialIndex>(index), desc, m_Reporter,
                                                       m_MaterialGeneration);
    ++m_MaterialGeneration;
    return m_Materials[index].get();
}

void StoredScene::releaseMaterial(NxMaterial& material)
{
    const NxMaterialIndex index = material.getMaterialIndex();
    // The address is compared as well as the index, because a material of another scene can carry
    // the same index. Index 0 is refused, so the default material stays for the scene's lifetime.
    if (index == 0 || index >= m_Materials.size() || m_Materials[index].get() != &material)
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseMaterial: not a releasable material");
        return;
    }
    // The slot is emptied but not erased: erasing it would shift the later materials away from the
    // indices they report.
    m_Materials[index].reset();
    ++m_MaterialGeneration;
}

NxMaterial* StoredScene::getMaterialFromIndex(NxMaterialIndex index)
{
    return index < m_Materials.size() ? m_Materials[index].get() : nullptr;
}

uint32_t StoredScene::getNbMaterials() const
{
    // Empty slots are not counted, so this is no upper bound for indices: with slot 2 released out
    // of 0 to 3, the count is 3 but index 3 is still in use.
    return static_cast<uint32_t>(
        std::count_if(m_Materials.begin(), m_Materials.end(), [](const auto& m) { return m != nullptr; }));
}

NxCloth* StoredScene::createCloth(const NxClothDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createCloth: invalid descriptor");
        return nullptr;
    }
    // The cast is unchecked, so the descriptor must name a KitClothMesh, the kind createClothMesh
    // makes.
    const CookedClothMesh& mesh = static_cast<const KitClothMesh*>(desc.clothMesh)->Data();
    const NxMeshData& data = desc.meshData;
    // The vertex limit always applies, the index limits only when that buffer is given. A mesh of
    // 100 vertices and 162 triangles needs room for 100 vertices and 486 indices.
    if (data.maxVertices < mesh.VertexCount() ||
        (data.indicesBegin != nullptr && data.maxIndices < mesh.triangles.size()) ||
        (data.parentIndicesBegin != nullptr && data.maxParentIndices < mesh.VertexCount()))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createCloth: the buffers are smaller than the mesh");
        return nullptr;
    }
    if ((desc.flags & NX_CLF_TEARABLE) != 0 && !mesh.IsTearable())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createCloth: the mesh was not cooked tearable");
        return nullptr;
    }
    NxCloth* cloth = MakeCloth(desc);
    AdoptCloth(cloth);
    return cloth;
}

NxCloth* StoredScene::MakeCloth(const NxClothDesc& desc)
{
    return new KitCloth(*this, desc, m_Reporter);
}

void StoredScene::WriteClothResults()
{
    // The cast requires every cloth in the list to be a KitCloth, which binds anything that
    // replaces MakeCloth.
    for (NxCloth* cloth : m_Cloths)
        static_cast<KitCloth*>(cloth)->WriteResults();
}

void StoredScene::releaseCloth(NxCloth& cloth)
{
    auto found = std::find(m_Cloths.begin(), m_Cloths.end(), &cloth);
    if (found == m_Cloths.end())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseCloth: not a cloth of this scene");
        return;
    }
    // Taken off the list before it is deleted, so the list never holds a dead pointer.
    m_Cloths.erase(found);
    delete &cloth;
}

bool StoredScene::IsValidTimeStep(float elapsedTime) const
{
    // A step of 0 is accepted. NaN and the infinities fail the first test.
    if (std::isfinite(elapsedTime) && elapsedTime >= 0.0f)
        return true;
    KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::simulate: time step is negative or not finite");
    return false;
}

StoredSDK::~StoredSDK()
{
    // Scenes go first, while the cloth meshes and height fields their contents may refer to are
    // still held by the members.
    ReleaseAllScenes();
}

void StoredSDK::releaseScene(NxScene& scene)
{
    auto found = std::find_if(m_Scenes.begin(), m_Scenes.end(), [&](const auto& s) { return s.get() == &scene; });
    if (found == m_Scenes.end())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxPhysicsSDK::releaseScene: not a scene of this SDK");
        return;
    }
    // Erasing destroys the scene and moves the later ones down by one, so after the first is
    // released, getScene(0) returns the former second.
    m_Scenes.erase(found);
}

NxScene* StoredSDK::getScene(uint32_t index)
{
    return index < m_Scenes.size() ? m_Scenes[index].get() : nullptr;
}

NxScene* StoredSDK::AddScene(std::unique_ptr<NxScene> scene)
{
    m_Scenes.push_back(std::move(scene));
    return m_Scenes.back().get();
}

namespace
{
template <class Result>
Result* RefuseCreation(const KitReporter& reporter, const char* call)
{
    // The place reported is this helper's own, so the call name in the text is what tells the
    // callers apart. The string lives only until Report returns.
    reporter.Report(NXE_INVALID_OPERATION, (std::string(call) + ": not available in this kit").c_str(), __FILE__,
                    __LINE__);
    return nullptr;
}

void RefuseRelease(const KitReporter& reporter, const char* call)
{
    reporter.Report(NXE_INVALID_OPERATION, (std::string(call) + ": not an object of this SDK").c_str(), __FILE__,
                    __LINE__);
}
} // namespace

NxTriangleMesh* StoredSDK::createTriangleMesh(const NxStream&)
{
    // This class makes no triangle meshes: the stream is left unread and the result is always
    // null. The convex version does the same.
    return RefuseCreation<NxTriangleMesh>(m_Reporter, "NxPhysicsSDK::createTriangleMesh");
}

void StoredSDK::releaseTriangleMesh(NxTriangleMesh&)
{
    RefuseRelease(m_Reporter, "NxPhysicsSDK::releaseTriangleMesh");
}

NxConvexMesh* StoredSDK::createConvexMesh(const NxStream&)
{
    return RefuseCreation<NxConvexMesh>(m_Reporter, "NxPhysicsSDK::createConvexMesh");
}

void StoredSDK::releaseConvexMesh(NxConvexMesh&)
{
    RefuseRelease(m_Reporter, "NxPhysicsSDK::releaseConvexMesh");
}

NxHeightField* StoredSDK::createHeightField(const NxHeightFieldDesc& desc)
{
    if (m_HeightFields == nullptr)
        m_HeightFields = std::make_shared<KitHeightFieldStore>();
    return m_HeightFields->Create(desc, m_Reporter);
}

void StoredSDK::releaseHeightField(NxHeightField& heightField)
{
    // With no store yet, no height field was ever created here, so the one passed in must come
    // from elsewhere.
    if (m_HeightFields == nullptr)
    {
        RefuseRelease(m_Reporter, "NxPhysicsSDK::releaseHeightField");
        return;
    }
    m_HeightFields->Release(heightField, m_Reporter);
}

uint32_t StoredSDK::GetNbHeightFields() const
{
    return m_HeightFields != nullptr ? m_HeightFields->GetCount() : 0;
}

NxClothMesh* StoredSDK::createClothMesh(const NxStream& stream)
{
    CookedClothMesh data;
    // The reader reports its own failures, so nothing is added here, and the list is touched only
    // after a full read.
    if (!ReadCookedClothMesh(stream, data, m_Reporter))
        return nullptr;
    m_ClothMeshes.push_back(std::make_shared<KitClothMesh>(std::move(data)));
    return m_ClothMeshes.back().get();
}

void StoredSDK::releaseClothMesh(NxClothMesh& mesh)
{
    auto found =
        std::find_if(m_ClothMeshes.begin(), m_ClothMeshes.end(), [&](const auto& m) { return m.get() == &mesh; });
    if (found == m_ClothMeshes.end())
    {
        RefuseRelease(m_Reporter, "NxPhysicsSDK::releaseClothMesh");
        return;
    }
    // The count is read only after the mesh was found in the list, so an unknown mesh is never
    // asked for it.
    if ((*found)->getReferenceCount() != 0)
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxPhysicsSDK::releaseClothMesh: the mesh is still in use");
        return;
    }
    m_ClothMeshes.erase(found);
}

float KitCCDSkeleton::GetSmallestHalfExtent() const
{
    if (points.empty())
        return 0.0f;
    // Grows a box along the axes around the points, starting from the first. A box of 2 by 1 by
    // 0.4 gives 0.2, and points in a plane square to an axis give 0, as an empty skeleton does.
    NxVec3 lo = points[0];
    NxVec3 hi = points[0];
    for (const NxVec3& p : points)
    {
        lo = NxVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = NxVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return 0.5f * std::min({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
}

NxCCDSkeleton* StoredSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    if (!mesh.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxPhysicsSDK::createCCDSkeleton: invalid mesh");
        return nullptr;
    }
    // Built to one side and added to the list only when complete. An early return drops the
    // partial skeleton.
    auto skeleton = std::make_unique<KitCCDSkeleton>();
    const auto* points = static_cast<const unsigned char*>(mesh.points);
    for (uint32_t i = 0; i < mesh.numVertices; ++i)
    {
        float xyz[3];
        // Copied by bytes because the caller's stride need not keep the floats aligned.
        std::memcpy(xyz, points + static_cast<size_t>(i) * mesh.pointStrideBytes, sizeof(xyz));
        if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
        {
            KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxPhysicsSDK::createCCDSkeleton: point not finite");
            return nullptr;
        }
        skeleton->points.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    const auto* triangles = static_cast<const unsigned char*>(mesh.triangles);
    for (uint32_t i = 0; i < mesh.numTriangles; ++i)
    {
        uint32_t index[3];
        std::memcpy(index, triangles + static_cast<size_t>(i) * mesh.triangleStrideBytes, sizeof(index));
        for (uint32_t v : index)
        {
            // The loop above stored exactly numVertices points, so an index that passes is valid
            // in the skeleton's own list: with 8 points, 7 is the last one accepted.
            if (v >= mesh.numVertices)
            {
                KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxPhysicsSDK::createCCDSkeleton: index past the points");
                return nullptr;
            }
            skeleton->triangles.push_back(v);
        }
    }
    m_Skeletons.push_back(std::move(skeleton));
    return m_Skeletons.back().get();
}

void StoredSDK::releaseCCDSkeleton(NxCCDSkeleton& skeleton)
{
    auto found =
        std::find_if(m_Skeletons.begin(), m_Skeletons.end(), [&](const auto& s) { return s.get() == &skeleton; });
    if (found == m_Skeletons.end())
    {
        RefuseRelease(m_Reporter, "NxPhysicsSDK::releaseCCDSkeleton");
        return;
    }
    m_Skeletons.erase(found);
}

uint32_t ReportOverlappingShapes(std::vector<NxShape*>& found, uint32_t maxShapes, NxShape** shapes,
                                 NxUserEntityReport<NxShape*>* callback)
{
    // The callback gets all the shapes in one call, whatever maxShapes says, and is not called
    // when nothing was found.
    if (callback != nullptr && !found.empty())
        callback->onEvent(static_cast<uint32_t>(found.size()), found.data());
    uint32_t count = static_cast<uint32_t>(found.size());
    if (shapes != nullptr)
    {
        // Only the array is cut to maxShapes, and the result follows it. With 5 found and room for
        // 3, 3 are copied and 3 is returned; with no array the result is 5.
        count = std::min(count, maxShapes);
        std::copy_n(found.begin(), count, shapes);
    }
    return count;
}
