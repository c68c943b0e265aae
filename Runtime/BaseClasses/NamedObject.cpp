/*
 * Gives an object a serialized name whose characters come from the kMemSTL allocator, whatever
 * label the object itself carries, and supplies the functions that enter the class in the
 * registry.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <cstring>

NamedObject::NamedObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Name(LabelledAllocator<char>(kMemSTL))
{
}

void NamedObject::SetName(const char* name)
{
    // Null becomes the empty name here because strcmp and assign both need a real string.
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.assign(name);
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The name follows the base class's fields; swapping the two calls would change the serialized
    // layout.
    transfer.Transfer(m_Name, "m_Name", kMetaFlagHidden);
}

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void RegisterNamedObjectClass()
{
    RegisterClassAfterBase<NamedObject>(&RegisterEditorExtensionClass, true);
}

void RegisterNamedObjectCallbacks()
{
    RegisterClassCallbacks(NamedObject::GetClassIDStatic(), &RegisterNamedObjectClass, nullptr, nullptr);
}
