#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The RGBA pixels of a PNG file; empty when it cannot be read.
std::vector<std::uint8_t> ReadPNGPixels(const std::string& path, unsigned& width, unsigned& height)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}

// Pixels of the skinned bar's unlit orange; no lit surface of the level has a blue of 0.
size_t CountBarPixels(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned fromColumn, unsigned toColumn)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        const unsigned column = static_cast<unsigned>((i / 4) % width);
        count += column >= fromColumn && column < toColumn && pixels[i] == 255 && pixels[i + 1] >= 120 &&
                 pixels[i + 1] <= 136 && pixels[i + 2] == 0;
    }
    return count;
}

// The pixels 2 in from each corner of the frame that do not hold the demo's clear colour.
size_t CountOtherCornerPixels(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned height)
{
    size_t other = 0;
    for (unsigned y : {2u, height - 3u})
        for (unsigned x : {2u, width - 3u})
        {
            const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            other += !(p[0] == 51 && p[1] == 102 && p[2] == 204 && p[3] == 255);
        }
    return other;
}

// The main data file of a freshly built demo bundle; empty when the build fails.
std::vector<uint8_t> BuildDemoMainData(TestTempFolder& bundle, std::string& output)
{
    const ProgramRun built = BuildDemoBundle(bundle);
    output = built.output;
    if (built.status != 0)
        return {};
    std::ifstream stream(bundle.Join("Data/mainData"), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// The first object of that class among the level's objects, or 0.
int FindLevelObject(SerializedFile& file, int classID)
{
    for (int localID = 101; localID < 1101; ++localID)
        if (file.IsAvailable(localID) && file.GetClassID(localID) == classID)
            return localID;
    return 0;
}

} // namespace

TEST(DemoCamera, TheDemoLevelHoldsTheMainCamera)
{
    TestTempFolder bundle;
    std::string output;
    std::vector<uint8_t> bytes = BuildDemoMainData(bundle, output);
    ASSERT_FALSE(bytes.empty()) << output;
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        SerializedFile file;
        uint8_t* blocks[] = {bytes.data()};
        ASSERT_TRUE(file.InitializeReadFromMemory("mainData", blocks, bytes.size(), 0, 0));
        // The camera's game object follows the demo's, with its transform, then the camera.
        const int cameraID = FindLevelObject(file, Camera::GetClassIDStatic());
        ASSERT_NE(cameraID, 0);
        ASSERT_EQ(file.GetClassID(cameraID - 2), Tovak::GameObject::GetClassIDStatic());
        ASSERT_EQ(file.GetClassID(cameraID - 1), Transform::GetClassIDStatic());
        std::vector<Object*> objects(3, nullptr);
        for (int i = 0; i < 3; ++i)
            file.ReadObject(cameraID - 2 + i, 0, kCreateObjectDefault, false, &objects[i], nullptr);
        ASSERT_NE(objects[0], nullptr);
        ASSERT_NE(objects[1], nullptr);
        ASSERT_NE(objects[2], nullptr);
        auto* gameObject = static_cast<Tovak::GameObject*>(objects[0]);
        EXPECT_STREQ(gameObject->GetName(), "Main Camera");
        EXPECT_EQ(gameObject->GetTag(), kMainCameraTag);
        const Vector3f position = static_cast<Transform*>(objects[1])->GetLocalPosition();
        EXPECT_EQ(position, Vector3f(0.0f, 2.0f, -6.0f));
        // Pitched 18 degrees down: it looks along (0, -sin 18, cos 18).
        const Vector3f forward =
            RotateVectorByQuaternion(static_cast<Transform*>(objects[1])->GetLocalRotation(), Vector3f(0, 0, 1));
        EXPECT_NEAR(forward.y, -std::sin(18.0f * kPI / 180.0f), 1e-5f);
        EXPECT_NEAR(forward.x, 0.0f, 1e-6f);
        auto* camera = static_cast<Camera*>(objects[2]);
        EXPECT_EQ(camera->GetClearFlags(), 2u);
        EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));
        EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_FLOAT_EQ(camera->GetNear(), 0.3f);
        EXPECT_FLOAT_EQ(camera->GetFar(), 1000.0f);
        EXPECT_FLOAT_EQ(camera->GetFov(), 60.0f);
        EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 100.0f);
        EXPECT_FALSE(camera->GetOrthographic());
        EXPECT_EQ(camera->GetDepth(), 0.0f);
        EXPECT_EQ(camera->GetRenderingPath(), -1);
        EXPECT_EQ(camera->GetCullingMask(), 0xffffffffu);
        EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    });
}

TEST(DemoCamera, ThePlayerCapturesTheClearedFramesWithTheBar)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;

    const ProgramRun every = RunProgram(DemoPlayerCommand(bundle, "--frames 3 --capture '" + bundle.Join("all") + "'"));
    ASSERT_EQ(every.status, 0) << every.output;
    ASSERT_EQ(FolderEntries(bundle.Join("all")),
              (std::vector<std::string>{"frame-000001.png", "frame-000002.png", "frame-000003.png"}));
    for (const std::string& name : FolderEntries(bundle.Join("all")))
    {
        unsigned width = 0;
        unsigned height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join("all/" + name), width, height);
        EXPECT_EQ(width, 480u) << name;
        EXPECT_EQ(height, 320u) << name;
        ASSERT_FALSE(pixels.empty()) << name;
        EXPECT_EQ(CountOtherCornerPixels(pixels, width, height), 0u) << name;
        EXPECT_GT(CountBarPixels(pixels, width, 0, width), 1000u) << name << ": the skinned bar";
    }

    const ProgramRun second = RunProgram(
        DemoPlayerCommand(bundle, "--frames 3 --capture '" + bundle.Join("odd/nested") + "' --capture-every 2"));
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(FolderEntries(bundle.Join("odd/nested")), (std::vector<std::string>{"frame-000001.png", "frame-000003.png"}));

    // A folder that cannot be made ends the player before the engine starts.
    std::ofstream(bundle.Join("blocker")) << "x";
    const ProgramRun refused =
        RunProgram(DemoPlayerCommand(bundle, "--frames 3 --capture '" + bundle.Join("blocker/frames") + "'"));
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_EQ(refused.output.find("Initialize engine version"), std::string::npos) << refused.output;
}

TEST(DemoCamera, TheDemoLevelCarriesAnEmptyScene)
{
    TestTempFolder bundle;
    std::string output;
    std::vector<uint8_t> bytes = BuildDemoMainData(bundle, output);
    ASSERT_FALSE(bytes.empty()) << output;
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        SerializedFile file;
        uint8_t* blocks[] = {bytes.data()};
        ASSERT_TRUE(file.InitializeReadFromMemory("mainData", blocks, bytes.size(), 0, 0));
        const int sceneID = FindLevelObject(file, Tovak::Scene::GetClassIDStatic());
        ASSERT_NE(sceneID, 0);
        Object* object = nullptr;
        file.ReadObject(sceneID, 0, kCreateObjectDefault, false, &object, nullptr);
        ASSERT_NE(object, nullptr);
        auto* scene = static_cast<Tovak::Scene*>(object);
        EXPECT_EQ(scene->GetQueryMode(), 1u);
        EXPECT_EQ(scene->GetNodeCount(), 0);
    });
}

namespace
{
// The lines of the output that start with the prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size())
    {
        const size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}
} // namespace

TEST(DemoCamera, ThePlayerRunsOnTheES1Device)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder es2Bundle;
    ASSERT_EQ(BuildDemoBundle(es2Bundle).status, 0);
    const ProgramRun es2 = RunProgram(DemoPlayerCommand(es2Bundle, "--frames 3"));
    ASSERT_EQ(es2.status, 0) << es2.output;

    TestTempFolder bundle;
    ASSERT_EQ(BuildDemoBundle(bundle).status, 0);
    const ProgramRun es1 = RunProgram(DemoPlayerCommand(bundle, "--gles 1 --frames 3 --capture '" + bundle.Join("es1") + "'"));
    ASSERT_EQ(es1.status, 0) << es1.output;
    EXPECT_NE(es1.output.find("Renderer: llvmpipe (LLVM 15.0.6, 256 bits)\n"), std::string::npos) << es1.output;
    EXPECT_NE(es1.output.find("Version:  OpenGL ES-CM 1.1 Mesa 22.3.6\n"), std::string::npos) << es1.output;
    EXPECT_NE(es1.output.find("Creating OpenGLES1.x graphics device\n"), std::string::npos) << es1.output;
    EXPECT_EQ(es1.output.find("Creating OpenGLES2.0 graphics device"), std::string::npos);
    const std::vector<std::string> extensions = LinesStartingWith(es1.output, "GL_");
    ASSERT_EQ(extensions.size(), 1u);
    EXPECT_NE(extensions[0].find("GL_OES_framebuffer_object"), std::string::npos);
    EXPECT_EQ(extensions[0].find("GL_OES_vertex_array_object"), std::string::npos);
    EXPECT_EQ(extensions[0].find("GL_EXT_texture_compression_dxt1"), std::string::npos);
    EXPECT_EQ(LinesStartingWith(es1.output, "DemoMover"), LinesStartingWith(es2.output, "DemoMover"));
    ASSERT_FALSE(LinesStartingWith(es1.output, "DemoMover").empty());
    for (const std::string& name : FolderEntries(bundle.Join("es1")))
    {
        unsigned width = 0;
        unsigned height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join("es1/" + name), width, height);
        ASSERT_EQ(pixels.size(), 480u * 320u * 4u) << name;
        for (const size_t corner : {size_t{0}, size_t{479}, size_t{319 * 480}, size_t{319 * 480 + 479}})
        {
            const std::vector<std::uint8_t> rgba(pixels.begin() + corner * 4, pixels.begin() + corner * 4 + 4);
            EXPECT_EQ(rgba, (std::vector<std::uint8_t>{51, 102, 204, 255})) << name << " corner " << corner;
        }
    }
    EXPECT_EQ(FolderEntries(bundle.Join("es1")).size(), 3u);

    // A profile whose device has ES 1.1 only chooses the same device; a bad --gles ends the player
    // before the engine starts.
    std::ofstream(bundle.Join("es1.profile")) << "max-api 1\n";
    const ProgramRun profiled =
        RunProgram("TOVAK_GL_PROFILE='" + bundle.Join("es1.profile") + "' " + DemoPlayerCommand(bundle, "--frames 1"));
    ASSERT_EQ(profiled.status, 0) << profiled.output;
    EXPECT_NE(profiled.output.find("Creating OpenGLES1.x graphics device\n"), std::string::npos);
    const ProgramRun refused = RunProgram(DemoPlayerCommand(bundle, "--gles 5 --frames 1"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.output.find("Initialize engine version"), std::string::npos) << refused.output;
}

namespace
{
// Where the demo camera (at kCameraPosition, pitched down, field of view 60) shows a world point
// on a 480 x 320 frame: column and row from the top.
void ProjectForDemoCamera(const Vector3f& point, unsigned& column, unsigned& row)
{
    const float pitch = DemoLevel::kCameraPitchDegrees * kPI / 180.0f;
    const Vector3f d = point - DemoLevel::kCameraPosition;
    const float depth = -d.y * std::sin(pitch) + d.z * std::cos(pitch);
    const float up = d.y * std::cos(pitch) + d.z * std::sin(pitch);
    const float tanHalf = std::tan(30.0f * kPI / 180.0f);
    const float ndcY = up / (depth * tanHalf);
    const float ndcX = d.x / (depth * tanHalf * 1.5f);
    column = static_cast<unsigned>((ndcX + 1.0f) * 0.5f * 480.0f);
    row = static_cast<unsigned>(320.0f - (ndcY + 1.0f) * 0.5f * 320.0f);
}
} // namespace

TEST(DemoCamera, ThePlayerDrawsTheLitSpinnerRowAndPillar)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 21 --capture '" + bundle.Join("frames") + "' --capture-every 10"));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(FolderEntries(bundle.Join("frames")),
              (std::vector<std::string>{"frame-000001.png", "frame-000011.png", "frame-000021.png"}));
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> first = ReadPNGPixels(bundle.Join("frames/frame-000001.png"), width, height);
    const std::vector<std::uint8_t> last = ReadPNGPixels(bundle.Join("frames/frame-000021.png"), width, height);
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    ASSERT_EQ(first.size(), last.size());
    EXPECT_EQ(CountOtherCornerPixels(last, width, height), 0u);

    // The centre of the spinner's top face is lit.
    unsigned column = 0, row = 0;
    ProjectForDemoCamera(Vector3f(0.0f, DemoLevel::kSpinnerSize * 0.5f, 0.0f), column, row);
    ASSERT_LT(column, width);
    ASSERT_LT(row, height);
    EXPECT_GT(last[(static_cast<size_t>(row) * width + column) * 4], 150) << column << " " << row;

    // The spinner turned between the first and the last frame.
    ProjectForDemoCamera(Vector3f(0.0f, 0.0f, 0.0f), column, row);
    size_t changed = 0;
    for (unsigned y = row - 40; y < row + 40; ++y)
        for (unsigned x = column - 40; x < column + 40; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            changed += first[at] != last[at] || first[at + 1] != last[at + 1] || first[at + 2] != last[at + 2];
        }
    EXPECT_GT(changed, 0u);

    // The row and the pillar are drawn: not the clear colour where they stand.
    for (const Vector3f& point : {Vector3f(-1.5f, DemoLevel::kRowHeight, 0.0f), Vector3f(1.5f, DemoLevel::kRowHeight, 0.0f),
                                  DemoLevel::kPillarPosition})
    {
        ProjectForDemoCamera(point, column, row);
        const std::uint8_t* p = &last[(static_cast<size_t>(row) * width + column) * 4];
        EXPECT_FALSE(p[0] == 51 && p[1] == 102 && p[2] == 204) << point.x << " " << point.y;
    }
}

TEST(DemoCamera, TheSkinnedBarBendsFromCaptureToCapture)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 61 --capture '" + bundle.Join("bend") + "' --capture-every 30"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::vector<std::uint8_t>> frames;
    unsigned width = 0;
    for (const char* name : {"frame-000001.png", "frame-000031.png", "frame-000061.png"})
    {
        unsigned height = 0;
        frames.push_back(ReadPNGPixels(bundle.Join(std::string("bend/") + name), width, height));
        ASSERT_FALSE(frames.back().empty()) << name;
        EXPECT_GT(CountBarPixels(frames.back(), width, 0, width), 1000u) << name;
    }
    // The straight bar's leftmost column in the first frame, less a margin.
    unsigned edge = width;
    for (unsigned column = 0; column < width && edge == width; ++column)
        if (CountBarPixels(frames[0], width, column, column + 1) > 0)
            edge = column;
    ASSERT_GT(edge, 10u);
    ASSERT_LT(edge, width);
    edge -= 10;
    std::vector<size_t> left;
    for (const std::vector<std::uint8_t>& frame : frames)
        left.push_back(CountBarPixels(frame, width, 0, edge));
    // Standing at first; then the upper half turns about z toward the left, and keeps turning
    // (how far depends on the frame times, so only the change is checked).
    EXPECT_EQ(left[0], 0u);
    EXPECT_GT(left[1], 0u);
    EXPECT_NE(frames[1], frames[2]);
}
