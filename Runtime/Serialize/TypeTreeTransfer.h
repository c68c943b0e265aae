#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstdint>

// Builds the TypeTree of an object by running its field list: one node per field with name,
// type, size, meta flags and, when the field lies inside the object, its offset.
class TypeTreeTransfer
{
public:
    // object may be null; its size bounds the offsets recorded.
    TypeTreeTransfer(TypeTree& root, int flags, void* object, int objectSize);

    int GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }

    void BeginNode(const char* name, const char* type, void* data, int metaFlags);
    void EndNode();
    void EndVariableSizeNode();
    void SetVersion(int version);
    // Marks the last child as followed by alignment; nothing when there are no children yet.
    void Align();
    void BeginArrayNode(const char* name, const char* type, void* size, int metaFlags);
    void AddMetaFlag(int metaFlags) { m_Current->m_MetaFlag |= metaFlags; }
    TypeTree* GetCurrentNode() { return m_Current; }

    template <class T>
    void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        BeginNode(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndNode();
    }
    template <class T>
    void TransferBasicData(T&)
    {
        m_Current->m_ByteSize = static_cast<int>(sizeof(T));
    }

    void TransferFloat(float& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "float", 4, metaFlags); }
    void TransferInt(int& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "int", 4, metaFlags); }
    void TransferSInt32(int32_t& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "SInt32", 4, metaFlags); }
    void TransferUInt32(uint32_t& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "UInt32", 4, metaFlags); }
    void TransferUnsignedInt(unsigned int& data, const char* name, int metaFlags = 0)
    {
        Leaf(&data, name, "unsigned int", 4, metaFlags);
    }
    void TransferUInt16(uint16_t& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "UInt16", 2, metaFlags); }
    void TransferSInt16(int16_t& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "SInt16", 2, metaFlags); }
    void TransferBool(bool& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "bool", 1, metaFlags); }
    void TransferUInt8(uint8_t& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "UInt8", 1, metaFlags); }
    void TransferChar(char& data, const char* name, int metaFlags = 0) { Leaf(&data, name, "char", 1, metaFlags); }

    template <class T>
    void TransferRoot(T& object, const char* className)
    {
        BeginNode("Base", className, &object, 0);
        object.Transfer(*this);
        EndNode();
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, int metaFlags = 0)
    {
        using Element = typename Container::value_type;
        BeginArrayNode("Array", "Array", nullptr, metaFlags);
        // Element nodes describe no particular element, so they get no address.
        ++m_NoDataAddress;
        Element element{};
        Transfer(element, "data");
        --m_NoDataAddress;
        (void)data;
        EndVariableSizeNode();
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        // In memory a PPtr holds only the instance ID, which m_FileID stands for.
        Leaf(&data, "m_FileID", "SInt32", 4, kMetaFlagHidden);
        ++m_NoDataAddress;
        Leaf(nullptr, "m_PathID", "SInt32", 4, kMetaFlagHidden);
        --m_NoDataAddress;
    }

    // A block of raw bytes: "TypelessData" array node, aligned; the data part adds nothing.
    void TransferTypelessData(uint32_t size, const char* name, int metaFlags = 0);
    void TransferTypelessDataBytes();

private:
    void Leaf(void* data, const char* name, const char* type, int size, int metaFlags)
    {
        BeginNode(name, type, data, metaFlags);
        m_Current->m_ByteSize = size;
        EndNode();
    }

    TypeTree& m_Root;
    TypeTree* m_Current;
    int m_Flags;
    const char* m_ObjectBase;
    int m_ObjectSize;
    int m_Index;
    int m_NoDataAddress;
    bool m_TypelessDataPending;
};
