/*
 * Runs the vertices of a skinned mesh as cloth and puts the result back into the renderer's vertex
 * buffer. Create builds the kit cloth from the renderer's mesh; then SetUpSkinnedBuffers gathers
 * freshly skinned vertices into m_SimVertices and m_SimNormals, hands them over as constraint
 * targets and remembers the buffer. WriteBack must follow, since it scatters the simulated
 * vertices into that same buffer. LateUpdate turns the root bone's motion into an external
 * acceleration and advances the fade, which scales how far vertices may stray. m_VertexMap links
 * mesh vertices to simulated ones in both directions.
 */
#include "Runtime/Dynamics/SkinnedCloth.h"

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Below this frame delta the root's motion is not turned into accelerations: its inverse would
// read a standing displacement as a velocity.
constexpr float kSmallestDelta = 0.00001f;

// Element i of an interleaved vertex buffer. The stride counts bytes, not elements: with a stride
// of 24, element 2 starts 48 bytes after the base.
template <class T>
T& At(void* base, size_t i, int stride)
{
    return *reinterpret_cast<T*>(static_cast<std::uint8_t*>(base) + i * static_cast<size_t>(stride));
}

template <class T>
const T& At(const void* base, size_t i, int stride)
{
    return *reinterpret_cast<const T*>(static_cast<const std::uint8_t*>(base) + i * static_cast<size_t>(stride));
}
} // namespace

namespace Tovak
{
SkinnedCloth::SkinnedCloth(MemoryLabel label, ObjectCreationMode mode) : Cloth(label, mode) {}

SkinnedCloth::~SkinnedCloth()
{
    // A cloth destroyed without being deactivated must not stay in its renderer. The renderer is
    // found by its ID, not among the game object's components, which a teardown may have freed.
    Object* object = FindObjectByInstanceId(m_DrawingRendererID);
    // The ID may no longer lead to a renderer, hence the type check before the cast. A renderer
    // that has since been given another cloth keeps it.
    if (object != nullptr && object->IsDerivedFrom(SkinnedMeshRenderer::GetClassIDStatic()))
        if (auto* renderer = static_cast<SkinnedMeshRenderer*>(object); renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
}

void SkinnedCloth::DrawWith(SkinnedMeshRenderer& renderer)
{
    renderer.SetCloth(this);
    m_DrawingRendererID = renderer.GetInstanceID();
}

void SkinnedCloth::ResetDefaults()
{
    Super::ResetDefaults();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
}

template <class TransferFunction>
void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
}

IMPLEMENT_OBJECT_SERIALIZE(SkinnedCloth)

SkinnedMeshRenderer* SkinnedCloth::GetRenderer()
{
    Tovak::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

Vector3f SkinnedCloth::RootPosition()
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    return renderer != nullptr ? renderer->GetActualRootBone().GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Detaches only if the renderer still holds this cloth, so another cloth drawing with the same
// renderer is left in place.
void SkinnedCloth::Cleanup()
{
    Cloth::Cleanup();
    if (SkinnedMeshRenderer* renderer = GetRenderer())
        if (renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
}

// Rebuilds from nothing: the old cloth goes first, so a return for want of a mesh leaves no stale
// cloth behind.
void SkinnedCloth::Create()
{
    Cleanup();
    SkinnedMeshRenderer* renderer = GetRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return;
    // The motion history starts at the root's present place. Otherwise the next LateUpdate would
    // take the distance from an old position for a sudden velocity.
    m_LastPosition = RootPosition();
    m_LastVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    DrawWith(*renderer);
    m_Mesh = mesh;
    if (!SetupMeshData(false, true, 1))
        return;
    NxClothDesc desc;
    SetupClothDesc(desc, false);
    desc.flags |= NX_CLF_DISABLE_COLLISION;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    m_Scene = manager != nullptr ? manager->GetClothScene() : nullptr;
    m_Cloth = m_Scene != nullptr ? m_Scene->createCloth(desc) : nullptr;
    // When no cloth came into being, nothing else takes over the cloth mesh in the descriptor, so
    // it is released here.
    if (m_Cloth == nullptr && desc.clothMesh != nullptr)
        if (NxPhysicsSDK* sdk = GetPhysicsSDK())
            sdk->releaseClothMesh(*desc.clothMesh);
    // Needed even when no cloth was created, because it also brings m_Coefficients to the new
    // vertex count.
    ApplyCoefficients();
    // Forgets the buffer of an earlier skinning pass. WriteBack does nothing until
    // SetUpSkinnedBuffers supplies a new one.
    m_OutVertices = nullptr;
    m_OutNormals = nullptr;
    m_OutTangents = nullptr;
    m_OutStride = 0;
}

void SkinnedCloth::ApplyCoefficients()
{
    // Entries already set are kept, new ones get the struct's defaults and surplus ones are cut
    // off, so there is one entry per simulated vertex.
    m_Coefficients.resize(m_NumSimVertices, ClothConstrainCoefficients());
    if (m_Cloth == nullptr)
        return;
    if (m_FadeValue == 1.0f)
    {
        m_Cloth->setConstrainCoefficients(m_Coefficients.data(), sizeof(ClothConstrainCoefficients));
        return;
    }
    // The fade scales a copy, so the stored limits survive it. At a fade of 0.5 a maxDistance of
    // 0.05 reaches the kit as 0.025, and at 0 the limit is 0.
    std::vector<ClothConstrainCoefficients> faded = m_Coefficients;
    for (ClothConstrainCoefficients& coefficients : faded)
        coefficients.maxDistance *= m_FadeValue;
    m_Cloth->setConstrainCoefficients(faded.data(), sizeof(ClothConstrainCoefficients));
}

void SkinnedCloth::SetCoefficients(const ClothConstrainCoefficients* coefficients)
{
    std::copy(coefficients, coefficients + m_Coefficients.size(), m_Coefficients.begin());
    ApplyCoefficients();
}

void SkinnedCloth::SetUpSkinnedBuffers(const Vector3f* positions, const Vector3f* normals, const Vector4f* tangents,
                                       int stride)
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // m_VertexMap has one entry per mesh vertex, so a swapped mesh or a changed vertex count calls
    // for a rebuild before the map is used to index the incoming buffers.
    if (mesh != m_Mesh.Resolve() || (mesh != nullptr && mesh->GetVertexCount() != m_VertexMap.size()))
        Create();
    if (m_Cloth == nullptr || positions == nullptr)
        return;
    const size_t count = m_VertexMap.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Several mesh vertices may share one simulated vertex, and then the last one wins: with a
        // map of 0, 1, 0 the third vertex overwrites what the first wrote to slot 0.
        const uint16_t target = m_VertexMap[i];
        m_SimVertices[target] = At<Vector3f>(positions, i, stride);
        if (normals != nullptr)
            m_SimNormals[target] = At<Vector3f>(normals, i, stride);
    }
    // After enabling, the cloth is set straight onto the skinned pose. Without this it would start
    // from wherever it was left and be dragged to its constraints.
    if (m_NeedsTeleport)
    {
        m_NeedsTeleport = false;
        m_Cloth->setPositions(m_SimVertices.data(), 12);
    }
    m_Cloth->setConstrainPositions(m_SimVertices.data(), 12);
    if (normals != nullptr)
        m_Cloth->setConstrainNormals(m_SimNormals.data(), 12);
    // The constness is cast away because WriteBack writes through these pointers. The caller's
    // memory must be writable and stay alive until then.
    m_OutVertices = const_cast<Vector3f*>(positions);
    m_OutNormals = const_cast<Vector3f*>(normals);
    m_OutTangents = const_cast<Vector4f*>(tangents);
    m_OutStride = stride;
}

// Turns m_SimVertices and m_SimNormals in place, so a second call without fresh data would apply
// the rotation twice.
void SkinnedCloth::WriteBack()
{
    if (m_OutVertices == nullptr)
        return;
    SkinnedMeshRenderer* renderer = GetRenderer();
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (renderer != nullptr)
        rotation = renderer->GetActualRootBone().GetRotation();
    // The conjugate equals the inverse only for a unit quaternion, hence the normalizing first. A
    // root turned 90 degrees about y has its vertices turned back by 90.
    const Matrix3x3f inverse = QuaternionToMatrix3x3(QuaternionConjugate(QuaternionNormalizeSafe(rotation)));
    const size_t simulated = std::min<size_t>(m_NumSimVertices, m_SimVertices.size());
    for (size_t i = 0; i < simulated; ++i)
    {
        m_SimVertices[i] = inverse.MultiplyVector3(m_SimVertices[i]);
        if (i < m_SimNormals.size())
            m_SimNormals[i] = inverse.MultiplyVector3(m_SimNormals[i]);
    }
    const size_t count = m_VertexMap.size();
    for (size_t i = 0; i < count; ++i)
    {
        const uint16_t source = m_VertexMap[i];
        At<Vector3f>(m_OutVertices, i, m_OutStride) = m_SimVertices[source];
        if (m_OutNormals != nullptr)
            At<Vector3f>(m_OutNormals, i, m_OutStride) = m_SimNormals[source];
        if (m_OutTangents != nullptr)
        {
            // Tangents are not simulated: the skinned ones are turned like the normals. The w
            // component is no part of the direction and is kept.
            Vector4f& tangent = At<Vector4f>(m_OutTangents, i, m_OutStride);
            const Vector3f turned = inverse.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z));
            tangent = Vector4f(turned.x, turned.y, turned.z, tangent.w);
        }
    }
}

void SkinnedCloth::LateUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (m_Cloth != nullptr)
    {
        Vector3f a = m_ExternalAcceleration + DrawRandomAcceleration();
        // With no time passed the root's displacement says nothing about its motion.
        if (delta > kSmallestDelta)
        {
            const float inverse = 1.0f / delta;
            const Vector3f p = RootPosition();
            // Points against the motion: a root going from x = 0 to 0.1 in 0.02 s gives -5. With
            // the default scales and no earlier velocity, the next line adds -5 x 2.5 = -12.5 and
            // the one after subtracts 5 x 50 = 250, so the cloth lags behind the root. The first
            // term grows with the square of the speed.
            const Vector3f n = (m_LastPosition - p) * inverse;
            a += n * (m_WorldVelocityScale * Magnitude(n));
            a -= (m_LastVelocity - n) * (inverse * m_WorldAccelerationScale);
            m_LastPosition = p;
            m_LastVelocity = n;
        }
        m_Cloth->setExternalAcceleration(NxVec3(a.x, a.y, a.z));
    }
    if (m_FadeValue == m_FadeTarget)
        return;
    // A fade time of zero jumps to the target, which also avoids the division below.
    if (m_FadeTime == 0.0f)
        m_FadeValue = m_FadeTarget;
    else
    {
        // A delta of 0.02 with a fade time of 0.1 gives steps of 0.2, so a full fade takes about
        // five frames. The clamping makes the value land exactly on the target, and the equality
        // test above depends on that.
        const float step = delta / m_FadeTime;
        m_FadeValue = m_FadeValue < m_FadeTarget ? std::min(m_FadeTarget, m_FadeValue + step)
                                                 : std::max(m_FadeTarget, m_FadeValue - step);
    }
    ApplyCoefficients();
    // A finished fade-out is what really disables the component. Until then it stays enabled and
    // simulating.
    if (m_FadeValue == 0.0f && m_FadeTarget == 0.0f)
        SetEnabled(false);
}

void SkinnedCloth::SetEnabled(bool enabled)
{
    // Enabling twice must not restart the fade or teleport the cloth again.
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (enabled)
    {
        // Each enabling fades in from zero over 0.1 s, starting with the vertices held at their
        // skinned places.
        m_FadeValue = 0.0f;
        m_FadeTarget = 1.0f;
        m_FadeTime = 0.1f;
        m_NeedsTeleport = true;
        if (renderer != nullptr)
        {
            DrawWith(*renderer);
            m_LastPosition = RootPosition();
            m_LastVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        }
    }
    else if (renderer != nullptr)
        renderer->SetCloth(nullptr);
}

void SkinnedCloth::SetEnabledFading(bool enabled, float fadeTime)
{
    if (enabled)
    {
        // During a fade-out the component is still enabled, so only the target flips and the fade
        // turns round from its present value.
        if (!GetEnabled())
            SetEnabled(true);
        m_FadeTarget = 1.0f;
    }
    else
        m_FadeTarget = 0.0f;
    // Set last, because SetEnabled writes its own fade time of 0.1.
    m_FadeTime = fadeTime;
}

void SkinnedCloth::AddToUpdateLists()
{
    if (LateBehaviourManager* manager = GetLateBehaviourManagerPtr())
        manager->AddBehaviour(m_UpdateNode, -1);
}

void SkinnedCloth::RemoveFromUpdateLists()
{
    m_UpdateNode.RemoveFromList();
}
} // namespace Tovak

void RegisterSkinnedClothClass()
{
    RegisterClassAfterBase<Tovak::SkinnedCloth>(&RegisterClothClass, false);
}

void RegisterSkinnedClothCallbacks()
{
    RegisterClassCallbacks(Tovak::SkinnedCloth::GetClassIDStatic(), &RegisterSkinnedClothClass, nullptr, nullptr);
}
