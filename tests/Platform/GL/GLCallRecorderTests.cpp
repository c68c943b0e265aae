// The recording mode of the GL function table.
#include <gtest/gtest.h>

#include "Platform/GLES/GLCallRecorder.h"
#include "Platform/GL/GLTestSupport.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <GLES2/gl2ext.h>

namespace
{
TEST(GLCallRecorder, CountsTheCallsOfOneClear)
{
    std::string failure;
    std::unique_ptr<GLESContext> context = CreateTestContext(2, failure);
    ASSERT_NE(context, nullptr) << failure;

    {
        // Recording lasts as long as this object lives, so the inner scope decides when it ends.
        GLCallRecorder recorder;
        GL().ClearColor(0.0f, 0.5f, 1.0f, 1.0f);
        GL().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        EXPECT_EQ(recorder.GetTotalCount(), 2u);
        EXPECT_EQ(recorder.GetCount(GLEntry::ClearColor), 1u);
        EXPECT_EQ(recorder.GetCount(GLEntry::Clear), 1u);
        EXPECT_EQ(recorder.GetCount(GLEntry::Enable), 0u);
        ASSERT_EQ(recorder.GetCalls().size(), 2u);
        EXPECT_EQ(recorder.GetCalls()[0].ToString(), "glClearColor(0, 0.5, 1, 1)");
        // The mask is printed in hex: colour 0x4000 and depth 0x100 combine to 0x4100.
        EXPECT_EQ(recorder.GetCalls()[1].ToString(), "glClear(0x4100)");

        // The recorded calls reached the driver.
        std::uint8_t pixel[4] = {};
        GL().ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // Half intensity is 127.5 in eight bits, which is read back as 128.
        EXPECT_EQ(pixel[1], 128);
        EXPECT_EQ(pixel[2], 255);
        ASSERT_EQ(recorder.GetCalls(GLEntry::ReadPixels).size(), 1u);
        // The seventh argument of glReadPixels is the destination. The record holds the pointer
        // itself, not the pixels written there.
        EXPECT_EQ(recorder.GetCalls(GLEntry::ReadPixels)[0].args[6].p, pixel);

        recorder.Clear();
        EXPECT_EQ(recorder.GetTotalCount(), 0u);
        EXPECT_TRUE(recorder.GetCalls().empty());
    }
    // Off again: the active table is the context's own, no thunk in between.
    EXPECT_EQ(GL().Clear, context->GetFunctions().Clear);
    // Comparing function pointers shows that calls go straight to the context again. A second
    // entry guards against only some of the table being restored.
    EXPECT_EQ(GL().GetString, context->GetFunctions().GetString);
}


// Stands in for the driver's glGetIntegerv. A query for any other name leaves the caller's value
// as it was.
void GL_APIENTRY AnswerMaxTextureSize(GLenum pname, GLint* data)
{
    if (pname == GL_MAX_TEXTURE_SIZE)
        data[0] = 77;
}

TEST(GLCallRecorder, TestsCanAnswerQueriesThemselves)
{
    std::string failure;
    std::unique_ptr<GLESContext> context = CreateTestContext(1, failure);
    ASSERT_NE(context, nullptr) << failure;

    GLCallRecorder recorder;
    // Downstream is the table the recorder passes calls on to. Replacing an entry there changes
    // the answer while the call is still recorded.
    recorder.Downstream().GetIntegerv = &AnswerMaxTextureSize;
    GLint size = 0;
    GL().GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, 77);
    ASSERT_EQ(recorder.GetCalls().size(), 1u);
    // Only the start is compared, since the second argument is an address that differs from run to
    // run. rfind with position 0 matches at the beginning or not at all.
    EXPECT_EQ(recorder.GetCalls()[0].ToString().rfind("glGetIntegerv(0xD33, ", 0), 0u);
}

TEST(GLCallRecorder, ContextMadeCurrentWhileRecordingIsRecordedAndKeptAfterwards)
{
    std::string failure;
    std::unique_ptr<GLESContext> es2 = CreateTestContext(2, failure);
    ASSERT_NE(es2, nullptr) << failure;
    std::unique_ptr<GLESContext> es1 = CreateTestContext(1, failure);
    ASSERT_NE(es1, nullptr) << failure;
    // Creating the ES 1.1 context made it the current one. Going back to ES 2 first means that the
    // switch below happens while recording.
    ASSERT_TRUE(es2->MakeCurrent());
    {
        GLCallRecorder recorder;
        ASSERT_TRUE(es1->MakeCurrent());
        GL().MatrixMode(0x1700); // GL_MODELVIEW, an ES 1.1 call
        EXPECT_EQ(recorder.GetCount(GLEntry::MatrixMode), 1u);
        // Recording alone would not show that the call reached an ES 1.1 driver; a clean error
        // state after it does.
        EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The table left behind must be that of the context current now, not of the one that was
    // current when recording began.
    EXPECT_EQ(GL().MatrixMode, es1->GetFunctions().MatrixMode);
}

TEST(GLCallRecorder, ASecondRecorderRecordsNothing)
{
    std::string failure;
    std::unique_ptr<GLESContext> context = CreateTestContext(2, failure);
    ASSERT_NE(context, nullptr) << failure;
    GLCallRecorder outer;
    {
        LogCapture log;
        GLCallRecorder inner;
        // Made while both recorders exist: the outer one counts it, the inner one does not.
        GL().Flush();
        EXPECT_EQ(inner.GetTotalCount(), 0u);
        // The one report comes from the attempt to start a second recorder.
        ASSERT_EQ(log.Reports().size(), 1u);
    }
    GL().Flush();
    // The flush inside the scope and the one after it. The second shows that the end of the inner
    // recorder did not switch the outer one off.
    EXPECT_EQ(outer.GetCount(GLEntry::Flush), 2u);
}

// Engine texture IDs are the GL texture names, so the table offers no way to have GL hand out
// names of its own, and the driver must take names it never generated.
TEST(GLFunctions, EngineTextureIDsAreTheGLNames)
{
    // Walks the whole table by index, so an entry added later is checked without changing the
    // test.
    for (int i = 0; i < kGLEntryCount; ++i)
        EXPECT_STRNE(GetGLEntryName(static_cast<GLEntry>(i)), "glGenTextures");

    RecordingGfxDevice device;
    for (int api : {2, 1})
    {
        std::string failure;
        std::unique_ptr<GLESContext> context = CreateTestContext(api, failure);
        ASSERT_NE(context, nullptr) << failure;
        // The ID comes from the engine device and not from GL, so the bind below uses a name the
        // driver has never generated.
        const TextureID texture = device.CreateTextureID();
        const std::uint8_t texel[4] = {1, 2, 3, 4};
        GL().BindTexture(GL_TEXTURE_2D, texture);
        GL().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        GLint bound = 0;
        GL().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // Reading the binding back proves that GL uses the engine's number as it is and does not
        // map it to another name.
        EXPECT_EQ(static_cast<TextureID>(bound), texture) << "API " << api;
        GL().DeleteTextures(1, &texture);
        EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << "API " << api;
    }
}

TEST(GLFunctions, EntriesOfTheOtherAPIReportInsteadOfCrashing)
{
    std::string failure;
    std::unique_ptr<GLESContext> context = CreateTestContext(1, failure);
    ASSERT_NE(context, nullptr) << failure;
    LogCapture log;
    // glCreateProgram exists only in ES 2. On an ES 1.1 context the entry logs its own name and
    // returns 0.
    EXPECT_EQ(GL().CreateProgram(), 0u);
    ASSERT_EQ(log.Reports().size(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("glCreateProgram"), std::string::npos);

    // Destroying the current context must leave a table whose entries can still be called.
    context.reset();
    // No context current: every entry reports.
    log.Clear();
    EXPECT_EQ(GL().GetString(GL_VERSION), nullptr);
    EXPECT_EQ(log.Reports().size(), 1u);
}
} // namespace
