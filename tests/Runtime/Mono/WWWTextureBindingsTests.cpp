/*
 * Downloads a small PNG from a loopback HTTP server through a managed WWW object and checks the
 * textures that object hands out. Before any pumping the getter must give a placeholder; the test
 * then pumps the URL layer, at most 400 times, until isDone. After that it compares the decoded
 * pixels, asks for a non-readable texture and loads the image into an existing one. The image
 * hooks are installed before the WWW object is created.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Export/ScreenReadPermission.h"
#include "Runtime/Export/WWWImageLoading.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/ImageCodecFixtures.h"
#include "TestSupport/LoopbackHttpServer.h"
#include "tests/Runtime/Mono/TextureBindingsTestSupport.h"

namespace
{
using namespace TextureTest;

// The placeholder and the finished image must be different native textures, so a caller that kept
// the early one does not see it turn into the download.
TEST(WWWTextureBindings, PlaceholderUntilDoneThenTheServedImage)
{
    // The hooks and the runtime world are set up inside the child process, so they do not reach
    // other tests of this executable.
    EXPECT_IN_FRESH_PROCESS({
        TextureTest::World w;
        ASSERT_TRUE(w.Ready());
        InstallWWWImageHooks();

        // A 4 x 2 RGB PNG of distinct pixels.
        PNGFixture fixture;
        fixture.width = 4;
        fixture.height = 2;
        for (int i = 0; i < 8; ++i)
            fixture.rows.insert(fixture.rows.end(), {static_cast<std::uint8_t>(30 * i), 100,
                                                     static_cast<std::uint8_t>(255 - 20 * i)});
        const std::vector<std::uint8_t> png = EncodePNGFixture(fixture);
        LoopbackHttpServer server;
        ASSERT_TRUE(server.Start()) << server.Error();
        LoopbackHttpServer::Route route;
        route.body.assign(png.begin(), png.end());
        server.AddRoute("/banner.png", route);

        MonoString* url = mono_string_new(mono_domain_get(), server.Url("/banner.png").c_str());
        MonoObject* www = w.New("WWW", "string", {url});
        auto texture = [&](const char* member) { return w.Call("WWW", www, member).result; };

        // The layer answers from its pump, so nothing has arrived yet: the 8 x 8 placeholder.
        MonoObject* early = texture("get_readableTexture()");
        ASSERT_NE(Native(early), nullptr);
        EXPECT_EQ(Native(early)->GetDataWidth(), 8);
        EXPECT_EQ(Native(early)->GetDataHeight(), 8);
        EXPECT_EQ(Native(early)->GetTextureFormat(), 3);

        for (int pump = 0; pump < 400 && !w.Call("WWW", www, "get_isDone()").Bool(); ++pump)
            UrlLoadingPump(50);
        ASSERT_TRUE(w.Call("WWW", www, "get_isDone()").Bool());

        MonoObject* done = texture("get_readableTexture()");
        ASSERT_NE(Native(done), nullptr);
        EXPECT_NE(Native(done), Native(early));
        EXPECT_EQ(w.Tex(done, "get_format()").Int(), 5);
        EXPECT_EQ(w.Call("Texture", done, "get_width()").Int(), 4);
        EXPECT_EQ(w.Call("Texture", done, "get_height()").Int(), 2);
        int zero = 0;
        const std::vector<Color32> pixels = TextureTest::World::Elements<Color32>(w.Tex(done, "GetPixels32(int)", {&zero}).Array());
        ASSERT_EQ(pixels.size(), 8u);
        // Rows arrive top first; the texture keeps the bottom row first.
        for (int i = 0; i < 8; ++i)
        {
            // Pixel i counts from the top left of the image. For i = 5 this gives row 0 and column
            // 1, so index 1 in the texture; for i = 0 it gives row 1 and column 0, so index 4.
            const int row = 1 - i / 4, column = i % 4;
            // Repeats the formula that filled the fixture: i = 5 gives 150, 100, 155. The PNG has
            // no alpha channel, so alpha is expected to be 255.
            const Color32 expected{static_cast<std::uint8_t>(30 * i), 100, static_cast<std::uint8_t>(255 - 20 * i),
                                   255};
            EXPECT_EQ(pixels[row * 4 + column], expected) << i;
        }

        // The non-readable form drops the pixels; loading into an existing texture decodes there.
        MonoObject* locked = texture("get_nonReadableTexture()");
        ASSERT_NE(Native(locked), nullptr);
        EXPECT_FALSE(Native(locked)->IsReadable());
        EXPECT_EQ(Native(locked)->GetDataWidth(), 4);
        MonoObject* target = w.NewTexture(1, 1);
        EXPECT_FALSE(w.Call("WWW", www, "LoadImageIntoTexture(TovakEngine.Texture2D)", {target}).Raised());
        EXPECT_EQ(Native(target)->GetDataWidth(), 4);
        // Every request grants access on this platform.
        EXPECT_EQ(GetScreenReadPermission(), 1);
        w.Call("WWW", www, "Dispose()");
    });
}
} // namespace
