#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"

#include <list>
#include <string>

class Object;

// Describes the serialized layout of one object: one node per transferred field.
class TypeTree
{
public:
    using Children = std::list<TypeTree, LabelledAllocator<TypeTree>>;

    TypeTree();
    // Copies the children (their father pointing at the copy) and every field except the
    // in-memory position (byteOffset, directPtr), which belongs to the transferred object.
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    // The node reached by following '.'-separated field names, or null.
    static const TypeTree* FindChildByPath(const TypeTree& root, const char* path);
    const TypeTree* FindChild(const char* name, size_t length) const;

    Children m_Children;
    TypeTree* m_Father;
    std::string m_Type;
    std::string m_Name;
    // -1 when variable: arrays, strings, typeless data and every node containing one.
    int m_ByteSize;
    // Pre-order creation number, -1 when not numbered.
    int m_Index;
    int m_IsArray;
    int m_Version;
    int m_MetaFlag;
    // Offset inside the transferred object, -1 when unknown.
    int m_ByteOffset;
    void* m_DirectPtr;

private:
    void CopyFrom(const TypeTree& other);
};

// Builds the tree of an object's fields into root (reset first).
void GenerateTypeTree(Object& object, TypeTree& root, int flags = 0);
