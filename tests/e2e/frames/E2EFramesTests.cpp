/*
 * Tests the frame comparison, the hash, the choice of capture and the checkpoint walk on small
 * synthetic pictures. Flat makes a one-colour square and WithPixels shifts the green of its first
 * pixels, so the number of changed pixels is also the mismatch in percent. The checkpoint test
 * writes such pictures as PNGs into temporary folders and reads the verdicts back as exact
 * messages.
 */
#include "e2e/frames/E2EFrames.h"

#include "Platform/GLES/PNGImageWriter.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kSide = 10; // 100 pixels: one pixel is 1 %

E2EImage Flat(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    E2EImage image;
    image.width = kSide;
    image.height = kSide;
    for (int i = 0; i < kSide * kSide; ++i)
        image.rgba.insert(image.rgba.end(), {red, green, blue, 255});
    return image;
}

// The picture is taken by value, so the caller's base stays as it was. The count must not exceed
// the picture's pixels, and the sum is cut to a byte, so deltas should keep green within 0 to 255.
E2EImage WithPixels(E2EImage image, int count, int delta)
{
    for (int i = 0; i < count; ++i)
        image.rgba[static_cast<size_t>(i) * 4 + 1] = static_cast<std::uint8_t>(image.rgba[static_cast<size_t>(i) * 4 + 1] + delta);
    return image;
}

std::string Write(const TestTempFolder& folder, const std::string& name, const E2EImage& image)
{
    const std::string path = folder.Join(name);
    EXPECT_TRUE(WritePNGImage(path, image.width, image.height, image.rgba.data()));
    return path;
}

TEST(E2EFrames, MatchingAllowsEightPerChannelOnNinetyNinePercent)
{
    const E2EImage base = Flat(100, 100, 100);
    // The negative delta shows that the distance is absolute: 100 down to 60 is 40 off. The row
    // with one pixel at 9 sits exactly on the allowed share.
    const struct
    {
        E2EImage other;
        bool match;
    } cases[] = {
        {base, true},
        {WithPixels(base, 100, 8), true},  // every pixel within the tolerance
        {WithPixels(base, 1, 9), true},    // 1 % beyond it
        {WithPixels(base, 2, 9), false},   // 2 % beyond it
        {WithPixels(base, 2, -40), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(E2EImagesMatch(base, c.other), c.match);
    EXPECT_DOUBLE_EQ(E2EImageMismatch(base, WithPixels(base, 2, 9)), 0.02);

    // Alpha is not what the user sees; a frame of another size never matches.
    E2EImage translucent = base;
    for (size_t at = 3; at < translucent.rgba.size(); at += 4)
        translucent.rgba[at] = 0;
    EXPECT_TRUE(E2EImagesMatch(base, translucent));
    // 20x5 still holds 100 pixels, so the byte arrays are identical and only the width and height
    // tell the two apart.
    E2EImage wider = base;
    wider.width = kSide * 2;
    wider.height = kSide / 2;
    EXPECT_FALSE(E2EImagesMatch(base, wider));
}

TEST(E2EFrames, OneColourAndHashes)
{
    const E2EImage flat = Flat(30, 20, 40);
    EXPECT_FALSE(E2EImageHasManyColours(flat));
    // Here the changed pixel is the first one, the reference that all others are compared with.
    EXPECT_TRUE(E2EImageHasManyColours(WithPixels(flat, 1, 1)));
    // The last pixel alone differs.
    E2EImage last = flat;
    // Two bytes from the end is the blue of the last pixel, raised from 40 to 41, so the scan has
    // to reach the very end.
    last.rgba[last.rgba.size() - 2] = 41;
    EXPECT_TRUE(E2EImageHasManyColours(last));

    EXPECT_EQ(E2EImageHash(flat), E2EImageHash(Flat(30, 20, 40)));
    EXPECT_NE(E2EImageHash(flat), E2EImageHash(WithPixels(flat, 1, 1)));
    EXPECT_EQ(E2EImageHash(flat).size(), 16u);
}

TEST(E2EFrames, TheCaptureAtOrBeforeTheFrame)
{
    TestTempFolder folder;
    EXPECT_EQ(E2ECaptureAtOrBefore(folder.Path(), 10), "");
    // Only names matter here, so the content need not be a PNG. The .txt name has the right length
    // but the wrong extension, and "frame-45.png" is too short; if either counted, frame 45 would
    // not give capture 31.
    for (const char* name : {"frame-000031.png", "frame-000061.png", "frame-000001.png", "frame-000045.txt",
                             "frame-45.png"})
        folder.WriteFile(name, std::string("x"));
    const struct
    {
        long frame;
        const char* capture;
    } cases[] = {{0, "frame-000001.png"}, {1, "frame-000001.png"}, {45, "frame-000031.png"},
                 {61, "frame-000061.png"}, {5000, "frame-000061.png"}};
    for (const auto& c : cases)
        EXPECT_EQ(E2ECaptureAtOrBefore(folder.Path(), c.frame), folder.Join(c.capture)) << c.frame;
}

// The checks in order, each failure naming the checkpoint and the frame.
TEST(E2EFrames, CheckpointsFailOnOneColourARepeatedFrameAndAGoldenMismatch)
{
    TestTempFolder captures;
    TestTempFolder goldens;
    // Title has green 120 in its first 50 pixels and home in its first 30, so pixels 30 to 49
    // differ: 20 % of the picture.
    const E2EImage title = WithPixels(Flat(20, 20, 40), 50, 100);
    const E2EImage home = WithPixels(Flat(20, 20, 40), 30, 100);
    Write(captures, "frame-000001.png", Flat(0, 0, 0));
    const std::string titleFrame = Write(captures, "frame-000031.png", title);
    const std::string homeFrame = Write(captures, "frame-000061.png", home);
    // The first pixel's green goes from 120 to 170, which is 1 % of home and still within a match.
    const std::string noise = Write(captures, "frame-000091.png", WithPixels(home, 1, 50));
    captures.WriteFile("frame-000121.png", std::string("not a png"));

    std::vector<E2ECheckpointResult> results;
    std::vector<std::string> written;
    // Each call clears both output vectors, so they describe the latest call alone; the golden
    // folder, though, keeps its files from one call to the next.
    const auto check = [&](std::vector<E2ECheckpoint> checkpoints, bool write) {
        return CheckE2ECheckpoints(checkpoints, captures.Path(), goldens.Path(), write, results, written);
    };
    // Frame 40 resolves to capture 31 and frame 70 to capture 61. Only title asks for a golden.
    const E2ECheckpoint titleStep{"title", 3, "title", 40, true};
    const E2ECheckpoint homeStep{"home", 9, "home", 70, false};

    E2EFrameFailure failure = check({{"splash", 1, "boot", 10, false}}, false);
    EXPECT_EQ(failure.checkpoint, 0);
    EXPECT_EQ(failure.why, "checkpoint splash: the frame holds one colour");
    EXPECT_EQ(failure.frame, captures.Join("frame-000001.png"));

    failure = check({titleStep}, false);
    EXPECT_EQ(failure.why, "checkpoint title: no golden frame " + goldens.Join("title.png") +
                               " (the driver's --write-goldens writes it)");
    EXPECT_EQ(failure.frame, titleFrame);

    // Home has no golden, so a single path is written though both checkpoints give a result. A
    // checkpoint of -1 means that nothing failed.
    failure = check({titleStep, homeStep}, true);
    EXPECT_EQ(failure.checkpoint, -1) << failure.why;
    EXPECT_EQ(written, (std::vector<std::string>{goldens.Join("title.png")}));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].frame, homeFrame);
    E2EImage read;
    ASSERT_TRUE(LoadE2EImage(homeFrame, read));
    EXPECT_EQ(results[1].hash, E2EImageHash(read));

    // One pixel of a hundred changed is the same screen.
    failure = check({homeStep, {"later", 12, "home", 95, false}}, false);
    // Home passes at index 0, then frame 95 resolves to capture 91 and fails at index 1.
    EXPECT_EQ(failure.checkpoint, 1);
    EXPECT_EQ(failure.why, "checkpoint later: the frame does not differ from checkpoint home's (1.00 % of its pixels differ)");
    EXPECT_EQ(failure.frame, noise);

    failure = check({{"broken", 20, "end", 125, false}}, false);
    EXPECT_EQ(failure.why, "checkpoint broken: the frame does not decode as a PNG");

    // The home frame against the title's golden.
    Write(goldens, "home.png", title);
    // The title picture stored under home's name forces the 20 % mismatch worked out above.
    failure = check({{"home", 9, "home", 70, true}}, false);
    EXPECT_EQ(failure.why, "checkpoint home: 20.00 % of the pixels differ from the golden " + goldens.Join("home.png") +
                               " by more than 8");
    EXPECT_EQ(failure.frame, homeFrame);
}
} // namespace
