/*
 * Pins down the bit layout of stream writes and of the view ID's forms, then checks which IDs and
 * truncated streams are refused, how IDs appear as text and in a type tree, and how ID batches are
 * requested, owned and used up. The layout matters because both ends of a connection must agree on
 * it bit for bit. The allocator tests rely on a batch number times the batch size giving the
 * batch's first ID.
 */
#include "Platform/NetKit/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Takes the highest bit of a byte first, the order in which the stream fills it. Bit 10, for
// example, is byte 1 shifted right by 5.
std::string BitsOf(const BitStream& stream)
{
    std::string bits;
    for (uint32_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        bits += (stream.GetData()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

NetworkViewID Scene(uint32_t id, uint32_t prefix)
{
    NetworkViewID viewID;
    viewID.SetSceneID(id);
    viewID.SetLevelPrefix(prefix);
    return viewID;
}

NetworkViewID Allocated(uint32_t id)
{
    NetworkViewID viewID;
    viewID.SetAllocatedID(id);
    return viewID;
}
} // namespace

// Bit-exact writes of the stream's typed writes and of the view ID's compact forms.
TEST(NetworkViewIDBits, FixturesAreBitExact)
{
    struct Case
    {
        const char* what;
        void (*write)(BitStream&);
        const char* bits;
    };
    // Adjacent literals join into one string, and the gaps mark the fields. A short form is 16
    // bits: a 0, the type bit, then 4 prefix and 10 ID bits for a scene ID or 14 bits for an
    // allocated one. A long form is 32 bits: 1, 0 and the type bit, then 15 prefix and 14 ID bits,
    // or 29 bits. Numbers go low byte first, so 1024 is a zero byte and then 000100.
    const Case cases[] = {
        {"bool", [](BitStream& s) { s.Write(true); s.Write(false); }, "10"},
        {"uint16 big-endian", [](BitStream& s) { s.Write(uint16_t(0x1234)); }, "0001001000110100"},
        {"int32 after one bit", [](BitStream& s) { s.Write1(); s.Write(int32_t(-2)); },
         "1" "11111111111111111111111111111110"},
        {"float 1.0", [](BitStream& s) { s.Write(1.0f); }, "00111111100000000000000000000000"},
        {"right-aligned 10 bits of 0x2AB",
         [](BitStream& s) {
             // 0x2AB with its low byte first. The full byte goes out as it is, and of the second
             // byte the low two bits follow, as 10.
             const uint8_t v[2] = {0xAB, 0x02};
             s.WriteBits(v, 10, true);
         },
         "10101011" "10"},
        {"scene 1023 prefix 15: short",
         [](BitStream& s) { Scene(1023, 15).Write(s); }, "00" "1111" "11111111" "11"},
        {"scene 1024 prefix 0: long",
         [](BitStream& s) { Scene(1024, 0).Write(s); },
         "100" "00000000" "0000000" "00000000" "000100"},
        {"allocated 16383: short", [](BitStream& s) { Allocated(16383).Write(s); }, "01" "11111111" "111111"},
        {"allocated 16384: long",
         [](BitStream& s) { Allocated(16384).Write(s); },
         "101" "00000000" "01000000" "00000000" "00000"},
        {"allocated 536870911: long",
         [](BitStream& s) { Allocated(536870911).Write(s); },
         "101" "11111111" "11111111" "11111111" "11111"},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        c.write(stream);
        EXPECT_EQ(BitsOf(stream), c.bits) << c.what;
    }
}

TEST(NetworkViewIDBits, EveryFormReadsBackAndUnwritableIDsWriteNothing)
{
    // Values on both sides of each form's limit. Scene(5, 16) needs the long form for its prefix
    // alone, since 16 does not fit in 4 bits.
    const NetworkViewID ids[] = {Scene(0, 0),     Scene(1023, 15), Scene(1024, 0), Scene(16383, 32767),
                                 Scene(5, 16),    Allocated(0),    Allocated(16383), Allocated(16384),
                                 Allocated(536870911)};
    BitStream stream;
    for (const NetworkViewID& id : ids)
        ASSERT_TRUE(id.Write(stream));
    // Read back after the nine IDs, this byte comes out right only if reading took exactly as many
    // bits as writing produced.
    stream.Write(uint8_t(0x5A));
    for (const NetworkViewID& id : ids)
    {
        // Starts from other values, so a field that Read forgets to set would show.
        NetworkViewID read = Scene(9, 9);
        ASSERT_TRUE(read.Read(stream));
        EXPECT_EQ(read, id) << id.ToString();
    }
    uint8_t tail = 0;
    EXPECT_TRUE(stream.Read(tail));
    EXPECT_EQ(tail, 0x5A);

    // Each is one past a limit of the long form: 14 bits of ID, 15 bits of prefix and 29 bits of
    // allocated ID. The refusal comes before the first bit, so the caller's stream is not left
    // half written.
    for (const NetworkViewID& id : {Scene(16384, 0), Scene(1, 32768), Allocated(536870912)})
    {
        BitStream out;
        EXPECT_FALSE(id.Write(out)) << id.ToString();
        EXPECT_EQ(out.GetNumberOfBitsUsed(), 0u);
    }
}

TEST(NetworkViewIDBits, ShortStreamsFailAndTheWideFormCarriesNothing)
{
    // 1, 1 and 60 more bits: too short for the 64-bit form.
    {
        BitStream stream;
        stream.Write1();
        stream.Write1();
        stream.WriteUnsigned(0, 60);
        NetworkViewID id = Allocated(7);
        EXPECT_FALSE(id.Read(stream));
        // A failed read resets the ID to its default instead of keeping the old value.
        EXPECT_EQ(id, NetworkViewID());
    }
    // With 62 more bits it is accepted, reading only the header and the type bit.
    {
        BitStream stream;
        stream.Write1();
        stream.Write1();
        stream.Write1();
        stream.WriteUnsigned(0x3FFFFFFFFFFFFFFFull, 61);
        NetworkViewID id = Scene(3, 3);
        EXPECT_TRUE(id.Read(stream));
        // The 61 one bits after the type bit are neither used nor consumed, so the ID is 0 and the
        // next read would start at bit 3.
        EXPECT_EQ(id, Allocated(0));
        EXPECT_EQ(stream.GetReadOffset(), 3u);
    }
    // Fewer than 16 bits, and a long form with fewer than 30 after its header.
    {
        BitStream stream;
        // The zero bits announce a short form, which is one bit longer than what is here.
        stream.WriteUnsigned(0, 15);
        NetworkViewID id = Allocated(1);
        EXPECT_FALSE(id.Read(stream));
        EXPECT_EQ(id, NetworkViewID());
        BitStream longForm;
        longForm.Write1();
        longForm.Write0();
        longForm.WriteUnsigned(0, 29);
        EXPECT_FALSE(id.Read(longForm));
    }
}

TEST(NetworkViewID, TextFormsAndTransferFields)
{
    EXPECT_EQ(Scene(12, 3).ToString(), "SceneID: 12 Level Prefix: 3");
    EXPECT_EQ(Allocated(150).ToString(), "AllocatedID: 150");
    EXPECT_NE(Scene(1, 0), Allocated(1));
    EXPECT_EQ(NetworkViewID::GetUnassignedViewID(), Allocated(0));

    NetworkViewID id = Scene(4, 2);
    TypeTree root;
    // The ID becomes a node with two children. The level prefix is not among them, although it is
    // set to 2 here.
    TypeTreeTransfer tree(root, 0, &id, sizeof(id));
    tree.Transfer(id, "m_ViewID");
    EXPECT_EQ(root.m_Type, "NetworkViewID");
    ASSERT_EQ(root.m_Children.size(), 2u);
    EXPECT_EQ(root.m_Children.front().m_Name, "m_ID");
    EXPECT_EQ(root.m_Children.front().m_Type, "UInt32");
    EXPECT_EQ(root.m_Children.back().m_Name, "m_Type");
    EXPECT_EQ(root.m_Children.back().m_Type, "UInt32");
}

TEST(NetworkViewIDAllocator, BatchRequestsOwnersAndFeeding)
{
    NetworkViewIDAllocator allocator;
    EXPECT_EQ(allocator.GetBatchSize(), 50);
    EXPECT_EQ(allocator.GetMinimumAvailable(), 100);
    EXPECT_EQ(allocator.GetServerPlayer(), 0);
    EXPECT_EQ(allocator.GetOwnPlayer(), -1);
    // Nothing is available or pending, so reaching the minimum of 100 takes two batches of 50.
    EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 2);
    EXPECT_EQ(allocator.AllocateViewID(), NetworkViewID());

    // 30 available and one pending: one more batch; 100 available: none.
    allocator.FeedAvailableBatchOnClient(4);
    for (int i = 0; i < 20; ++i)
        allocator.AllocateViewID();
    allocator.SetPendingBatches(1);
    // 30 available and 50 on their way make 80, which is still below 100.
    EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 1);
    allocator.Initialize(50, 100, 0, 3);
    allocator.FeedAvailableBatchOnClient(1);
    allocator.FeedAvailableBatchOnClient(2);
    EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 0);

    // Server: batch 0 never hands out id 0; owners beyond the table are unknown.
    NetworkViewIDAllocator server;
    server.Initialize(50, 100, 0, -1);
    EXPECT_EQ(server.AllocateBatch(0), 0);
    EXPECT_EQ(server.AllocateBatch(2), 1);
    server.FeedAvailableBatchOnServer(0);
    // ID 0 is skipped because Allocated(0) is the unassigned ID.
    EXPECT_EQ(server.AllocateViewID(), Allocated(1));
    // The owner is looked up by ID divided by batch size. 120 falls in batch 2, which was not
    // handed out, and 60 falls in batch 1, given to player 2. Scene IDs belong to the server.
    EXPECT_EQ(server.FindOwner(Allocated(120)), -1);
    EXPECT_EQ(server.FindOwner(Allocated(60)), 2);
    EXPECT_EQ(server.FindOwner(Scene(5, 0)), 0);

    // Client: its own batches belong to it, the rest to the server; batch 3 starts at 150.
    NetworkViewIDAllocator client;
    client.Initialize(50, 100, 0, 4);
    // Batch 3 is fed before batch 2, and IDs are handed out in feeding order, not in numeric
    // order.
    client.FeedAvailableBatchOnClient(3);
    client.FeedAvailableBatchOnClient(2);
    EXPECT_EQ(client.AllocateViewID(), Allocated(150));
    EXPECT_EQ(client.FindOwner(Allocated(120)), 4);
    EXPECT_EQ(client.FindOwner(Allocated(40)), 0);
    // The first range is used up before the next one.
    for (int i = 0; i < 49; ++i)
        client.AllocateViewID();
    // The first call and the 49 in the loop used up 150 to 199, so batch 2 follows at 100.
    EXPECT_EQ(client.AllocateViewID(), Allocated(100));
}

TEST(NetworkViewIDAllocator, RefusesABatchPastTheCompactForm)
{
    NetworkViewIDAllocator allocator;
    // Two batches of 2^28 IDs end at 536870911, the largest ID that can be written. A third would
    // start beyond it, so it is refused and no owner is recorded.
    allocator.Initialize(268435456, 1, 0, -1);
    EXPECT_EQ(allocator.AllocateBatch(0), 0);
    EXPECT_EQ(allocator.AllocateBatch(1), 1);
    EXPECT_EQ(allocator.AllocateBatch(2), -1);
    EXPECT_EQ(allocator.GetBatchOwners().size(), 2u);
}
