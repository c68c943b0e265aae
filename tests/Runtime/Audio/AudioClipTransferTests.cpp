/*
 * Checks that a clip's serialized bytes load into a clip that works, both with its audio inline
 * and with the audio left in a separate resource image. One helper turns the bytes of a clip
 * without audio into the form that refers to an image range, and the other reads such bytes into a
 * fresh clip. Reading only fills the fields; the sound appears later, on AfterLoad or Reload,
 * which is also where a bad range is refused.
 */
#include "AudioTestSupport.h"

#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferTestSupport.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <cstring>

using namespace audiokit;

namespace
{
// Reads the clip's fields from bytes, with the given resource images.
void ReadClip(AudioClip& clip, const ByteVector& bytes, ResourceImage* streamed = nullptr)
{
    BlockedBytes blocked(bytes, 4096);
    // Init takes the reader by address, so the reader has to stay alive until the transfer has
    // ended.
    MemoryCacherReadBlocks reader = blocked.Reader();
    BinaryReadTransfer transfer(kReadWriteFromSerializedFile);
    transfer.Init(&reader, 0, bytes.size());
    // The streamed image belongs in the third slot. Without one all three slots are null, which is
    // enough for clips with inline audio.
    ResourceImage* images[3] = {nullptr, nullptr, streamed};
    transfer.SetResourceImages(images);
    clip.TransferBinaryRead(transfer);
    transfer.End();
}

// The clip's bytes with its (empty) audio array replaced by a resource-image range.
ByteVector WithImageRange(AudioClip& clip, uint32_t size, uint32_t offset)
{
    // The audio array is the last field, and when empty it consists only of its 4-byte count.
    // Cutting 4 bytes therefore removes exactly the array; a clip that holds audio would be cut in
    // the wrong place.
    ByteVector bytes = SerializedFileBuilder::ObjectBytes(clip);
    bytes.resize(bytes.size() - 4);
    // Size goes first, then offset, each with the low byte first: an offset of 37 becomes 25 00 00
    // 00 in hex.
    for (uint32_t word : {size, offset})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return bytes;
}
} // namespace

class AudioClipTransferTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Manager->AfterLoad(0);
    }
};

TEST_F(AudioClipTransferTest, BytesRoundTripAndTheReadClipPlays)
{
    AudioClip* written = NewWavClip(std::vector<float>(400, 0.25f));
    written->m_Format = kFormatPcm16;
    written->m_UseHardware = true;
    const ByteVector bytes = SerializedFileBuilder::ObjectBytes(*written);
    auto* read = NewTestObject<AudioClip>();
    m_Clips.push_back(read);
    ReadClip(*read, bytes);
    EXPECT_STREQ(read->GetName(), "clip");
    EXPECT_EQ(read->m_Type, kSoundTypeWav);
    EXPECT_EQ(read->m_Format, kFormatPcm16);
    EXPECT_FALSE(read->m_3D);
    EXPECT_TRUE(read->m_UseHardware);
    // Must stop the test on a mismatch, since memcmp below uses this size for both buffers.
    ASSERT_EQ(read->m_AudioData.Size(), written->m_AudioData.Size());
    EXPECT_EQ(std::memcmp(read->m_AudioData.Data(), written->m_AudioData.Data(), read->m_AudioData.Size()), 0);
    // The flag was set only to see it survive the round trip. It is cleared so that the clip loads
    // as a software sound.
    read->m_UseHardware = false;
    read->AfterLoad(0);
    EXPECT_TRUE(read->HasSound());
    EXPECT_EQ(read->GetSampleCount(), 400u);
}

TEST_F(AudioClipTransferTest, StreamFromTheResourceImageAtItsOffset)
{
    TestTempFolder folder;
    const std::vector<float> samples(800, 0.5f);
    const std::vector<uint8_t> wav = EncodeWavFromFloat(samples.data(), 800, 1, 8000, kFormatPcm16);
    // With an offset other than zero, a loader that started at the beginning of the file would
    // meet filler instead of a WAV header.
    ByteVector image(37 + wav.size(), 0xEE); // something before the clip's bytes
    std::memcpy(image.data() + 37, wav.data(), wav.size());
    const std::string path = folder.WriteFile("level.resS", image);
    ResourceImage resource(path, true);

    // Supplies only the header fields. It has no audio bytes, as WithImageRange requires.
    auto* source = NewTestObject<AudioClip>();
    m_Clips.push_back(source);
    source->m_Type = kSoundTypeWav;
    source->m_Stream = AudioClip::kStreamFromDisc;
    source->m_3D = false;

    auto* clip = NewTestObject<AudioClip>();
    m_Clips.push_back(clip);
    ReadClip(*clip, WithImageRange(*source, static_cast<uint32_t>(wav.size()), 37), &resource);
    EXPECT_EQ(clip->m_StreamFileOffset, 37u);
    EXPECT_EQ(clip->m_StreamFileSize, wav.size());
    // The path comes from the resource image passed to the reader; the bytes carry just size and
    // offset.
    EXPECT_EQ(clip->m_StreamFilePath, path);
    EXPECT_TRUE(clip->m_AudioData.Empty());
    ASSERT_TRUE(clip->Reload());
    EXPECT_TRUE(clip->IsStreamed());
    EXPECT_EQ(clip->GetSampleCount(), 800u);
    Channel channel = clip->CreateChannel();
    EXPECT_FALSE(channel == Channel{});

    // A range past the file: no sound and no message.
    auto* past = NewTestObject<AudioClip>();
    m_Clips.push_back(past);
    // The range starts 10 bytes beyond the end of the image. Reading the fields goes through, and
    // Reload is what fails.
    ReadClip(*past, WithImageRange(*source, 100, static_cast<uint32_t>(image.size()) + 10), &resource);
    LogCapture log;
    EXPECT_FALSE(past->Reload());
    EXPECT_FALSE(past->HasSound());
    EXPECT_EQ(log.Count(), 0u);
}
