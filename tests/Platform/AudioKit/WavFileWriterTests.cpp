// The WAV sink's file writer: sizes completed, and every failure of the output reported once.
#include "Platform/AudioKit/WavWriter.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The failure callback receives only the message, so the messages are gathered in a static. It is
// shared by all tests of the fixture, which is why SetUp empties it.
std::vector<std::string> s_WavWriterFailures;
void RecordWavWriterFailure(const char* message)
{
    s_WavWriterFailures.push_back(message);
}

// Reads four bytes, lowest first: 7C 02 00 00 gives 0x7C + (0x02 << 8) = 636. The inner cast to
// uint8_t keeps a byte above 0x7F from being sign-extended over the higher ones.
uint32_t WavWriterLe32(const std::vector<char>& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}
class WavFileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_WavWriterFailures.clear();
        // Registered before any Open, so that a failure to open is reported as well.
        m_Writer.SetFailureCallback(&RecordWavWriterFailure);
    }

    TestTempFolder m_Folder;
    audiokit::WavFileWriter m_Writer;
};
} // namespace

TEST_F(WavFileWriterTest, FinishCompletesTheSizesOfAFile)
{
    const std::string path = m_Folder.Join("mix.wav");
    ASSERT_TRUE(m_Writer.Open(path, 2, 44100));
    const std::vector<float> samples(2 * 100, 0.5f);
    m_Writer.WriteFloat(samples.data(), 100);
    // Finish completes the header but leaves the file open: the 50 frames written after it must be
    // counted too when Close completes the sizes again.
    m_Writer.Finish();
    m_Writer.WriteFloat(samples.data(), 50);
    m_Writer.Close();
    EXPECT_FALSE(m_Writer.HasFailed());
    EXPECT_TRUE(s_WavWriterFailures.empty());
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The header takes 44 bytes and each stereo 16-bit frame 4, so 150 frames give 644 bytes in
    // all.
    ASSERT_EQ(bytes.size(), 44u + 150 * 4);
    // The size at offset 4 leaves out the first 8 bytes of the file, 644 - 8 = 636; the one at
    // offset 40 counts the samples alone.
    EXPECT_EQ(WavWriterLe32(bytes, 4), 36u + 150 * 4);
    EXPECT_EQ(WavWriterLe32(bytes, 40), 150u * 4);
}

TEST_F(WavFileWriterTest, AFailedWriteIsReportedOnceNamingTheFile)
{
    struct stat info;
    // This Linux device can be opened but fails each write as if the disk were full.
    if (stat("/dev/full", &info) != 0)
        GTEST_SKIP() << "no /dev/full on this machine";
    ASSERT_TRUE(m_Writer.Open("/dev/full", 2, 44100));
    // More than the stream's buffer, so the writes reach the device.
    const std::vector<float> samples(2 * 4096, 0.25f);
    // 8 rounds of 4096 frames at 4 bytes make 131072 bytes.
    for (int i = 0; i < 8; ++i)
        m_Writer.WriteFloat(samples.data(), 4096);
    m_Writer.Finish();
    m_Writer.Close();
    EXPECT_TRUE(m_Writer.HasFailed());
    EXPECT_EQ(m_Writer.GetError(), "cannot write audio file '/dev/full': No space left on device");
    // Further writes, Finish and Close all follow the first failure, yet just one message may
    // arrive.
    EXPECT_EQ(s_WavWriterFailures, std::vector<std::string>{m_Writer.GetError()});
}

TEST_F(WavFileWriterTest, AFileThatCannotBeOpenedIsReported)
{
    // The folder "missing" does not exist, and Open is expected to fail rather than create it.
    const std::string path = m_Folder.Join("missing/mix.wav");
    EXPECT_FALSE(m_Writer.Open(path, 2, 44100));
    EXPECT_EQ(s_WavWriterFailures, std::vector<std::string>{"cannot write audio file '" + path +
                                                            "': No such file or directory"});
}
