// Textures read from a serialized file: uploaded on load, queued when read on the loading thread,
// and read again from the file when they kept no pixels.
#include "Runtime/Graphics/Textures/TextureTestSupport.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <string>
#include <thread>
#include <vector>

namespace
{
// Round trip of a texture through a real serialized file: a helper writes one into a temporary
// folder, and each test turns the path and local ID 1 into an instance ID through a persistent
// manager and loads the object by that ID. The recording device shows when pixels arrive, so the
// uploads list is cleared just before the step under test. One test drops the pixels and fetches
// them again from the file, the other splits the load between a worker thread and the main thread.
class TextureLoadingTest : public TextureTest
{
protected:
    // One 4x4 RGBA32 texture at local ID 1, its texels numbered.
    std::string WriteTextureFile(bool readable)
    {
        Texture2D* texture = Make(4, 4, kTexFormatRGBA32);
        for (int i = 0; i < 64; ++i)
            texture->GetRawImageData()[i] = static_cast<std::uint8_t>(i);
        // The flag is stored with the object, so it has to be set before the bytes are taken; it
        // decides whether the loaded copy keeps its pixels.
        texture->SetIsReadable(readable);
        SerializedFileBuilder builder;
        builder.AddObject(1, static_cast<int16_t>(Texture2D::GetClassIDStatic()),
                          SerializedFileBuilder::ObjectBytes(*texture, 0));
        // The builder holds the serialized bytes by now; with the source gone, a later load has to
        // create its object from the file.
        DestroySingleObject(texture);
        return m_Folder.WriteFile("textures.assets", builder.Build());
    }

    TestTempFolder m_Folder;
};

std::vector<std::uint8_t> Numbered()
{
    std::vector<std::uint8_t> bytes(64);
    for (int i = 0; i < 64; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}
} // namespace

TEST_F(TextureLoadingTest, TextureWithoutPixelsReloadsFromItsFileKeepingRunTimeSettings)
{
    const std::string path = WriteTextureFile(false);
    PathNamePersistentManager manager(2);
    const int id = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    m_Device.uploads.clear();
    Texture2D* texture = PPtrToObject<Texture2D>(id);
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(Numbered(), m_Device.uploads[0].bytes);
    EXPECT_FALSE(texture->HasPixels());

    // The file holds filter 1 and wrap 0, so these values show whether the reload overwrote the
    // run-time settings.
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    m_Device.uploads.clear();
    m_Device.ClearCalls();
    texture->ReloadToDevice();
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(Numbered(), m_Device.uploads[0].bytes);
    EXPECT_EQ(0, texture->GetFilterMode());
    EXPECT_EQ(1, texture->GetWrapMode());
    const std::vector<std::vector<double>> params = m_Device.TextureParams();
    // Each entry starts with the texture ID, with filter at index 2 and wrap at 3; only the last
    // entry counts, as it is what the device ends up with.
    ASSERT_FALSE(params.empty());
    EXPECT_EQ(0, params.back()[2]) << "the run-time filter reached the device last";
    EXPECT_EQ(1, params.back()[3]);

    // Dropped on request: nothing brings it back.
    texture->SetIsUnreloadable(true);
    m_Device.uploads.clear();
    texture->ReloadToDevice();
    EXPECT_TRUE(m_Device.uploads.empty());
    DestroySingleObject(texture);
}

TEST_F(TextureLoadingTest, ReadOnTheLoadingThreadUploadsOnTheMainThread)
{
    const std::string path = WriteTextureFile(true);
    PathNamePersistentManager manager(2);
    const int id = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    m_Device.uploads.clear();
    Object* read = nullptr;
    std::thread loading([&] { read = GetObjectByInstanceIdThreadSafe(id); });
    // The join makes the worker's write to read visible here, and leaves the upload queue to this
    // thread.
    loading.join();
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_EQ(1u, Texture2D::GetPendingUploadCount());

    Texture2D::UploadPendingTextures();
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(Numbered(), m_Device.uploads[0].bytes);
    // Integration finds it uploaded already.
    ASSERT_EQ(read, LoadObjectByInstanceId(id));
    // Still one upload: loading by ID returns the same object without sending its pixels a second
    // time.
    EXPECT_EQ(1u, m_Device.uploads.size());
    DestroySingleObject(read);
}
