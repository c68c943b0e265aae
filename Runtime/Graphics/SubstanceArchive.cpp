/*
 * Serializes a procedural texture package as one byte array after its named-object fields and
 * registers the class to the engine.
 */
#include "Runtime/Graphics/SubstanceArchive.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The package has no class-wide state to set up or tear down.
void InitSubstanceArchiveClass()
{
}

void CleanupSubstanceArchiveClass()
{
}
} // namespace

// The label goes to both the object and the array's allocator, so the package bytes are accounted
// where the object is.
SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PackageData(LabelledAllocator<std::uint8_t>(label))
{
}

template <class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    // Base fields come first; the order of these calls is the layout of the stream.
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
}

IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)

void RegisterSubstanceArchiveClass()
{
    RegisterClassAfterBase<SubstanceArchive>(&RegisterNamedObjectClass, false);
}

void RegisterSubstanceArchiveCallbacks()
{
    RegisterClassCallbacks(SubstanceArchive::GetClassIDStatic(), &RegisterSubstanceArchiveClass,
                           &InitSubstanceArchiveClass, &CleanupSubstanceArchiveClass);
}
