#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"

#include "TestSupport/WebStreamBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = WebStreamBuilder::Bytes;

int Parse(const Bytes& bytes, size_t length, WebStreamHeader& header)
{
    return ParseWebStreamHeader(header, bytes.data(), bytes.data() + length);
}

// The header of a container (payload cut off); headerSize covers only the header.
Bytes HeaderOf(WebStreamBuilder builder)
{
    const Bytes payload(8, 0);
    Bytes bytes = builder.Container(payload, 8);
    bytes.resize(bytes.size() - payload.size());
    return bytes;
}
} // namespace

TEST(WebStreamHeader, ReadsEveryFieldOfEachVersion)
{
    // Version 1 has no complete size; version 2 adds it; version 3 adds a directory size that is
    // read and dropped; a higher version is read like 3.
    for (uint32_t version : {1u, 2u, 3u, 7u})
    {
        WebStreamBuilder builder;
        builder.signature = "TovakWeb";
        builder.version = version;
        builder.reserved = 77;
        builder.requiredLevelCount = 1;
        builder.levels = {{100, 200}, {300, 400}};
        const Bytes bytes = HeaderOf(builder);
        WebStreamHeader header;
        ASSERT_EQ(Parse(bytes, bytes.size(), header), kWebStreamHeaderOk) << version;
        EXPECT_TRUE(header.valid);
        EXPECT_TRUE(header.compressed);
        EXPECT_EQ(header.version, version);
        EXPECT_EQ(header.playerVersion, "player");
        EXPECT_EQ(header.engineVersion, "3.5.6f4");
        EXPECT_EQ(header.reserved, 77u);
        EXPECT_EQ(header.headerSize, bytes.size());
        EXPECT_EQ(header.requiredLevelCount, 1u);
        ASSERT_EQ(header.levels.size(), 2u);
        EXPECT_EQ(header.levels[1].compressedEnd, 300u);
        EXPECT_EQ(header.levels[1].uncompressedEnd, 400u);
        EXPECT_EQ(header.completeFileSize, version < 2 ? 0 : static_cast<int32_t>(bytes.size() + 8));
        // Every field is needed: the header cut by one byte is incomplete. (The size field also
        // says so, which the next case separates.)
        WebStreamHeader shorter;
        EXPECT_EQ(Parse(bytes, bytes.size() - 1, shorter), kWebStreamHeaderIncomplete);
    }
}

TEST(WebStreamHeader, FieldCutOffAfterTheSizeCheckIsIncomplete)
{
    // headerSize claims less than the fields take: the size check passes and the level table
    // itself runs past the bytes.
    WebStreamBuilder builder;
    builder.levels = {{1, 2}, {3, 4}};
    builder.headerSizeOverride = 20;
    Bytes bytes = HeaderOf(builder);
    for (size_t cut : {size_t(4), size_t(8), size_t(12)})
    {
        WebStreamHeader header;
        EXPECT_EQ(Parse(bytes, bytes.size() - cut, header), kWebStreamHeaderIncomplete) << cut;
        EXPECT_FALSE(header.valid);
    }
}

TEST(WebStreamHeader, ShortAndForeignInput)
{
    const std::string web("TovakWeb\0\0\0", 11);
    const Bytes cutInVersion(web.begin(), web.end());
    const std::string foreign("TovakZip\0", 9);
    const Bytes foreignBytes(foreign.begin(), foreign.end());
    const Bytes noNul = {'T', 'o', 'v', 'a', 'k', 'W', 'e', 'b'};

    struct Case
    {
        const char* what;
        Bytes bytes;
        int expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, kWebStreamHeaderIncomplete},
        {"signature without NUL", noNul, kWebStreamHeaderIncomplete},
        {"cut inside the version", cutInVersion, kWebStreamHeaderIncomplete},
        {"foreign signature after its NUL", foreignBytes, kWebStreamHeaderInvalid},
    };
    for (const Case& c : cases)
    {
        WebStreamHeader header;
        EXPECT_EQ(Parse(c.bytes, c.bytes.size(), header), c.expected) << c.what;
    }
}

TEST(WebStreamHeader, HeaderSizeBeyondTheBytesWaits)
{
    WebStreamBuilder builder;
    builder.headerPadding = 40;
    const Bytes bytes = HeaderOf(builder);
    WebStreamHeader header;
    EXPECT_EQ(Parse(bytes, bytes.size() - 40, header), kWebStreamHeaderIncomplete);
    EXPECT_EQ(Parse(bytes, bytes.size(), header), kWebStreamHeaderOk);
}

TEST(WebStreamHeader, MoreRequiredLevelsThanLevelsIsInvalid)
{
    WebStreamBuilder builder;
    builder.requiredLevelCount = 3;
    builder.levels = {{1, 2}, {3, 4}};
    const Bytes bytes = HeaderOf(builder);
    WebStreamHeader header;
    EXPECT_EQ(Parse(bytes, bytes.size(), header), kWebStreamHeaderInvalid);
}

TEST(WebStreamHeader, CorruptLevelCountDoesNotSizeTheTable)
{
    WebStreamBuilder builder;
    builder.requiredLevelCount = 0;
    Bytes bytes = HeaderOf(builder);
    // levelCount is the u32 after requiredLevelCount: after the fixed strings and four u32.
    const size_t at = 9 + 4 + 7 + 8 + 4 + 4 + 4;
    bytes[at] = 0x7f;
    bytes[at + 1] = 0xff;
    bytes[at + 2] = 0xff;
    bytes[at + 3] = 0xff;
    WebStreamHeader header;
    EXPECT_EQ(Parse(bytes, bytes.size(), header), kWebStreamHeaderIncomplete);
    EXPECT_TRUE(header.levels.empty());
}
