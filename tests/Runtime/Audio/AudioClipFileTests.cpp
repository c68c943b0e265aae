/*
 * Builds a serialized file of audio clips and checks that they load back with their sound. The
 * fixture writes one clip per load type, and the tests read them through a persistent manager,
 * either directly or first on another thread and then integrated. The load type also sets a clip's
 * local ID and length, so each loaded clip can be told apart.
 */
#include "AudioTestSupport.h"

#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/DataBuilder/AudioClipWriter.h"

#include <thread>

using namespace audiokit;

namespace
{
class AudioClipFileTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Manager->AfterLoad(0);
    }

    // A file of three clips, one per load type, with the streamed one's bytes in ".resS".
    std::string WriteClipFile()
    {
        SerializedFileWriter writer;
        std::vector<uint8_t> image(16, 0); // the streamed bytes do not start the image
        // `stream` drives everything: load type 2, for example, gets local ID 3 and 800 × 3 = 2400
        // samples at 8000 Hz.
        for (int stream = 0; stream < 3; ++stream)
        {
            auto* clip = NewTestObject<AudioClip>();
            clip->m_Stream = stream;
            clip->m_3D = stream != 1;
            clip->SetName(("tone" + std::to_string(stream)).c_str());
            AudioClipWriter::AddClip(writer, stream + 1, *clip, AudioClipWriter::GenerateWav(800 * (stream + 1), 8000, 440),
                                     image);
            DestroySingleObject(clip);
        }
        const std::string path = m_Folder.Join("clips.assets");
        EXPECT_TRUE(SerializedFileWriter::WriteFile(path, writer.Build()));
        // Written after the loop, because AddClip puts the streamed clip's bytes into `image`. The
        // name must be the main file's path plus ".resS", which the loaded clip is expected to
        // point to.
        EXPECT_TRUE(SerializedFileWriter::WriteFile(path + ".resS", image));
        return path;
    }

    TestTempFolder m_Folder;
};
} // namespace

TEST_F(AudioClipFileTest, ClipsOfEveryLoadTypeLoadFromTheBuiltFile)
{
    const std::string path = WriteClipFile();
    PathNamePersistentManager persistent(2);
    LogCapture log;
    for (int stream = 0; stream < 3; ++stream)
    {
        SCOPED_TRACE(stream);
        auto* clip = static_cast<AudioClip*>(PPtrToAnyObject(persistent.GetInstanceIDFromPathAndLocalID(path, stream + 1)));
        ASSERT_NE(clip, nullptr);
        m_Clips.push_back(clip);
        // The cast above is unchecked, so the class ID is confirmed before any clip field is read.
        ASSERT_EQ(clip->GetClassID(), 83);
        EXPECT_EQ(clip->m_Stream, stream);
        EXPECT_EQ(clip->m_Type, kSoundTypeWav);
        // A streamed clip may have a stream instance in place of a sound of its own; either will
        // do.
        ASSERT_TRUE(clip->HasSound() || clip->GetStreamInstanceCount() > 0);
        EXPECT_EQ(clip->GetSampleCount(), 800u * (stream + 1));
        EXPECT_EQ(clip->GetFrequency(), 8000);
        EXPECT_EQ(clip->IsStreamed(), stream == 2);
        if (stream == 2)
        {
            // The 16 filler bytes come first, so an offset that was lost and read as 0 would be
            // noticed.
            EXPECT_EQ(clip->m_StreamFileOffset, 16u);
            EXPECT_EQ(clip->m_StreamFilePath, path + ".resS");
        }
        // The decoded sample freed its bytes; the compressed one (a WAV) is a compressed sample.
        EXPECT_TRUE(clip->m_AudioData.Empty());
        EXPECT_FALSE(clip->CreateChannel() == Channel{});
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(AudioClipFileTest, AClipReadOnTheLoadingThreadHasItsSoundBeforeIntegration)
{
    const std::string path = WriteClipFile();
    PathNamePersistentManager persistent(2);
    const int id = persistent.GetInstanceIDFromPathAndLocalID(path, 1);
    // Joined before the lookup, so the object is fully read when this thread asks for it.
    std::thread loader([&] { persistent.LoadObjectThreaded(id); });
    loader.join();
    // Found while still waiting for integration, so the sound checked next was made by the loading
    // thread.
    auto* clip = static_cast<AudioClip*>(persistent.FindThreadedObject(id));
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->HasSound());
    // Kept for comparison: integration must leave this same sound in place.
    const Sound sound = clip->GetSound();
    persistent.IntegrateAll();
    m_Clips.push_back(clip);
    EXPECT_TRUE(clip->GetSound() == sound); // AfterLoad mode 3 made no second sound
}
