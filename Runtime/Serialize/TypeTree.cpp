/*
 * Copies, searches and builds the trees that describe an object's serialized fields.
 * GenerateTypeTree has the object run its own transfer to fill a root, and the matching read
 * compares that tree with the stored one. Copies are deep, with each child's father pointing into
 * the new tree.
 */
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <cstring>

TypeTree::TypeTree()
    : m_Children(LabelledAllocator<TypeTree>(kMemTypeTree)),
      m_Father(nullptr),
      m_ByteSize(-1),
      m_Index(-1),
      m_IsArray(0),
      m_Version(1),
      m_MetaFlag(0),
      m_ByteOffset(-1),
      m_DirectPtr(nullptr)
{
}

TypeTree::TypeTree(const TypeTree& other) : TypeTree()
{
    CopyFrom(other);
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void TypeTree::CopyFrom(const TypeTree& other)
{
    // Copy first: other may be one of our own descendants.
    Children children{LabelledAllocator<TypeTree>(kMemTypeTree)};
    for (const TypeTree& child : other.m_Children)
        children.emplace_back(child);
    // The old children now sit in the local list until return, so other stays readable below even
    // when it was one of them.
    m_Children.swap(children);
    for (TypeTree& child : m_Children)
        child.m_Father = this;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
}

const TypeTree* TypeTree::FindChild(const char* name, size_t length) const
{
    for (const TypeTree& child : m_Children)
        if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), name, length) == 0)
            return &child;
    return nullptr;
}

const TypeTree* TypeTree::FindChildByPath(const TypeTree& root, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const TypeTree* node = &root;
    const char* component = path;
    for (;;)
    {
        // For "a.b" the first pass looks up "a" with length 1, the next "b", after which no dot
        // remains. An empty path asks for a child with an empty name, not for the root.
        const char* dot = std::strchr(component, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - component) : std::strlen(component);
        node = node->FindChild(component, length);
        if (node == nullptr || dot == nullptr)
            return node;
        component = dot + 1;
    }
}

void GenerateTypeTree(Object& object, TypeTree& root, int flags)
{
    root = TypeTree();
    // Assignment leaves the in-memory position as it was, so a reused root would otherwise keep an
    // earlier object's.
    root.m_ByteOffset = -1;
    root.m_DirectPtr = nullptr;
    const RTTI* record = Object::ClassIDToRTTI(object.GetClassID());
    const int size = record != nullptr ? record->size : 0;
    TypeTreeTransfer transfer(root, flags, &object, size);
    object.TransferTypeTree(transfer);
}
