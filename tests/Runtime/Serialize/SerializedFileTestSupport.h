/*
 * Gives the serialization tests one object class whose number, weight, label and reference can be
 * turned into bytes and read back, and which records the mode of each AfterLoad call. The class
 * must be registered before such objects are created, so that a class ID found in a file can
 * produce one.
 */
#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "TestSupport/TestObjects.h"

#include <string>
#include <vector>

// A class with a few fields of each kind, for reading objects back from serialized files.
class SerialThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(SerialThing, EditorExtension, 222)
    DECLARE_OBJECT_SERIALIZE()
public:
    SerialThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AfterLoad(int mode) override { afterLoadModes.push_back(mode); }

    int32_t m_Number = 7;
    float m_Weight = 0.5f;
    std::string m_Label;
    PPtr<EditorExtension> m_Target;

    std::vector<int> afterLoadModes;
};

// The order of these calls is the byte layout; with m_Target last, a test can patch the reference
// at the end of an object's bytes.
template <class TransferFunction>
void SerialThing::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Number, "m_Number");
    transfer.Transfer(m_Weight, "m_Weight");
    transfer.Transfer(m_Label, "m_Label");
    transfer.Transfer(m_Target, "m_Target");
}

inline void EnsureSerialThingRegistered()
{
    EnsureObjectModelInitialized();
    if (Object::ClassIDToRTTI(SerialThing::GetClassIDStatic()) == nullptr)
        Object::RegisterClass(SerialThing::GetClassIDStatic(), EditorExtension::GetClassIDStatic(), "SerialThing",
                              static_cast<int>(sizeof(SerialThing)), &ProduceObject<SerialThing>, false,
                              &ProduceObjectInPlace<SerialThing>);
}
