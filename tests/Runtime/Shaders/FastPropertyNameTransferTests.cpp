/*
 * Checks that a FastPropertyName is serialized as its text and not as its index, which depends on
 * the order of registration. One test writes names to memory, compares the exact bytes, empties
 * the name registry and reads them back under different indices, then runs a remap pass over the
 * result. The other checks the type tree node of such a name. The registry is shared by the whole
 * process, so the round trip clears it before, between and after its two runs.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "TestSupport/VectorCacheWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct NameHolder
{
    FastPropertyName first;
    FastPropertyName second;
    // Comes after both strings, so a wrong length or wrong padding would shift it and spoil its
    // value.
    int after = 0;

    static const char* GetTypeString() { return "NameHolder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
        transfer.Transfer(after, "after");
    }
};

// Returns each ID unchanged and counts the calls, so a count of 0 means the remap pass met no
// object reference.
struct CountingFunctor : GenerateIDFunctor
{
    int calls = 0;
    int GenerateInstanceID(int instanceID, int) override
    {
        ++calls;
        return instanceID;
    }
};

// Appends a 4-byte length, the characters and zeros up to a multiple of 4. "_Tint" takes 4 + 5 = 9
// bytes, padded to 12; "_World2Shadow" takes 4 + 13 = 17, padded to 20. The padding counts from
// the start of the buffer, so each string has to begin at a multiple of 4.
void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    const int32_t length = static_cast<int32_t>(text.size());
    uint8_t raw[4];
    std::memcpy(raw, &length, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}
} // namespace

TEST(FastPropertyNameTransfer, RoundTripThroughTheNameText)
{
    constexpr size_t kBlockSize = 16; // strings cross block ends
    FastPropertyName::CleanupNames();
    NameHolder saved;
    saved.first.Init("_Tint");
    // An alias: this name reads back as "_World2Shadow", which is the text expected in the stream.
    saved.second.Init("tovak_World2Shadow0");
    saved.after = 7;

    VectorCacheWriter writer(kBlockSize);
    BinaryWriteTransfer write;
    write.Init(&writer);
    write.Transfer(saved, "holder");
    ASSERT_TRUE(write.CompleteWriting());

    // The text GetName gives, each string padded with zeros to 4 bytes.
    std::vector<uint8_t> expected;
    AppendString(expected, "_Tint");
    AppendString(expected, "_World2Shadow");
    const int32_t after = 7;
    expected.insert(expected.end(), reinterpret_cast<const uint8_t*>(&after), reinterpret_cast<const uint8_t*>(&after) + 4);
    EXPECT_EQ(expected, writer.Bytes());

    // A new run registers names in another order; reading gives the IDs of that run.
    FastPropertyName::CleanupNames();
    FastPropertyName other;
    other.Init("_Other");
    std::vector<uint8_t*> blocks = writer.Blocks();
    MemoryCacherReadBlocks reader(blocks.data(), writer.Size(), kBlockSize);
    BinaryReadTransfer read;
    read.Init(&reader, 0, writer.Size());
    NameHolder loaded;
    read.Transfer(loaded, "holder");
    // The reader must end exactly at the written size, here 12 + 20 + 4 = 36 bytes.
    EXPECT_EQ(writer.Size(), read.End());
    // "_Other" took index 0 in this run, so "_Tint", which had 0 when it was saved, now gets 1.
    EXPECT_EQ(1, loaded.first.index);
    EXPECT_STREQ("_Tint", loaded.first.GetName());
    // A built-in ID does not depend on registration order, and the alias and the text read back
    // share it.
    EXPECT_EQ(static_cast<int>(0x80000002), loaded.second.index);
    EXPECT_EQ(7, loaded.after);

    // The remap pass finds no reference and changes nothing.
    CountingFunctor functor;
    RemapTransfer remap(functor, true);
    remap.Transfer(loaded, "holder");
    EXPECT_EQ(0, functor.calls);
    EXPECT_EQ(1, loaded.first.index);
    FastPropertyName::CleanupNames();
}

TEST(FastPropertyNameTransfer, TypeTreeNode)
{
    NameHolder holder;
    TypeTree root;
    TypeTreeTransfer transfer(root, 0, &holder, static_cast<int>(sizeof(holder)));
    transfer.TransferRoot(holder, "NameHolder");

    const TypeTree* node = TypeTree::FindChildByPath(root, "first");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("FastPropertyName", node->m_Type);
    // The name is wrapped in a node of its own with a single string child, whose size is variable.
    ASSERT_EQ(1u, node->m_Children.size());
    const TypeTree& name = node->m_Children.front();
    EXPECT_EQ("name", name.m_Name);
    EXPECT_EQ("string", name.m_Type);
    EXPECT_EQ(-1, name.m_ByteSize);
}
