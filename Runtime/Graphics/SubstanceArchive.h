#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/ByteArray.h"

#include <cstdint>

// A procedural texture package, kept as opaque bytes: nothing in this player reads it.
class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject, 184)
    DECLARE_OBJECT_SERIALIZE()
public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int) override {}

    ByteArray& GetPackageData() { return m_PackageData; }
    const ByteArray& GetPackageData() const { return m_PackageData; }

private:
    ByteArray m_PackageData;
};

void RegisterSubstanceArchiveClass();
void RegisterSubstanceArchiveCallbacks();
