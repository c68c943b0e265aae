// Clips written by the data builder and read back through the persistent manager.
#include "tools/DataBuilder/BuilderClips.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The engine starts in a forked child: the player start-up cases of this program fork theirs
// from a parent that never started it.
class BuilderClipsTest : public GameObjectTest
{
protected:
    // Replaces the base fixture's set-up with nothing; the test body calls
    // EnsureGameObjectTestsInitialized inside the child instead.
    void SetUp() override {}
    TestTempFolder m_Folder;
};
} // namespace

// Writes the same clip content twice, uncompressed and compressed, and loads both through one
// manager. Local IDs 1 and 2 follow the order in which the clips are passed to BuildClipFile, so
// swapping them there would swap readPlain and readPacked.
TEST_F(BuilderClipsTest, ClipsLoadFromTheirFile)
{
    EXPECT_IN_FORKED_CHILD({
        EnsureGameObjectTestsInitialized();
        AnimationClip* plain = Make<AnimationClip>();
        plain->SetName("walk");
        FillBuilderClip(*plain, false);
        AnimationClip* packed = Make<AnimationClip>();
        packed->SetName("walk packed");
        FillBuilderClip(*packed, true);
        ASSERT_EQ(plain->GetRotationCurves().size(), 2u);
        ASSERT_EQ(plain->GetEvents().size(), 2u);
        const std::string path = m_Folder.WriteFile("clips.assets", BuildClipFile({plain, packed}));

        PathNamePersistentManager manager(2);
        AnimationClip* readPlain = PPtrToObject<AnimationClip>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        AnimationClip* readPacked = PPtrToObject<AnimationClip>(manager.GetInstanceIDFromPathAndLocalID(path, 2));
        ASSERT_NE(readPlain, nullptr);
        ASSERT_NE(readPacked, nullptr);

        // The uncompressed clip reads back exactly.
        EXPECT_EQ(SerializedFileBuilder::ObjectBytes(*readPlain, 0), SerializedFileBuilder::ObjectBytes(*plain, 0));
        EXPECT_STREQ(readPlain->GetName(), "walk");
        // An object argument that names nothing reads as instance ID 0.
        EXPECT_EQ(readPlain->GetEvents()[1].objectReferenceParameter.GetInstanceID(), 0);

        ASSERT_TRUE(readPacked->GetCompressed());
        ASSERT_EQ(readPacked->GetRotationCurves().size(), 2u);
        for (size_t c = 0; c < 2; ++c)
        {
            // The reference is the packed clip still in memory, whose curves hold the keys as they
            // were before being written.
            const AnimationCurveQuat& original = packed->GetRotationCurves()[c].curve;
            const AnimationCurveQuat& read = readPacked->GetRotationCurves()[c].curve;
            EXPECT_EQ(readPacked->GetRotationCurves()[c].path, packed->GetRotationCurves()[c].path);
            // This has to stop the test on a mismatch, because the loop below runs to the read
            // curve's count and uses the same index in the original.
            ASSERT_EQ(read.GetKeyCount(), original.GetKeyCount());
            for (int k = 0; k < read.GetKeyCount(); ++k)
            {
                // Compression loses precision, so keys are compared within a tolerance and not
                // byte for byte like the plain clip. A key at time 0.50 may come back anywhere
                // from 0.49 to 0.51.
                EXPECT_NEAR(read.GetKey(k).time, original.GetKey(k).time, 0.01f);
                EXPECT_NEAR(read.GetKey(k).value.y, original.GetKey(k).value.y, 4e-3f);
                // The rotation's components have a tighter limit than the time: a w of 1.0 may
                // read back as 0.997 but not as 0.99.
                EXPECT_NEAR(read.GetKey(k).value.w, original.GetKey(k).value.w, 4e-3f);
            }
        }
        EXPECT_EQ(readPacked->GetFloatCurves().size(), 1u);
        EXPECT_EQ(readPacked->GetRange(), plain->GetRange());
        DestroySingleObject(readPlain);
        DestroySingleObject(readPacked);
    });
}
