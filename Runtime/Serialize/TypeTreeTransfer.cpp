/*
 * Records the layout of an object instead of its bytes: BeginNode opens a node under m_Current,
 * nested transfers fill it, and the matching EndNode folds its size into the father and steps back
 * up. Begin and end calls must therefore pair exactly. A byte size of -1 means variable and
 * spreads to the enclosing nodes as they close.
 */
#include "Runtime/Serialize/TypeTreeTransfer.h"

TypeTreeTransfer::TypeTreeTransfer(TypeTree& root, int flags, void* object, int objectSize)
    : m_Root(root),
      m_Current(nullptr),
      m_Flags(flags),
      m_ObjectBase(static_cast<const char*>(object)),
      m_ObjectSize(objectSize),
      m_Index(0),
      m_NoDataAddress(0),
      m_TypelessDataPending(false)
{
}

void TypeTreeTransfer::BeginNode(const char* name, const char* type, void* data, int metaFlags)
{
    TypeTree* node;
    if (m_Current == nullptr)
    {
        node = &m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        m_Current->m_Children.emplace_back();
        node = &m_Current->m_Children.back();
        node->m_Father = m_Current;
        // The father's flags pass down to the child, except the alignment summary, which travels
        // only upwards, in EndNode.
        node->m_MetaFlag = (metaFlags | m_Current->m_MetaFlag) & ~kAnyChildUsesAlignBytesFlag;
    }
    node->m_Type = type;
    node->m_Name = name;
    node->m_ByteSize = 0;

    if ((node->m_MetaFlag & kMetaFlagNotNumbered) && (m_Flags & kDontNumberUnnumberedNodes))
        node->m_Index = -1;
    else
        node->m_Index = m_Index++;

    m_Current = node;
    // Array sizes and elements are described through temporaries, so neither an offset nor a
    // pointer may be kept for them.
    if (m_NoDataAddress > 0)
        data = nullptr;
    if (m_ObjectBase != nullptr && data != nullptr)
    {
        const ptrdiff_t offset = static_cast<const char*>(data) - m_ObjectBase;
        if (offset >= 0 && offset < m_ObjectSize)
            node->m_ByteOffset = static_cast<int>(offset);
    }
    node->m_DirectPtr = data;
}

void TypeTreeTransfer::EndNode()
{
    TypeTree* child = m_Current;
    TypeTree* father = child->m_Father;
    m_Current = father;
    if (father == nullptr)
        return;
    // Fixed children add up, so three floats give 12; one child of -1 keeps the father at -1
    // whatever children follow.
    if (father->m_ByteSize == -1 || child->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        father->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::EndVariableSizeNode()
{
    m_Current->m_ByteSize = -1;
    EndNode();
}

void TypeTreeTransfer::SetVersion(int version)
{
    m_Current->m_Version = version;
}

void TypeTreeTransfer::Align()
{
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    m_Current->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
    m_Current->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

// Leaves the array node open after its size child: the caller adds the element and closes with
// EndVariableSizeNode.
void TypeTreeTransfer::BeginArrayNode(const char* name, const char* type, void*, int metaFlags)
{
    BeginNode(name, type, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    ++m_NoDataAddress;
    int32_t size = 0;
    TransferSInt32(size, "size", 0);
    --m_NoDataAddress;
}

void TypeTreeTransfer::TransferTypelessData(uint32_t, const char* name, int metaFlags)
{
    BeginArrayNode(name, "TypelessData", nullptr, metaFlags);
    ++m_NoDataAddress;
    uint8_t data = 0;
    TransferUInt8(data, "data", metaFlags);
    --m_NoDataAddress;
    EndVariableSizeNode();
    // Must follow the close: only then is the array node the last child of m_Current, which Align
    // marks.
    Align();
    m_TypelessDataPending = true;
}

void TypeTreeTransfer::TransferTypelessDataBytes()
{
    m_TypelessDataPending = false;
}
