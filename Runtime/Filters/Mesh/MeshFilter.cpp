/*
 * Keeps one mesh reference per filter and pushes it to the renderer and emitter on the same game
 * object. SetSharedMesh sends a new reference out unconditionally, while loading and being added
 * as a component go through AssignMeshToRenderer, which skips receivers that already hold it.
 * GetInstantiatedMesh swaps the reference for a copy the filter owns, using the same setter. The
 * emitter and the primitive creation code are reached through function pointer hooks, so the
 * setMesh hook has to be installed before an emitter can be told anything.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/PrimitiveGameObject.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializedCopy.h"
#include "Runtime/Serialize/TypeNameConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

namespace
{
constexpr int kMeshFieldMetaFlag = 0x800;

MeshParticleEmitterHooks s_EmitterHooks;

const char* const kEditModeInstantiation =
    "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use "
    "MeshFilter.sharedMesh instead.";

Mesh* NewMesh()
{
    // Null when production fails; InstantiateMeshForOwner passes that null on to its caller.
    Mesh* mesh = static_cast<Mesh*>(ProduceObject<Mesh>(kMemBaseObject, kCreateObjectDefault));
    if (mesh != nullptr)
        Object::AllocateInstanceID(*mesh);
    return mesh;
}

// Hands the mesh to the renderer and the emitter; onlyWhenDifferent leaves receivers that
// already hold it alone.
void HandMeshToReceivers(MeshFilter& filter, PPtr<Mesh> mesh, bool onlyWhenDifferent)
{
    Tovak::GameObject* gameObject = filter.GetGameObject();
    if (gameObject == nullptr)
        return;
    // The cast below relies on this lookup: a component found under the renderer's class ID is a
    // MeshRenderer or derives from it.
    if (Tovak::Component* renderer = GetComponentOfClassID(*gameObject, MeshFilter::kMeshRendererClassID))
    {
        MeshRenderer& meshRenderer = static_cast<MeshRenderer&>(*renderer);
        if (!onlyWhenDifferent || meshRenderer.GetSharedMesh() != mesh)
            meshRenderer.SetSharedMesh(mesh);
    }
    // Tested before the lookup, so without the hook the game object is not searched for an
    // emitter.
    if (s_EmitterHooks.setMesh == nullptr)
        return;
    // Without a getMesh hook the emitter's current mesh is unknown and counts as different, so the
    // mesh is set.
    if (Tovak::Component* emitter = GetComponentOfClassID(*gameObject, MeshFilter::kMeshParticleEmitterClassID))
        if (!onlyWhenDifferent || s_EmitterHooks.getMesh == nullptr || s_EmitterHooks.getMesh(*emitter) != mesh)
            s_EmitterHooks.setMesh(*emitter, mesh);
}

void OnDidAddComponentMessage(Tovak::Component* receiver, int, MessageData&)
{
    // A filter added to an object that already has a renderer gives it its mesh at once, without
    // waiting for a load or a setter.
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

void SetPrimitiveSharedMesh(Tovak::Component& filter, Object* mesh)
{
    // An object of another class becomes null here, which clears the filter's mesh.
    // SetPrimitiveMaterial differs: it ignores an object of the wrong class and leaves the slot as
    // it was.
    Mesh* asMesh = mesh != nullptr && mesh->IsDerivedFrom(Mesh::GetClassIDStatic()) ? static_cast<Mesh*>(mesh)
                                                                                       : nullptr;
    static_cast<MeshFilter&>(filter).SetSharedMeshFromMesh(asMesh);
}

void SetPrimitiveMaterial(Tovak::Component& renderer, Object* material, int slot)
{
    if (material != nullptr && !material->IsDerivedFrom(Tovak::Material::GetClassIDStatic()))
        return;
    Renderer& target = static_cast<Renderer&>(renderer);
    // Grown only when the slot lies past the end: slot 2 on a renderer with one material makes the
    // count 3, while slot 0 leaves it at 1.
    if (slot >= target.GetMaterialCount())
        target.SetMaterialCount(slot + 1);
    target.SetMaterial(PPtr<Tovak::Material>(static_cast<Tovak::Material*>(material)), slot);
}
} // namespace

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}

MeshFilter::~MeshFilter() = default;

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // InitMeshFilterStatics maps the field name m_LodMesh to this name, so the two strings must
    // stay in step.
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshFieldMetaFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

void MeshFilter::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    // Sent even to receivers that hold an equal reference, so that the renderer resolves it to a
    // mesh pointer again.
    HandMeshToReceivers(*this, mesh, false);
}

void MeshFilter::SetSharedMeshFromMesh(Mesh* mesh)
{
    SetSharedMesh(PPtr<Mesh>(mesh));
}

void MeshFilter::AssignMeshToRenderer()
{
    HandMeshToReceivers(*this, m_Mesh, true);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    // A mesh the filter already owns comes back unchanged and compares equal below, so repeated
    // calls neither copy nor notify.
    Mesh* result = InstantiateMeshForOwner(PPtrToMesh(m_Mesh), *this);
    if (PPtr<Mesh>(result) != m_Mesh)
        SetSharedMesh(PPtr<Mesh>(result));
    return result;
}

Mesh* InstantiateMeshForOwner(Mesh* mesh, Tovak::Component& owner)
{
    const int ownerID = owner.GetInstanceID();
    // Ownership is decided by the instance ID of the component. Two filters sharing one mesh
    // therefore each get their own copy, and this early return keeps later calls from copying or
    // logging again.
    if (mesh != nullptr && mesh->GetOwner() == ownerID)
        return mesh;
    if (!IsWorldPlaying())
        ErrorStringObject(kEditModeInstantiation, ownerID);
    Mesh* copy = NewMesh();
    if (copy == nullptr)
        return nullptr;
    if (mesh != nullptr)
    {
        // Name and owner are set after the copy, so nothing carried over from the source can
        // replace them. A source named "Cube" gives "Cube Instance".
        CopySerializedObject(*mesh, *copy);
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->SetOwner(ownerID);
        return copy;
    }
    // With no source to copy from, the new mesh is given defaults and then taken through AfterLoad
    // by hand, since no load will do it.
    copy->ResetDefaults();
    copy->SetName(owner.GetName());
    copy->SetOwner(ownerID);
    copy->AfterLoad(4);
    return copy;
}

Tovak::Component* GetComponentOfClassID(Tovak::GameObject& gameObject, int classID)
{
    return gameObject.QueryComponentByClassID(classID);
}

void SetMeshParticleEmitterHooks(const MeshParticleEmitterHooks& hooks)
{
    s_EmitterHooks = hooks;
}

Object* ProduceMeshFilter(MemoryLabel label, ObjectCreationMode mode)
{
    return ProduceObject<MeshFilter>(label, mode);
}

void RegisterMeshFilterClass()
{
    // The base class must be known before the filter registers with it as parent; the lookup
    // avoids registering it twice.
    if (Object::ClassIDToRTTI(Tovak::Component::GetClassIDStatic()) == nullptr)
        RegisterComponentClass();
    Object::RegisterClass(MeshFilter::GetClassIDStatic(), Tovak::Component::GetClassIDStatic(),
                          MeshFilter::GetClassStringStatic(), static_cast<int>(sizeof(MeshFilter)),
                          &ProduceMeshFilter, false);
}

void InitMeshFilterStatics()
{
    // Field name and type name are both mapped, so a stored PPtr<LodMesh> called m_LodMesh is read
    // into m_Mesh.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    RegisterMessageCallback(MeshFilter::GetClassIDStatic(), kOnDidAddComponent, &OnDidAddComponentMessage);
    PrimitiveComponentHooks primitives;
    primitives.setSharedMesh = &SetPrimitiveSharedMesh;
    primitives.setMaterial = &SetPrimitiveMaterial;
    SetPrimitiveComponentHooks(primitives);
}

void RegisterMeshFilterCallbacks()
{
    RegisterClassCallbacks(MeshFilter::GetClassIDStatic(), &RegisterMeshFilterClass, &InitMeshFilterStatics,
                           []() {});
}
