/*
 * Prepares a mesh for the kit's cloth simulation, lends the kit the buffers it writes into and
 * carries the results back to the vertices that are drawn. SetupMeshData sizes the buffers,
 * SetupClothDesc describes them and cooks the mesh, and SyncMeshBuffers takes over moved and torn
 * vertices afterwards, so they must run in that order. Where welded vertices differ in texture
 * coordinates or colours, a second set of render buffers exists beside the simulated one, joined
 * to it by a vertex map. Setters store a value and pass it to a live cloth, and a pause count
 * decides whether that cloth is kept asleep. Random acceleration comes from one generator shared
 * by all cloths and reseeded through a level loading hook.
 */
#include "Runtime/Dynamics/Cloth.h"

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace
{
// Vertex and index numbers are 16-bit.
constexpr uint64_t kMostClothVertices = 65536;

// The low 23 bits give a fraction from 0 up to but not including 1, which weighs the first bound
// against the second. With bounds -2 and 2, a fraction of 0.25 gives -0.5 + 1.5 = 1, and a
// fraction of 0 gives the second bound itself.
float Draw(RandomGenerator& random, float a, float b)
{
    // Always one draw, also for equal bounds: the sequence must not depend on the amplitudes.
    const float f = static_cast<float>(random.Next() & 0x7FFFFFu) * (1.0f / 8388608.0f);
    return a * f + b * (1.0f - f);
}

// Returns false so that SetupMeshData can report and refuse in one statement.
bool RefuseTooManyVertices(const Mesh& mesh)
{
    char message[256];
    std::snprintf(message, sizeof(message), "Cloth mesh '%s' has too many vertices for cloth simulation.",
                  mesh.GetName());
    ErrorString(message);
    return false;
}

// Compares exactly, without a tolerance: the slightest difference means the two vertices cannot
// share one render vertex. An empty array stands for a channel the mesh does not have and is
// skipped.
bool SameAttributes(const std::vector<Vector2f>& uv, const std::vector<Vector2f>& uv2,
                    const std::vector<ColorRGBA32>& colors, uint32_t a, uint32_t b)
{
    if (!uv.empty() && (uv[a].x != uv[b].x || uv[a].y != uv[b].y))
        return false;
    if (!uv2.empty() && (uv2[a].x != uv2[b].x || uv2[a].y != uv2[b].y))
        return false;
    if (!colors.empty() &&
        (colors[a].r != colors[b].r || colors[a].g != colors[b].g || colors[a].b != colors[b].b ||
         colors[a].a != colors[b].a))
        return false;
    return true;
}
} // namespace

namespace Tovak
{
Cloth::Cloth(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BendingStiffness(0.0f), m_StretchingStiffness(1.0f), m_Damping(0.0f),
      m_Thickness(0.2f), m_UseGravity(true), m_SelfCollision(false), m_ExternalAcceleration(0.0f, 0.0f, 0.0f),
      m_RandomAcceleration(0.0f, 0.0f, 0.0f), m_ActiveVertices(&m_SimVertices), m_ActiveNormals(&m_SimNormals),
      m_ActiveIndices(&m_SimIndices), m_UpdateNode(this)
{
}

Cloth::~Cloth()
{
    // Cleanup is virtual; the subclasses' destructors have run, so the base's own is called.
    Cloth::Cleanup();
    m_UpdateNode.RemoveFromList();
}

// Changes the fields only; a live cloth receives them when AfterLoad passes them through the
// setters.
void Cloth::ResetDefaults()
{
    Super::ResetDefaults();
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_Damping = 0.0f;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    m_RandomAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    // The two bools before this leave the stream at an odd position, and the padding brings the
    // vectors back to an aligned one.
    transfer.Align();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
}

IMPLEMENT_OBJECT_SERIALIZE(Cloth)

RandomGenerator& Cloth::GetRandomGenerator()
{
    // One sequence serves all cloths, so what a cloth draws depends on how many draws came before
    // it. The same seed and the same update order repeat the same motion.
    static RandomGenerator generator(1);
    return generator;
}

void Cloth::ReseedRandomGenerator(uint32_t seed)
{
    GetRandomGenerator().SetSeed(seed);
}

// Reads the flags first so that the other bits survive. Without a cloth nothing needs to be
// remembered, because SetupClothDesc derives these bits from the fields.
void Cloth::SetFlag(uint32_t flag, bool value)
{
    if (m_Cloth == nullptr)
        return;
    const uint32_t flags = m_Cloth->getFlags();
    m_Cloth->setFlags(value ? (flags | flag) : (flags & ~flag));
}

float Cloth::AtLeastZero(float value)
{
    if (value < 0.0f)
    {
        ErrorString("value must be greater than or equal to 0");
        return 0.0f;
    }
    return value;
}

float Cloth::AtMostOne(float value)
{
    if (value > 1.0f)
    {
        ErrorString("value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

// The negated comparison also catches a value that is not a number, which would pass a test for
// less than or equal to 0.
float Cloth::AboveZero(float value, float replacement)
{
    if (!(value > 0.0f))
    {
        ErrorString("value must be greater than 0");
        return replacement;
    }
    return value;
}

// Out of range values are reported and clamped: -0.5 becomes 0 and 1.5 becomes 1. Zero is
// expressed by clearing the kit's flag and is not sent as a stiffness, and the value is sent
// before the flag that makes it count.
void Cloth::SetBendingStiffness(float value)
{
    value = AtMostOne(AtLeastZero(value));
    Store(m_BendingStiffness, value, m_NeedsWakeUp);
    if (m_Cloth == nullptr)
        return;
    if (value > 0.0f)
        m_Cloth->setBendingStiffness(value);
    SetFlag(NX_CLF_BENDING, value > 0.0f);
}

// Zero is not allowed here, and the replacement is full stiffness: 0 and -1 both become 1, while
// 0.4 stays.
void Cloth::SetStretchingStiffness(float value)
{
    value = AtMostOne(AboveZero(value, 1.0f));
    Store(m_StretchingStiffness, value, m_NeedsWakeUp);
    if (m_Cloth != nullptr)
        m_Cloth->setStretchingStiffness(value);
}

// Follows the same scheme as the bending stiffness: 0 switches damping off through its flag and
// leaves the kit's coefficient alone.
void Cloth::SetDamping(float value)
{
    value = AtMostOne(AtLeastZero(value));
    Store(m_Damping, value, m_NeedsWakeUp);
    if (m_Cloth == nullptr)
        return;
    if (value > 0.0f)
        m_Cloth->setDampingCoefficient(value);
    SetFlag(NX_CLF_DAMPING, value > 0.0f);
}

// One setting serves as both the collision thickness and the self collision thickness, as it does
// in SetupClothDesc.
void Cloth::SetThickness(float value)
{
    value = AboveZero(value, 0.2f);
    Store(m_Thickness, value, m_NeedsWakeUp);
    if (m_Cloth == nullptr)
        return;
    m_Cloth->setThickness(value);
    m_Cloth->setSelfCollisionThickness(value);
}

void Cloth::SetUseGravity(bool value)
{
    Store(m_UseGravity, value, m_NeedsWakeUp);
    SetFlag(NX_CLF_GRAVITY, value);
}

void Cloth::SetSelfCollision(bool value)
{
    Store(m_SelfCollision, value, m_NeedsWakeUp);
    SetFlag(NX_CLF_SELFCOLLISION, value);
}

// Nothing is sent to the kit here, since FixedUpdate combines this with a fresh random part on
// each step.
void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    Store(m_ExternalAcceleration, value, m_NeedsWakeUp);
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    Store(m_RandomAcceleration, value, m_NeedsWakeUp);
}

// Counts pauses so that independent requests can overlap. After two pauses one release leaves the
// count at 1 and the cloth asleep; the second brings it to 0 and wakes it. The count is kept
// without a cloth too.
void Cloth::AdjustActiveCount(bool pause)
{
    // Never below 0: an unmatched lowering must not leave a later pause without effect.
    m_PauseCount = pause ? m_PauseCount + 1 : std::max(0, m_PauseCount - 1);
    if (m_Cloth == nullptr)
        return;
    if (m_PauseCount != 0)
        Sleep();
    else
        WakeUp();
}

// The mark is set only if this call puts the cloth to sleep. A cloth that came to rest by itself
// is not marked, so WakeUp leaves it resting.
void Cloth::Sleep()
{
    if (m_Cloth == nullptr || m_Cloth->isSleeping())
        return;
    m_PutToSleep = true;
    m_Cloth->putToSleep();
}

void Cloth::WakeUp()
{
    if (m_Cloth == nullptr || !m_PutToSleep)
        return;
    m_PutToSleep = false;
    m_Cloth->wakeUp(kWakeCounter);
}

// The draws are separate statements because C++ does not fix the order in which arguments are
// evaluated; inside the constructor call the axes could swap their numbers between compilers.
Vector3f Cloth::DrawRandomAcceleration() const
{
    RandomGenerator& random = GetRandomGenerator();
    const float rx = Draw(random, -m_RandomAcceleration.x, m_RandomAcceleration.x);
    const float ry = Draw(random, -m_RandomAcceleration.y, m_RandomAcceleration.y);
    const float rz = Draw(random, -m_RandomAcceleration.z, m_RandomAcceleration.z);
    return Vector3f(rx, ry, rz);
}

// Sends the acceleration on every step, because its random part is new each time. A changed
// setting wakes a resting cloth, but not one that was put to sleep by a pause. The request is
// cleared even without a cloth, so it does not reach one made later.
void Cloth::FixedUpdate()
{
    if (m_Cloth != nullptr)
    {
        const Vector3f a = m_ExternalAcceleration + DrawRandomAcceleration();
        m_Cloth->setExternalAcceleration(NxVec3(a.x, a.y, a.z));
        if (m_NeedsWakeUp && !m_PutToSleep)
            m_Cloth->wakeUp(kWakeCounter);
    }
    m_NeedsWakeUp = false;
}

void Cloth::AfterLoad(int mode)
{
    // Passing the fields through their own setters checks the loaded values and sends them to the
    // kit in one go. Without a cloth this is skipped.
    if (m_Cloth != nullptr)
    {
        SetThickness(m_Thickness);
        SetBendingStiffness(m_BendingStiffness);
        SetStretchingStiffness(m_StretchingStiffness);
        SetDamping(m_Damping);
        SetExternalAcceleration(m_ExternalAcceleration);
        SetRandomAcceleration(m_RandomAcceleration);
        SetUseGravity(m_UseGravity);
        SetSelfCollision(m_SelfCollision);
    }
    Super::AfterLoad(mode);
    // An inactive object gives up its cloth, a live cloth is woken at the next step to react to
    // the loaded values, and otherwise a new one is made.
    if (!IsActive())
        Cleanup();
    else if (m_Cloth != nullptr)
        m_NeedsWakeUp = true;
    else
        Create();
    // Restarts the count from the enabled state alone, so pauses from before the load do not
    // linger.
    m_PauseCount = 0;
    if (!GetEnabled())
        AdjustActiveCount(true);
}

void Cloth::SetEnabled(bool enabled)
{
    // An unchanged state must not reach the count: enabling twice would lower it twice and could
    // cancel a pause requested by someone else.
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    AdjustActiveCount(!enabled);
}

void Cloth::Deactivate(int mode)
{
    Super::Deactivate(mode);
    Cleanup();
}

void Cloth::AddToUpdateLists()
{
    if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
        manager->AddBehaviour(m_UpdateNode, -1);
}

void Cloth::RemoveFromUpdateLists()
{
    m_UpdateNode.RemoveFromList();
}

// The cloth mesh is asked for while the cloth still exists and released after it, because the
// cloth uses it. The buffers keep their contents; only the counts go to 0. Calling it without a
// cloth just resets the counts and the sleep mark.
void Cloth::Cleanup()
{
    if (m_Cloth != nullptr)
    {
        NxClothMesh* mesh = m_Cloth->getClothMesh();
        m_Scene->releaseCloth(*m_Cloth);
        m_Cloth = nullptr;
        if (mesh != nullptr)
            if (NxPhysicsSDK* sdk = GetPhysicsSDK())
                sdk->releaseClothMesh(*mesh);
    }
    m_PutToSleep = false;
    m_NumSimVertices = m_NumKitVertices = m_NumRenderVertices = 0;
    m_NumSimIndices = m_NumKitIndices = m_NumRenderIndices = 0;
}

bool Cloth::SetupMeshData(bool transformToWorld, bool skinned, uint32_t tearMultiplier)
{
    // The lent buffers are resized below: no kit cloth may refer to them.
    assert(m_Cloth == nullptr);
    Mesh* mesh = m_Mesh.Resolve();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return false;
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> vertexMap;
    if (!ExtractCollisionTriangles(*mesh, positions, indices, vertexMap) || indices.empty())
        return false;
    const uint32_t m = tearMultiplier < 1 ? 1 : tearMultiplier;
    const uint32_t V = mesh->GetVertexCount();
    // Welding leaves no map only for meshes that 16-bit numbers cannot hold.
    if (vertexMap.size() != V)
        return RefuseTooManyVertices(*mesh);
    const uint32_t W = static_cast<uint32_t>(positions.size());
    const uint32_t I = static_cast<uint32_t>(indices.size());
    const uint32_t channels = mesh->GetAvailableChannels();

    std::vector<Vector2f> uv, uv2;
    std::vector<ColorRGBA32> colors;
    if ((channels & (1u << kShaderChannelTexCoord0)) != 0)
    {
        uv.resize(V);
        mesh->GetUV(0, uv.data());
    }
    if ((channels & (1u << kShaderChannelTexCoord1)) != 0)
    {
        uv2.resize(V);
        mesh->GetUV(1, uv2.data());
    }
    if ((channels & (1u << kShaderChannelColor)) != 0)
    {
        colors.resize(V);
        mesh->GetColors32(colors.data());
    }
    // Every vertex against the first vertex of its welded group, whatever their numbers.
    bool separate = false;
    // Holds the lowest mesh vertex of each welded group; the all-ones value marks a group not met
    // yet.
    std::vector<uint32_t> first(W, 0xffffffffu);
    // A skinned cloth has no attributes of its own here, so it never needs a separate render
    // layout.
    if (!skinned)
        for (uint32_t i = 0; i < V && !separate; ++i)
        {
            const uint16_t welded = vertexMap[i];
            if (first[welded] == 0xffffffffu)
                first[welded] = i;
            else if (!SameAttributes(uv, uv2, colors, first[welded], i))
                separate = true;
        }
    // Tearing can add W * (m - 1) vertices, and each needs one render vertex. With V = 24, W = 8
    // and m = 2 the separate layout needs 24 + 8 = 32 and the shared one 16. The sums are 64-bit
    // so that a large mesh cannot wrap round to a small number and pass the check.
    const uint64_t capacity = separate ? uint64_t(V) + uint64_t(W) * (m - 1) : uint64_t(W) * m;
    if (uint64_t(W) * m > kMostClothVertices || capacity > kMostClothVertices)
        return RefuseTooManyVertices(*mesh);

    m_NumSimVertices = W;
    m_NumSimIndices = I;
    m_SimVertices = std::move(positions);
    // The full reserve is allocated now because the kit writes torn vertices straight into this
    // memory; growing the vector later could move it away from under the cloth.
    m_SimVertices.resize(size_t(W) * m, Vector3f(0.0f, 0.0f, 0.0f));
    m_SimNormals.assign(size_t(W) * m, Vector3f(0.0f, 0.0f, 0.0f));
    m_SimIndices = indices;
    m_SimIndices.resize(size_t(I) * m, 0);
    // Parents tell which vertex a torn one was split from, so they are needed only when there is
    // room for tearing.
    if (m >= 2)
        m_ParentIndices.assign(size_t(W) * m, 0);
    else
        m_ParentIndices.clear();

    const uint32_t L = static_cast<uint32_t>(capacity);
    m_BuiltSimIndices.clear();
    m_FirstRenderVertex.clear();
    if (!separate)
    {
        m_RenderIndices.clear();
        m_RenderVertices.clear();
        m_RenderNormals.clear();
        m_ActiveVertices = &m_SimVertices;
        m_ActiveNormals = &m_SimNormals;
        m_ActiveIndices = &m_SimIndices;
        m_NumRenderIndices = I;
        m_NumRenderVertices = W;
        // Here the simulated vertices are also the drawn ones, and an empty map says so. A skinned
        // cloth keeps its map, which still links each mesh vertex to its welded one.
        if (!skinned)
            vertexMap.clear();
        m_VertexMap = std::move(vertexMap);
    }
    else
    {
        // Render and simulation indices must list the same corners in the same order, because
        // RemapTornRenderIndices compares them position by position.
        GeometryIntList all{LabelledAllocator<int>(kMemGeometryTemp)};
        mesh->GetTriangles(all);
        m_RenderIndices.assign(all.begin(), all.end());
        m_RenderIndices.resize(size_t(I) * m, 0);
        m_RenderVertices.assign(L, Vector3f(0.0f, 0.0f, 0.0f));
        m_RenderNormals.assign(L, Vector3f(0.0f, 0.0f, 0.0f));
        m_ActiveVertices = &m_RenderVertices;
        m_ActiveNormals = &m_RenderNormals;
        m_ActiveIndices = &m_RenderIndices;
        m_NumRenderIndices = I;
        m_NumRenderVertices = V;
        m_VertexMap = std::move(vertexMap);
        // A copy of the indices as they were before any tear; a later difference shows which
        // corners the kit has moved to a new vertex.
        m_BuiltSimIndices = indices;
        m_FirstRenderVertex.assign(W, 0);
        // Runs backwards so that the lowest vertex of each group is written last and stays. If
        // vertices 2 and 5 are welded together, 5 is stored first and then replaced by 2.
        for (uint32_t i = V; i-- > 0;)
            m_FirstRenderVertex[m_VertexMap[i]] = static_cast<uint16_t>(i);
    }

    // Normals through the vertex map, later vertices winning.
    if ((channels & (1u << kShaderChannelNormal)) != 0)
    {
        std::vector<Vector3f> normals(V);
        mesh->GetNormals(normals.data());
        const bool mapped = !m_VertexMap.empty();
        for (uint32_t i = 0; i < V; ++i)
        {
            const uint32_t target = mapped ? m_VertexMap[i] : i;
            if (target < W)
                m_SimNormals[target] = normals[i];
        }
    }
    else
        ErrorString("Cloth simulation requires normals!");

    const uint32_t renderCount = separate ? V : W;
    // Copies one attribute into an array of full capacity, which leaves SyncMeshBuffers room to
    // add the attributes of torn vertices. A channel the mesh lacks ends up empty, and that is how
    // later code knows to skip it.
    auto copyChannel = [&](auto& out, auto&& source, uint32_t channel) {
        if ((channels & (1u << channel)) == 0)
        {
            out.clear();
            return;
        }
        out.assign(L, typename std::decay_t<decltype(out)>::value_type());
        // Without a separate layout the render vertices are the welded ones, numbered by their
        // first mesh vertex.
        for (uint32_t i = 0; i < renderCount; ++i)
            out[i] = source[separate ? i : first.empty() || first[i] == 0xffffffffu ? i : first[i]];
    };
    // A skinned cloth draws through its renderer: no attributes of its own.
    if (skinned)
    {
        m_UV.clear();
        m_UV2.clear();
        m_Colors.clear();
        m_Tangents.clear();
    }
    else
    {
        copyChannel(m_UV, uv, kShaderChannelTexCoord0);
        copyChannel(m_UV2, uv2, kShaderChannelTexCoord1);
        copyChannel(m_Colors, colors, kShaderChannelColor);
    }
    if (!skinned && (channels & (1u << kShaderChannelTangent)) != 0)
    {
        std::vector<Vector4f> tangents(V);
        mesh->GetTangents(tangents.data());
        copyChannel(m_Tangents, tangents, kShaderChannelTangent);
    }
    else
        m_Tangents.clear();

    if (transformToWorld)
    {
        Tovak::GameObject* gameObject = GetGameObject();
        Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        if (transform != nullptr)
        {
            // Positions take the full matrix, but normals take the one without scale so that
            // scaling does not change their length. Only the first W entries hold vertices; the
            // reserve behind them stays zero.
            Matrix4x4f toWorld, rotation;
            transform->GetLocalToWorldMatrix(toWorld);
            transform->GetLocalToWorldMatrixNoScale(rotation);
            for (uint32_t i = 0; i < W; ++i)
            {
                m_SimVertices[i] = toWorld.MultiplyPoint3(m_SimVertices[i]);
                m_SimNormals[i] = rotation.MultiplyVector3(m_SimNormals[i]);
            }
        }
        m_NumKitVertices = W;
    }
    return true;
}

// Lends the buffers to the kit, which writes positions, normals, indices and its counts directly
// into these members. They must not be resized while a cloth refers to them. The strides are three
// floats, 12 bytes, and one 16-bit index, 2 bytes; the maximum counts are the reserved sizes, not
// the ones in use.
void Cloth::FillMeshData(NxMeshData& data)
{
    data = NxMeshData();
    data.verticesPosBegin = m_SimVertices.data();
    data.verticesPosByteStride = 12;
    data.verticesNormalBegin = m_SimNormals.empty() ? nullptr : m_SimNormals.data();
    data.verticesNormalByteStride = 12;
    data.maxVertices = static_cast<uint32_t>(m_SimVertices.size());
    data.numVerticesPtr = &m_NumKitVertices;
    data.indicesBegin = m_SimIndices.data();
    data.indicesByteStride = 2;
    data.maxIndices = static_cast<uint32_t>(m_SimIndices.size());
    data.numIndicesPtr = &m_NumKitIndices;
    data.flags = NX_MDF_16_BIT_INDICES;
    if (!m_ParentIndices.empty())
    {
        data.parentIndicesBegin = m_ParentIndices.data();
        data.parentIndicesByteStride = 2;
        data.maxParentIndices = static_cast<uint32_t>(m_ParentIndices.size());
        data.numParentIndicesPtr = &m_NumKitParentIndices;
    }
}

// Cooks the vertices and indices in use, without the reserve, so SetupMeshData must have run. A
// triangle is three 16-bit indices, hence the stride of 6. A missing SDK, failed cooking or failed
// creation reports one error and returns null.
NxClothMesh* Cloth::CookClothMesh(bool tearable)
{
    NxClothMeshDesc desc;
    desc.numVertices = m_NumSimVertices;
    desc.numTriangles = m_NumSimIndices / 3;
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = m_SimVertices.data();
    desc.triangles = m_SimIndices.data();
    desc.flags = NX_MF_16_BIT_INDICES | (tearable ? NX_CLOTH_MESH_TEARABLE : 0u);
    MemoryStream stream(nullptr, 0);
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    NxClothMesh* mesh = nullptr;
    if (sdk != nullptr && NxCookClothMesh(desc, stream))
        mesh = sdk->createClothMesh(stream);
    if (mesh == nullptr)
        ErrorString("Failed cooking cloth");
    return mesh;
}

// Fills the descriptor from the stored fields. The cloth mesh in it is null if cooking failed, so
// the caller has to look before creating a cloth. Only four flag bits are set or cleared here; the
// descriptor's other defaults stay.
void Cloth::SetupClothDesc(NxClothDesc& desc, bool tearable)
{
    FillMeshData(desc.meshData);
    Tovak::GameObject* gameObject = GetGameObject();
    desc.collisionGroup = static_cast<NxCollisionGroup>(gameObject != nullptr ? gameObject->GetLayer() : 0);
    desc.clothMesh = CookClothMesh(tearable);
    desc.bendingStiffness = m_BendingStiffness;
    desc.stretchingStiffness = m_StretchingStiffness;
    desc.dampingCoefficient = m_Damping;
    desc.thickness = m_Thickness;
    desc.selfCollisionThickness = m_Thickness;
    desc.userData = this;
    auto flag = [&](uint32_t bit, bool on) { desc.flags = on ? (desc.flags | bit) : (desc.flags & ~bit); };
    flag(NX_CLF_BENDING, m_BendingStiffness > 0.0f);
    flag(NX_CLF_DAMPING, m_Damping > 0.0f);
    flag(NX_CLF_GRAVITY, m_UseGravity);
    flag(NX_CLF_SELFCOLLISION, m_SelfCollision);
}

// Brings the render side up to date with what the kit wrote. The simulated count still holds the
// value from the previous call, so a larger kit count means new torn vertices.
void Cloth::SyncMeshBuffers()
{
    const uint32_t W = m_NumSimVertices;
    if (m_NumKitVertices > W)
    {
        const uint32_t n = m_NumKitVertices - W;
        uint32_t s = W;
        // With a map, torn vertices are appended after the existing render vertices. If 8 vertices
        // were simulated, the map has 24 entries and the kit now reports 10, vertices 8 and 9
        // become render vertices 24 and 25.
        if (!m_VertexMap.empty())
        {
            s = static_cast<uint32_t>(m_VertexMap.size());
            for (uint32_t j = 0; j < n; ++j)
                m_VertexMap.push_back(static_cast<uint16_t>(W + j));
        }
        // The kit knows nothing of texture coordinates, colours or tangents, so a torn vertex
        // inherits them from the vertex it was split from. The loop stops at the end of the
        // reserve.
        auto fromParents = [&](auto& channel) {
            if (channel.empty())
                return;
            for (uint32_t j = 0; j < n && s + j < channel.size() && W + j < m_ParentIndices.size(); ++j)
            {
                const uint32_t parent = m_ParentIndices[W + j];
                // A parent in simulation numbering; with a map its render vertex is its first one.
                const uint32_t source =
                    m_FirstRenderVertex.empty() || parent >= m_FirstRenderVertex.size() ? parent
                                                                                        : m_FirstRenderVertex[parent];
                channel[s + j] = channel[source];
            }
        };
        fromParents(m_UV);
        fromParents(m_UV2);
        fromParents(m_Colors);
        fromParents(m_Tangents);
        // Updated last, since the steps above need the old count to tell where the new vertices
        // begin.
        m_NumSimVertices = m_NumKitVertices;
        m_NumRenderVertices += n;
    }
    // When the simulated buffers are drawn directly the kit has already written the result in
    // place, and just the index counts need to follow.
    if (m_VertexMap.empty() || m_ActiveVertices == &m_SimVertices)
    {
        if (m_NumKitIndices > m_NumSimIndices)
            m_NumSimIndices = m_NumRenderIndices = m_NumKitIndices;
        return;
    }
    // Several render vertices can read the same simulated one, which keeps a seam in the texture
    // closed while the cloth moves.
    for (size_t i = 0; i < m_VertexMap.size() && i < m_RenderVertices.size(); ++i)
    {
        m_RenderVertices[i] = m_SimVertices[m_VertexMap[i]];
        m_RenderNormals[i] = m_SimNormals[m_VertexMap[i]];
    }
    if (m_NumKitIndices > m_NumSimIndices)
    {
        const uint32_t added = m_NumKitIndices - m_NumSimIndices;
        // The copied values are still simulation numbers. They lie beyond the indices of the
        // build, so RemapTornRenderIndices translates them all below.
        for (uint32_t k = 0; k < added && m_NumRenderIndices + k < m_RenderIndices.size(); ++k)
            m_RenderIndices[m_NumRenderIndices + k] = m_SimIndices[m_NumSimIndices + k];
        m_NumRenderIndices += added;
        m_NumSimIndices = m_NumKitIndices;
    }
    RemapTornRenderIndices();
}

// Rewrites the render indices of corners that a tear has attached to another vertex. Must run
// after the map and counts have been brought up to date.
void Cloth::RemapTornRenderIndices()
{
    // Render vertex of each torn simulation vertex: appended in order after the mesh's vertices.
    const uint32_t meshVertices = static_cast<uint32_t>(m_FirstRenderVertex.size());
    if (meshVertices == 0)
        return;
    // Takes the torn vertices off the end of the map to find where they begin. With 26 map
    // entries, 10 simulated vertices and 8 from the mesh this is 26 - 2 = 24, so simulated vertex
    // 9 is drawn as 25.
    const uint32_t firstTornRender = static_cast<uint32_t>(m_VertexMap.size()) - (m_NumSimVertices - meshVertices);
    auto renderOf = [&](uint32_t sim) -> uint16_t {
        if (sim < meshVertices)
            return m_FirstRenderVertex[sim];
        return static_cast<uint16_t>(firstTornRender + (sim - meshVertices));
    };
    const uint32_t count = std::min<uint32_t>(m_NumSimIndices, m_NumRenderIndices);
    for (uint32_t k = 0; k < count && k < m_RenderIndices.size(); ++k)
    {
        const bool built = k < m_BuiltSimIndices.size();
        // An untouched corner keeps the render vertex the mesh gave it. Translating it as well
        // would send it to the first vertex of its group and lose the other side of a texture
        // seam.
        if (built && m_SimIndices[k] == m_BuiltSimIndices[k])
            continue;
        m_RenderIndices[k] = renderOf(m_SimIndices[k]);
    }
}
} // namespace Tovak

void RegisterClothClass()
{
    RegisterClassAfterBase<Tovak::Cloth>(&RegisterBehaviourClass, true);
}

namespace
{
void InitializeClothClass()
{
    Tovak::Cloth::ReseedRandomGenerator(1);
    // The hooks are read, changed and written back so that those set by others are kept.
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.reseedCloth = &Tovak::Cloth::ReseedRandomGenerator;
    SetLevelLoadingHooks(loading);
}
} // namespace

void RegisterClothCallbacks()
{
    RegisterClassCallbacks(Tovak::Cloth::GetClassIDStatic(), &RegisterClothClass, &InitializeClothClass, nullptr);
}
