#include "Runtime/Serialize/TypeTreeMatchingRead.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ByteArray.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeNameConversion.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <string>

namespace
{
constexpr int kAlignAfterFlag = 0x4000;

// A bounded cursor over one object's bytes; positions count from the object's start, which is
// also where 4-byte alignment counts from.
struct ByteCursor
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    // Nodes that may still be visited: far more than real data of this size needs.
    size_t budget = 0;

    ByteCursor(const uint8_t* bytes, size_t length) : data(bytes), size(length), budget(64 * (length + 64)) {}

    bool Take(size_t count, const uint8_t*& bytes)
    {
        if (count > size - position)
            return false;
        bytes = data + position;
        position += count;
        return true;
    }
    bool Align()
    {
        const size_t aligned = (position + 3) & ~size_t(3);
        // The writer pads the last field too, but a stream may end right after it.
        position = aligned <= size ? aligned : size;
        return true;
    }
};

void AlignOutput(std::vector<uint8_t>& out)
{
    out.resize((out.size() + 3) & ~size_t(3), 0);
}

bool IsLeaf(const TypeTree& node)
{
    return node.m_IsArray == 0 && node.m_Children.empty();
}

// Copies one node's bytes as laid out by its tree (array counts included), re-aligning for where
// it lands in out. A null out only moves the cursor.
bool CopyNode(const TypeTree& node, ByteCursor& in, std::vector<uint8_t>* out)
{
    // Damaged trees (many empty fields repeated by large counts) could otherwise keep a load busy.
    if (in.budget == 0)
        return false;
    --in.budget;
    if (IsLeaf(node))
    {
        const uint8_t* bytes = nullptr;
        if (node.m_ByteSize < 0 || !in.Take(static_cast<size_t>(node.m_ByteSize), bytes))
            return false;
        if (out != nullptr)
            out->insert(out->end(), bytes, bytes + node.m_ByteSize);
    }
    else if (node.m_IsArray != 0)
    {
        // "size" then "data" once per element.
        if (node.m_Children.size() != 2)
            return false;
        const uint8_t* bytes = nullptr;
        int32_t count = 0;
        if (!in.Take(sizeof(count), bytes))
            return false;
        std::memcpy(&count, bytes, sizeof(count));
        // Every element takes at least one byte, so a count beyond what is left is damage.
        if (count < 0 || static_cast<size_t>(count) > in.size - in.position)
            return false;
        if (out != nullptr)
            out->insert(out->end(), bytes, bytes + sizeof(count));
        const TypeTree& element = node.m_Children.back();
        for (int32_t i = 0; i < count; ++i)
            if (!CopyNode(element, in, out))
                return false;
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
            if (!CopyNode(child, in, out))
                return false;
    }
    if (node.m_MetaFlag & kAlignAfterFlag)
    {
        in.Align();
        if (out != nullptr)
            AlignOutput(*out);
    }
    return true;
}

bool TypeReadsAs(const std::string& stored, const std::string& current)
{
    if (stored == current)
        return true;
    for (const std::string& target : GetTypeNameConversions(stored.c_str()))
        if (target == current)
            return true;
    return false;
}

// Same shape: the stored bytes can be copied node for node into the current field.
bool SameShape(const TypeTree& current, const TypeTree& stored, bool compareNames)
{
    if ((compareNames && current.m_Name != stored.m_Name) || !TypeReadsAs(stored.m_Type, current.m_Type) ||
        current.m_IsArray != stored.m_IsArray || current.m_Children.size() != stored.m_Children.size() ||
        (current.m_MetaFlag & kAlignAfterFlag) != (stored.m_MetaFlag & kAlignAfterFlag))
        return false;
    if (IsLeaf(current))
        return current.m_ByteSize == stored.m_ByteSize;
    auto child = stored.m_Children.begin();
    for (const TypeTree& currentChild : current.m_Children)
        if (!SameShape(currentChild, *child++, true))
            return false;
    return true;
}

class LayoutConverter
{
public:
    LayoutConverter(const Object& object, std::vector<uint8_t>& out) : m_Out(out)
    {
        for (const RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID()); rtti != nullptr; rtti = rtti->base)
            m_ClassNames.push_back(rtti->className);
    }

    // current: the field as the object transfers it, its bytes at defaults' cursor; stored: the
    // matching stored field (null: none), its bytes at the stored cursor.
    bool Convert(const TypeTree& current, ByteCursor& defaults, const TypeTree* stored, ByteCursor& in)
    {
        if (stored != nullptr && SameShape(current, *stored, false))
            return CopyNode(current, defaults, nullptr) && CopyNode(*stored, in, &m_Out);
        if (stored != nullptr && !IsLeaf(current) && current.m_IsArray == 0 && !IsLeaf(*stored) &&
            stored->m_IsArray == 0 && TypeReadsAs(stored->m_Type, current.m_Type))
            return ConvertFields(current, defaults, *stored, in);
        // Nothing usable was stored: the field keeps the object's value.
        if (stored != nullptr && !CopyNode(*stored, in, nullptr))
            return false;
        return CopyNode(current, defaults, &m_Out);
    }

private:
    bool ConvertFields(const TypeTree& current, ByteCursor& defaults, const TypeTree& stored, ByteCursor& in)
    {
        // Where each stored field starts; the stored fields may be in any order.
        std::vector<std::pair<const TypeTree*, size_t>> starts;
        for (const TypeTree& child : stored.m_Children)
        {
            starts.emplace_back(&child, in.position);
            if (!CopyNode(child, in, nullptr))
                return false;
        }
        if (stored.m_MetaFlag & kAlignAfterFlag)
            in.Align();
        const size_t storedEnd = in.position;
        const bool topLevel = current.m_Father == nullptr;
        for (const TypeTree& child : current.m_Children)
        {
            const auto* match = Find(starts, child, topLevel ? nullptr : &current);
            if (match != nullptr)
                in.position = match->second;
            if (!Convert(child, defaults, match != nullptr ? match->first : nullptr, in))
                return false;
        }
        in.position = storedEnd;
        if (current.m_MetaFlag & kAlignAfterFlag)
        {
            defaults.Align();
            AlignOutput(m_Out);
        }
        return true;
    }

    // The stored field of that name, else one under a registered old name: of the object's class
    // and its bases for top-level fields, of the enclosing type for nested ones.
    const std::pair<const TypeTree*, size_t>* Find(const std::vector<std::pair<const TypeTree*, size_t>>& starts,
                                                   const TypeTree& field, const TypeTree* enclosing) const
    {
        const auto byName = [&](const std::string& name) -> const std::pair<const TypeTree*, size_t>* {
            for (const auto& start : starts)
                if (start.first->m_Name == name)
                    return &start;
            return nullptr;
        };
        if (const auto* found = byName(field.m_Name))
            return found;
        const auto byOldNames = [&](const std::string& className) -> const std::pair<const TypeTree*, size_t>* {
            if (const std::set<std::string>* oldNames = GetFieldRenames(className.c_str(), field.m_Name.c_str()))
                for (const std::string& oldName : *oldNames)
                    if (const auto* found = byName(oldName))
                        return found;
            return nullptr;
        };
        if (enclosing != nullptr)
            return byOldNames(enclosing->m_Type);
        for (const std::string& className : m_ClassNames)
            if (const auto* found = byOldNames(className))
                return found;
        return nullptr;
    }

    std::vector<uint8_t>& m_Out;
    std::vector<std::string> m_ClassNames;
};
} // namespace

bool ConvertToCurrentLayout(Object& object, const TypeTree& stored, const uint8_t* data, size_t size,
                            std::vector<uint8_t>& out)
{
    out.clear();
    TypeTree current;
    GenerateTypeTree(object, current);
    // The object's own values, in its layout, for every field the stored data does not give.
    ByteArray values{LabelledAllocator<uint8_t>(kMemSerialization)};
    MemoryCacheWriter writer(values);
    BinaryWriteTransfer transfer;
    transfer.Init(&writer);
    object.TransferBinaryWrite(transfer);
    transfer.CompleteWriting();

    ByteCursor defaults(values.data(), values.size());
    ByteCursor in(data, size);
    LayoutConverter converter(object, out);
    if (!converter.Convert(current, defaults, &stored, in))
    {
        out.clear();
        return false;
    }
    return true;
}
