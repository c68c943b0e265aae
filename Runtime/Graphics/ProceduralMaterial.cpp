/*
 * Creates, copies, serializes and registers procedural materials. Both a fresh material and a
 * clone go through CreateProceduralMaterialFromCode, which returns an object that has already been
 * through AfterLoad; Clone then overwrites the procedural fields with those of its source.
 */
#include "Runtime/Graphics/ProceduralMaterial.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The mode and label a plain material copy is made with.
constexpr int kAfterLoadMadeByCode = 4;
constexpr MemoryLabel kMaterialCopyLabel = kMemBaseObject;
} // namespace

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode)
{
}

ProceduralMaterial::~ProceduralMaterial() = default;

ProceduralMaterial* ProceduralMaterial::Clone(const ProceduralMaterial& source)
{
    // The copy runs AfterLoad on its defaults, before any field of the source reaches it.
    ProceduralMaterial* copy = CreateProceduralMaterialFromCode(kAfterLoadMadeByCode, kMaterialCopyLabel);
    if (copy == nullptr)
        return nullptr;
    copy->m_SubstancePackage = source.m_SubstancePackage;
    copy->m_Width = source.m_Width;
    copy->m_Height = source.m_Height;
    copy->m_Textures = source.m_Textures;
    copy->m_Inputs = source.m_Inputs;
    // Clearing comes before setting, and the other bits pass through: a source with 0x23 yields
    // 0x01, then 0x89. The source's m_AnimationUpdateRate is not copied.
    copy->m_Flags = (source.m_Flags & ~kCloneClearedFlags) | kCloneSetFlags;
    return copy;
}

ProceduralMaterial* CreateProceduralMaterialFromCode(int afterLoadMode, MemoryLabel label)
{
    auto* material = static_cast<ProceduralMaterial*>(ProduceObject<ProceduralMaterial>(label, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // The ID and the defaults must be in place before AfterLoad, which completes the object as it
    // stands.
    Object::AllocateInstanceID(*material);
    material->ResetDefaults();
    material->AfterLoad(afterLoadMode);
    return material;
}

template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    // The base fields come first, and a reader that goes by position depends on this order staying
    // as it is.
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_Flags, "m_Flags");
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
}

IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

void RegisterProceduralMaterialClass()
{
    RegisterClassAfterBase<ProceduralMaterial>(&RegisterMaterialClass, false);
}

void RegisterProceduralMaterialCallbacks()
{
    RegisterClassCallbacks(ProceduralMaterial::GetClassIDStatic(), &RegisterProceduralMaterialClass, nullptr, nullptr);
}
