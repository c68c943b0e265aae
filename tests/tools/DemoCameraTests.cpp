/*
 * Builds the demo bundle in a temporary folder, then checks it in one or both of two ways: by
 * reading the built data files back as engine objects, or by running the player on the bundle and
 * inspecting its log and captured PNG frames. Captures are numbered from 1, so a step of N gives
 * frames 1, 1 + N, 1 + 2N and so on. Pixel checks mostly start from a world position in DemoLevel,
 * turn it into a column and row with ProjectForDemoCamera, and count or compare colours around it.
 * Each test has a bundle of its own, and within a test the build must come before the run and the
 * run before its captures are read.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Platform/Occlusion/OcclusionKit.h"
#include "Platform/UIKit/UserDefaults.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/StringUtility.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    // A missing file is not reported here: the stream yields no bytes, the PNG header then cannot
    // be parsed, and the caller gets the empty vector. Binary mode keeps the bytes as they are on
    // disk.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // libpng's simplified API needs the struct zeroed and its version set before the first call.
    // The header read then fills in width, height and the file's own format.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    // The format has to be set between the two read calls: PNG_IMAGE_SIZE computes the buffer from
    // it, and the final read converts to it. A 480 x 320 frame takes 480 * 320 * 4 = 614400 bytes
    // whatever channels the file has, with alpha 255 where the file stores none.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // No background colour and no colour map are passed, and a row stride of 0 means rows packed
    // without gaps, top row first. That layout is what lets callers index a pixel as (y * width +
    // x) * 4.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    // The size is written on success alone, so a caller that starts with zeros still has zeros
    // after a failed read and its size check reports the problem.
    width = image.width;
    height = image.height;
    return pixels;
}

// Pixels of the skinned bar's unlit orange; no lit surface of the level has a blue of 0.
size_t CountBarPixels(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned fromColumn, unsigned toColumn)
{
    size_t count = 0;
    // Steps one RGBA pixel at a time. An empty image never enters the loop, so the modulo below is
    // not reached with a width of 0.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        // Byte offset to column: with a width of 480, offset 1928 is pixel 482, which is column 2
        // of the second row.
        const unsigned column = static_cast<unsigned>((i / 4) % width);
        // The column range is half open, so (c, c + 1) tests a single column and (0, width) the
        // whole frame. Red and blue must match exactly, while green may be 8 away from 128. The
        // comparison adds 1 or 0 to the count.
        count += column >= fromColumn && column < toColumn && pixels[i] == 255 && pixels[i + 1] >= 120 &&
                 pixels[i + 1] <= 136 && pixels[i + 2] == 0;
    }
    return count;
}

// The pixels 2 in from each corner of the frame that do not hold the demo's clear colour.
size_t CountOtherCornerPixels(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned height)
{
    size_t other = 0;
    // On a 480 x 320 frame the four probes are (2, 2), (477, 2), (2, 317) and (477, 317). Both
    // dimensions must be at least 3, because the subtraction is unsigned and would wrap below
    // that.
    for (unsigned y : {2u, height - 3u})
        for (unsigned x : {2u, width - 3u})
        {
            const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // The clear colour (0.2, 0.4, 0.8, 1) times 255 gives the bytes 51, 102, 204, 255. The
            // match is exact and includes alpha, so anything drawn or blended over a probe counts
            // as other.
            other += !(p[0] == 51 && p[1] == 102 && p[2] == 204 && p[3] == 255);
        }
    return other;
}

// The main data file of a freshly built demo bundle; empty when the build fails.
std::vector<uint8_t> BuildDemoMainData(TestTempFolder& bundle, std::string& output)
{
    // The bundle folder must not have been built before: creating the Data/Managed link throws
    // when it already exists. After success the folder is a complete bundle, so a test can go on
    // to run the player on it without building again.
    const ProgramRun built = BuildDemoBundle(bundle);
    // Handed out before the status is looked at, so that a failed build still leaves the builder's
    // text for the caller's assertion message.
    output = built.output;
    if (built.status != 0)
        return {};
    std::ifstream stream(bundle.Join("Data/mainData"), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// The first object of that class among the level's objects, or 0.
int FindLevelObject(SerializedFile& file, int classID)
{
    // Level objects are searched in local IDs 101 to 1100, lowest first. IDs may have gaps, so
    // availability is asked before the class. When several objects share the class, the one with
    // the lowest ID is returned.
    for (int localID = 101; localID < 1101; ++localID)
        if (file.IsAvailable(localID) && file.GetClassID(localID) == classID)
            return localID;
    return 0;
}

// The first object of that class among the level's objects, read; null when there is none.
Object* ReadLevelObject(SerializedFile& file, int classID)
{
    const int localID = FindLevelObject(file, classID);
    if (localID == 0)
        return nullptr;
    // Starts as null so that a read which produces no object looks the same to the caller as a
    // class that is absent. The objects are created in the running process, and the callers do
    // this inside the forked child after initialising the engine there.
    Object* object = nullptr;
    file.ReadObject(localID, 0, kCreateObjectDefault, false, &object, nullptr);
    return object;
}

} // namespace

TEST(DemoCamera, TheDemoLevelHoldsTheMainCamera)
{
    // The temporary folder has to outlive the block below only for the builder's sake: the level
    // is already in memory as bytes by then, and the child reads it from there.
    TestTempFolder bundle;
    std::string output;
    std::vector<uint8_t> bytes = BuildDemoMainData(bundle, output);
    ASSERT_FALSE(bytes.empty()) << output;
    // Finding the camera gives the other two objects by position: its game object is two IDs lower
    // and its transform one lower. Their classes are asserted before the static casts, which would
    // not notice a wrong type. For the pitch check, sin 18 degrees is about 0.309, so the forward
    // vector's y is expected near -0.309 and its x near 0. The file is passed as one memory block
    // of its full length.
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
    // Checked first so that an unbuilt player fails here with a clear cause instead of as a failed
    // run further down.
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;

    // Without --capture-every each presented frame is written, so three frames must give exactly
    // three files, numbered from 1 with six digits.
    const ProgramRun every = RunProgram(DemoPlayerCommand(bundle, "--frames 3 --capture '" + bundle.Join("all") + "'"));
    ASSERT_EQ(every.status, 0) << every.output;
    ASSERT_EQ(FolderEntries(bundle.Join("all")),
              (std::vector<std::string>{"frame-000001.png", "frame-000002.png", "frame-000003.png"}));
    for (const std::string& name : FolderEntries(bundle.Join("all")))
    {
        // Fresh zeros for each file, so an unreadable capture cannot pass the size checks with the
        // dimensions of the one before it.
        unsigned width = 0;
        unsigned height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join("all/" + name), width, height);
        EXPECT_EQ(width, 480u) << name;
        EXPECT_EQ(height, 320u) << name;
        ASSERT_FALSE(pixels.empty()) << name;
        // The corners prove the clear colour, and the bar count proves that something was drawn
        // over it; either check alone could pass on a frame that is wrong.
        EXPECT_EQ(CountOtherCornerPixels(pixels, width, height), 0u) << name;
        EXPECT_GT(CountBarPixels(pixels, width, 0, width), 1000u) << name << ": the skinned bar";
    }

    // Two things are covered at once: a step of 2 over three frames keeps frames 1 and 3, and the
    // player makes both levels of a capture folder that does not exist yet.
    const ProgramRun second = RunProgram(
        DemoPlayerCommand(bundle, "--frames 3 --capture '" + bundle.Join("odd/nested") + "' --capture-every 2"));
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(FolderEntries(bundle.Join("odd/nested")), (std::vector<std::string>{"frame-000001.png", "frame-000003.png"}));

    // A folder that cannot be made ends the player before the engine starts.
    std::ofstream(bundle.Join("blocker")) << "x";
    // The parent of the requested folder is an ordinary file, so no folder can be created under
    // it. The missing engine start line in the output is what shows that the check comes before
    // the engine is initialised.
    const ProgramRun refused =
        RunProgram(DemoPlayerCommand(bundle, "--frames 3 --capture '" + bundle.Join("blocker/frames") + "'"));
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_EQ(refused.output.find("Initialize engine version"), std::string::npos) << refused.output;
}

TEST(DemoCamera, TheDemoLevelCarriesItsSceneWithOcclusionData)
{
    // Same reading path as the camera test: build, load the level's bytes, then look the objects
    // up in the forked child.
    TestTempFolder bundle;
    std::string output;
    std::vector<uint8_t> bytes = BuildDemoMainData(bundle, output);
    ASSERT_FALSE(bytes.empty()) << output;
    // The occlusion indices share one numbering, static objects first: the cube has user index 0
    // and the gate has 1, the count of static objects before it. With TOVAK_NULL_OCCLUSION_KIT
    // defined those checks drop out, while the query mode, LOD group and portal checks still run.
    // The portal is expected closed as stored, since the player's run depends on a script opening
    // it later.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        SerializedFile file;
        uint8_t* blocks[] = {bytes.data()};
        ASSERT_TRUE(file.InitializeReadFromMemory("mainData", blocks, bytes.size(), 0, 0));
        Object* object = ReadLevelObject(file, Tovak::Scene::GetClassIDStatic());
        ASSERT_NE(object, nullptr);
        auto* scene = static_cast<Tovak::Scene*>(object);
        EXPECT_EQ(scene->GetQueryMode(), 1u);
        EXPECT_EQ(scene->GetNodeCount(), 0);
#if !defined(TOVAK_NULL_OCCLUSION_KIT)
        // One cell, the hidden cube as the one static object and one gate after it.
        const OcclusionData* data = scene->GetOcclusionData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetStaticObjectCount(), 1);
        EXPECT_EQ(data->GetStaticObjectUserIndex(0), 0);
        EXPECT_EQ(data->GetGateCount(), 1);
        EXPECT_EQ(data->GetGateUserIndex(0), 1);
#endif
        // The LOD group's two levels are stored with their heights and one renderer each.
        const int groupID = FindLevelObject(file, LODGroup::GetClassIDStatic());
        ASSERT_NE(groupID, 0);
        Object* groupObject = nullptr;
        file.ReadObject(groupID, 0, kCreateObjectDefault, false, &groupObject, nullptr);
        ASSERT_NE(groupObject, nullptr);
        auto* group = static_cast<LODGroup*>(groupObject);
        ASSERT_EQ(group->GetLODCount(), 2);
        EXPECT_FLOAT_EQ(group->GetLODs()[0].screenRelativeHeight, DemoLevel::kLOD0Height);
        EXPECT_FLOAT_EQ(group->GetLODs()[1].screenRelativeHeight, DemoLevel::kLOD1Height);
        EXPECT_EQ(group->GetLODs()[0].renderers.size(), 1u);
        EXPECT_EQ(group->GetLODs()[1].renderers.size(), 1u);
        EXPECT_FLOAT_EQ(group->GetSize(), DemoLevel::kLODCubeSize);
        const int portalID = FindLevelObject(file, OcclusionPortal::GetClassIDStatic());
        ASSERT_NE(portalID, 0);
        Object* portal = nullptr;
        file.ReadObject(portalID, 0, kCreateObjectDefault, false, &portal, nullptr);
        ASSERT_NE(portal, nullptr);
        EXPECT_FALSE(static_cast<OcclusionPortal*>(portal)->GetOpen());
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
        // A last line without a newline is kept, because the npos from find is cut down to the
        // output's length.
        const size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        // Searching backwards from position 0 can match at position 0 alone, which makes this a
        // plain prefix test that does not scan the rest of the line.
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        // Moves past the newline. For "GL_A\nx\n" and the prefix "GL_", the first line ends at 4
        // and is kept, the next starts at 5 and ends at 6, and 7 equals the length, so no empty
        // line is added at the end.
        at = end + 1;
    }
    return lines;
}
} // namespace

TEST(DemoCamera, ThePlayerRunsOnTheES1Device)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    // Two bundles rather than one, because the preferences file and sandbox live inside the
    // bundle. Each run then starts without anything stored by the other, and the DemoMover lines
    // of the two can be compared whole.
    TestTempFolder es2Bundle;
    ASSERT_EQ(BuildDemoBundle(es2Bundle).status, 0);
    const ProgramRun es2 = RunProgram(DemoPlayerCommand(es2Bundle, "--frames 3"));
    ASSERT_EQ(es2.status, 0) << es2.output;

    TestTempFolder bundle;
    ASSERT_EQ(BuildDemoBundle(bundle).status, 0);
    const ProgramRun es1 = RunProgram(DemoPlayerCommand(bundle, "--gles 1 --frames 3 --capture '" + bundle.Join("es1") + "'"));
    ASSERT_EQ(es1.status, 0) << es1.output;
    // The renderer and version lines are matched in full, so these two checks hold for one
    // particular GL driver and must be updated together with it. The device lines below come out
    // the same on another driver.
    EXPECT_NE(es1.output.find("Renderer: llvmpipe (LLVM 15.0.6, 256 bits)\n"), std::string::npos) << es1.output;
    EXPECT_NE(es1.output.find("Version:  OpenGL ES-CM 1.1 Mesa 22.3.6\n"), std::string::npos) << es1.output;
    EXPECT_NE(es1.output.find("Creating OpenGLES1.x graphics device\n"), std::string::npos) << es1.output;
    EXPECT_EQ(es1.output.find("Creating OpenGLES2.0 graphics device"), std::string::npos);
    // The extensions are expected as a single line that begins with the first name. The size is
    // asserted before the line is used, and the list must be the ES 1.x one: the framebuffer
    // extension is in it, the vertex array and DXT1 extensions are not.
    const std::vector<std::string> extensions = LinesStartingWith(es1.output, "GL_");
    ASSERT_EQ(extensions.size(), 1u);
    EXPECT_NE(extensions[0].find("GL_OES_framebuffer_object"), std::string::npos);
    EXPECT_EQ(extensions[0].find("GL_OES_vertex_array_object"), std::string::npos);
    EXPECT_EQ(extensions[0].find("GL_EXT_texture_compression_dxt1"), std::string::npos);
    // Scripts must log the same on both devices. The equality would also hold for two empty lists,
    // so the next check demands at least one line.
    EXPECT_EQ(LinesStartingWith(es1.output, "DemoMover"), LinesStartingWith(es2.output, "DemoMover"));
    ASSERT_FALSE(LinesStartingWith(es1.output, "DemoMover").empty());
    for (const std::string& name : FolderEntries(bundle.Join("es1")))
    {
        unsigned width = 0;
        unsigned height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join("es1/" + name), width, height);
        ASSERT_EQ(pixels.size(), 480u * 320u * 4u) << name;
        // These are pixel numbers, not byte offsets: 319 * 480 = 153120 is the first pixel of the
        // bottom row and 479 further is the last of the frame. Multiplying by 4 below gives the
        // byte. The size assertion above keeps all four in range.
        for (const size_t corner : {size_t{0}, size_t{479}, size_t{319 * 480}, size_t{319 * 480 + 479}})
        {
            const std::vector<std::uint8_t> rgba(pixels.begin() + corner * 4, pixels.begin() + corner * 4 + 4);
            EXPECT_EQ(rgba, (std::vector<std::uint8_t>{51, 102, 204, 255})) << name << " corner " << corner;
        }
    }
    // The loop over the captures would pass without a single file, so the number of files is
    // checked as well.
    EXPECT_EQ(FolderEntries(bundle.Join("es1")).size(), 3u);

    // A profile whose device has ES 1.1 only chooses the same device; a bad --gles ends the player
    // before the engine starts.
    std::ofstream(bundle.Join("es1.profile")) << "max-api 1\n";
    // The variable can simply be put in front, because the player command itself begins with
    // variable assignments and the shell takes the whole run of them. No --gles is given here, so
    // the device is chosen from the profile.
    const ProgramRun profiled =
        RunProgram("TOVAK_GL_PROFILE='" + bundle.Join("es1.profile") + "' " + DemoPlayerCommand(bundle, "--frames 1"));
    ASSERT_EQ(profiled.status, 0) << profiled.output;
    EXPECT_NE(profiled.output.find("Creating OpenGLES1.x graphics device\n"), std::string::npos);
    // Exit status 2 is the same one the player gives for a capture folder it cannot make.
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
    // Turns the point into camera space by undoing the pitch: depth is the distance along the view
    // direction (0, -sin, cos) and up is the distance along (0, cos, sin). The camera has no yaw
    // or roll, so x passes through unchanged.
    const float pitch = DemoLevel::kCameraPitchDegrees * kPI / 180.0f;
    const Vector3f d = point - DemoLevel::kCameraPosition;
    const float depth = -d.y * std::sin(pitch) + d.z * std::cos(pitch);
    const float up = d.y * std::cos(pitch) + d.z * std::sin(pitch);
    // The field of view of 60 degrees is vertical, so its half angle is 30. The horizontal extent
    // is wider by the aspect ratio, 480 / 320 = 1.5.
    const float tanHalf = std::tan(30.0f * kPI / 180.0f);
    const float ndcY = up / (depth * tanHalf);
    const float ndcX = d.x / (depth * tanHalf * 1.5f);
    // With the camera at (0, 2, -6) and a pitch of 18 degrees, the world origin has depth 6.324
    // and up -0.048. That gives ndcY -0.013, so it lands on column 240 and row 162, just below the
    // middle. The point must be in front of the camera and inside the frame's left and top edges:
    // a negative value has no defined conversion to unsigned. Changing the frame size means
    // changing the numbers here too.
    column = static_cast<unsigned>((ndcX + 1.0f) * 0.5f * 480.0f);
    row = static_cast<unsigned>(320.0f - (ndcY + 1.0f) * 0.5f * 320.0f);
}

// A 480 x 320 demo frame: the clear colour near each corner and the centre of the spinner's top
// face lit.
void ExpectClearCornersAndLitSpinner(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned height)
{
    // A failed assertion in this helper returns from the helper alone; the calling test goes on
    // with its next statement.
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    EXPECT_EQ(CountOtherCornerPixels(pixels, width, height), 0u);
    // The spinner is centred on the origin, so half its size above the origin is the middle of its
    // top face. That point lies on the axis it turns about and stays in place while the rest
    // moves.
    unsigned column = 0, row = 0;
    ProjectForDemoCamera(Vector3f(0.0f, DemoLevel::kSpinnerSize * 0.5f, 0.0f), column, row);
    ASSERT_LT(column, width);
    ASSERT_LT(row, height);
    // Red is the channel to test, since the clear colour has just 51 there and a lit face must
    // exceed 150.
    EXPECT_GT(pixels[(static_cast<size_t>(row) * width + column) * 4], 150) << column << " " << row;
}

// The monitor's square on a frame: its background magenta, the clear colour and the rest.
struct MonitorPixels
{
    size_t magenta = 0, clear = 0, other = 0;
};
MonitorPixels CountMonitorPixels(const std::vector<std::uint8_t>& pixels, unsigned width)
{
    // The square is placed from the monitor's centre, so it follows the level when the monitor is
    // moved, as long as the screen still covers 30 pixels each way.
    unsigned column = 0, row = 0;
    ProjectForDemoCamera(DemoLevel::kMonitorPosition, column, row);
    MonitorPixels counts;
    // Covers 30 x 30 = 900 pixels, and each goes into exactly one of the three counts, so they add
    // up to 900. The callers' limits of 100 and 50 are to be read against that total.
    for (unsigned y = row - 15; y < row + 15; ++y)
        for (unsigned x = column - 15; x < column + 15; ++x)
        {
            const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // Magenta and the clear colour are matched exactly and without alpha. Any pixel of the
            // main sky inside the square means the monitor is missing or out of place, which is
            // why callers want a clear count of 0.
            if (p[0] == 255 && p[1] == 0 && p[2] == 255)
                ++counts.magenta;
            else if (p[0] == 51 && p[1] == 102 && p[2] == 204)
                ++counts.clear;
            else
                ++counts.other;
        }
    return counts;
}
} // namespace

TEST(DemoCamera, ThePlayerDrawsTheLitSpinnerRowAndPillar)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // A step of 10 over 21 frames gives captures 1, 11 and 21. On the fixed step the first and
    // last are 20 / 30 of a second apart, enough for the spinner to have turned visibly.
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 21 --capture '" + bundle.Join("frames") + "' --capture-every 10"));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(FolderEntries(bundle.Join("frames")),
              (std::vector<std::string>{"frame-000001.png", "frame-000011.png", "frame-000021.png"}));
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> first = ReadPNGPixels(bundle.Join("frames/frame-000001.png"), width, height);
    const std::vector<std::uint8_t> last = ReadPNGPixels(bundle.Join("frames/frame-000021.png"), width, height);
    // Equal sizes allow one offset to be used in both images when they are compared below.
    ASSERT_EQ(first.size(), last.size());
    ExpectClearCornersAndLitSpinner(last, width, height);
    unsigned column = 0, row = 0;

    // The spinner turned between the first and the last frame.
    ProjectForDemoCamera(Vector3f(0.0f, 0.0f, 0.0f), column, row);
    size_t changed = 0;
    // An 80 x 80 window around the spinner's centre. Other moving things elsewhere in the frame
    // cannot make this pass, and alpha is left out of the comparison.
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
        // Being different from the sky is all that is asked, as lighting decides the exact shade.
        // The last frame is used, after 20 steps of simulation.
        const std::uint8_t* p = &last[(static_cast<size_t>(row) * width + column) * 4];
        EXPECT_FALSE(p[0] == 51 && p[1] == 102 && p[2] == 204) << point.x << " " << point.y;
    }
}

// The whole demo on the ES 1.x device: the lit spinner, the clear corners, the static objects'
// faces as on ES 2.0 within the fixed-function tolerance, and the monitor's mirror image.
TEST(DemoCamera, TheES1DeviceDrawsTheWholeDemo)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun es1 = RunProgram(
        DemoPlayerCommand(bundle, "--gles 1 --frames 21 --capture '" + bundle.Join("es1") + "' --capture-every 10"));
    ASSERT_EQ(es1.status, 0) << es1.output;
    EXPECT_NE(es1.output.find("Creating OpenGLES1.x graphics device\n"), std::string::npos);
    // No device feature is reported missing (the notification demo's line is about the host).
    std::string es1Output = es1.output;
    // This line holds the very words searched for next, so it has to be taken out first. The
    // erasing is done on a copy, which leaves the full log for the failure messages.
    const std::string notifications =
        "DemoNotifications: remote registration failed: Remote notifications are not available on this host.";
    if (const size_t line = es1Output.find(notifications); line != std::string::npos)
        es1Output.erase(line, notifications.size());
    EXPECT_EQ(es1Output.find("not available"), std::string::npos) << es1.output;
    // The reference image comes from the same bundle and frame number on ES 2.0. Both runs use the
    // fixed step, so the objects stand in the same places and any colour difference comes from the
    // device.
    const ProgramRun es2 = RunProgram(
        DemoPlayerCommand(bundle, "--gles 2 --frames 21 --capture '" + bundle.Join("es2") + "' --capture-every 10"));
    ASSERT_EQ(es2.status, 0) << es2.output;
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> last = ReadPNGPixels(bundle.Join("es1/frame-000021.png"), width, height);
    const std::vector<std::uint8_t> reference = ReadPNGPixels(bundle.Join("es2/frame-000021.png"), width, height);
    ASSERT_EQ(last.size(), reference.size());
    ExpectClearCornersAndLitSpinner(last, width, height);
    unsigned column = 0, row = 0;

    // The camera looks toward positive z, so the face it sees is half the depth nearer, at a
    // smaller z than the object's centre.
    std::vector<Vector3f> faces = {DemoLevel::kPillarPosition -
                                   Vector3f(0.0f, 0.0f, DemoLevel::kPillarScale.z * 0.5f)};
    // The cubes stand one unit apart and are centred on x = 0. With four of them the formula gives
    // -1.5, -0.5, 0.5 and 1.5.
    for (int k = 0; k < DemoLevel::kRowCubeCount; ++k)
        faces.emplace_back(static_cast<float>(k) - 0.5f * static_cast<float>(DemoLevel::kRowCubeCount - 1),
                           DemoLevel::kRowHeight, -DemoLevel::kRowCubeSize * 0.5f);
    for (const Vector3f& face : faces)
    {
        ProjectForDemoCamera(face, column, row);
        const size_t at = (static_cast<size_t>(row) * width + column) * 4;
        EXPECT_FALSE(last[at] == 51 && last[at + 1] == 102 && last[at + 2] == 204) << face.x << " " << face.y;
        // Each channel may differ by 4 out of 255. The check before it is still needed, since two
        // devices that both failed to draw the cube would agree perfectly on the sky.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(last[at + c], reference[at + c], 4) << face.x << " " << face.y << " channel " << c;
    }

    // The square must hold the mirror's background and something in front of it, with none of the
    // main camera's sky showing through.
    const MonitorPixels monitor = CountMonitorPixels(last, width);
    EXPECT_GT(monitor.magenta, 100u);
    EXPECT_GT(monitor.other, 50u) << "the spinner in the mirror's image";
    EXPECT_EQ(monitor.clear, 0u);
}

TEST(DemoCamera, TheSkinnedBarBendsFromCaptureToCapture)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // Captures 1, 31 and 61 are one second apart on the fixed step of 1/30 s, so the upper half
    // turns by 45 degrees from one to the next.
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 61 --capture '" + bundle.Join("bend") + "' --capture-every 30"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::vector<std::uint8_t>> frames;
    // Kept outside the loop because the column scan below needs the width; the height matters to
    // nothing after the read.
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
    // Guards the subtraction that follows. With an edge above 10 the range to its left keeps at
    // least one column and the unsigned value cannot wrap.
    ASSERT_GT(edge, 10u);
    ASSERT_LT(edge, width);
    edge -= 10;
    std::vector<size_t> left;
    for (const std::vector<std::uint8_t>& frame : frames)
        left.push_back(CountBarPixels(frame, width, 0, edge));
    // Standing at first; then the upper half turns about z toward the left, and keeps turning
    // (45 degrees a second on the player's fixed step, however long the frames take).
    EXPECT_EQ(left[0], 0u);
    // Comparing the last two frames as a whole shows that the motion has not stopped after the
    // first bend.
    EXPECT_GT(left[1], 0u);
    EXPECT_NE(frames[1], frames[2]);
}

TEST(DemoCamera, TheLODGroupShowsItsCoarseLevelAndThePortalHidesTheCubeUntilItOpens)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // Long enough to see the portal in both states: captures come at 1, 31, 61, 91, 121 and 151,
    // and the loop reads all but frame 61.
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 151 --capture '" + bundle.Join("lod") + "' --capture-every 30"));
    ASSERT_EQ(run.status, 0) << run.output;
    // The demo's portal script opens the doorway at its 120th frame, the 121st presented one.
    EXPECT_NE(run.output.find("DemoPortal: cube in frustum True"), std::string::npos) << run.output;
    for (const int frame : {1, 31, 91, 121, 151})
    {
        const std::string name = FormatString("frame-%06d.png", frame);
        // Presented frames count from 1 and the script's from 0 in effect, so its frame 120 is
        // capture 121. That capture already counts as open, while 91 is the last closed one
        // examined.
        const bool open = frame > 120;
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join(std::string("lod/") + name), width, height);
        ASSERT_EQ(pixels.size(), 480u * 320u * 4u) << name;
        // Pixels of one colour within 20 pixels of where the camera shows the point.
        const auto countNear = [&](const Vector3f& point, auto matches) {
            // The window is up to 40 x 40 pixels and is cut at the frame's edges. The test before
            // each subtraction matters because the values are unsigned: a row of 10 gives the
            // range 0 to 29 instead of a start near four billion.
            unsigned x0 = 0, y0 = 0;
            ProjectForDemoCamera(point, x0, y0);
            size_t count = 0;
            for (unsigned y = y0 > 20 ? y0 - 20 : 0; y < std::min(height, y0 + 20); ++y)
                for (unsigned x = x0 > 20 ? x0 - 20 : 0; x < std::min(width, x0 + 20); ++x)
                {
                    const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                    // The predicates take int, so the bytes are widened before they are compared
                    // and each match adds 1.
                    count += matches(p[0], p[1], p[2]);
                }
            return count;
        };
        // The group stands between its two levels' heights: the blue cube, never the red one.
        EXPECT_GT(countNear(DemoLevel::kLODGroupPosition, [](int r, int g, int b) { return r == 0 && g == 0 && b > 40; }),
                  300u)
            << name;
        EXPECT_EQ(countNear(DemoLevel::kLODGroupPosition, [](int r, int g, int b) { return r > 40 && g == 0 && b == 0; }),
                  0u)
            << name;
        // The count above accepts blue anywhere in the window; this one asks for it at the exact
        // spot where the group's centre is projected.
        unsigned column = 0, row = 0;
        ProjectForDemoCamera(DemoLevel::kLODGroupPosition, column, row);
        const std::uint8_t* centre = &pixels[(static_cast<size_t>(row) * width + column) * 4];
        EXPECT_TRUE(centre[0] == 0 && centre[1] == 0 && centre[2] > 40) << column << " " << row;
        // While closed, the gate is all that hides the cube behind the doorway: the clear colour
        // where it would be, with the wall drawn around it. Once open, the green cube shows.
        ProjectForDemoCamera(DemoLevel::kHiddenCubePosition, column, row);
        // The pixel at the cube's projected centre is tested for the closed state. In the open
        // state the green count further down decides, which does not depend on one exact pixel.
        const std::uint8_t* doorway = &pixels[(static_cast<size_t>(row) * width + column) * 4];
        if (!open)
        {
            EXPECT_EQ(std::vector<std::uint8_t>(doorway, doorway + 4), (std::vector<std::uint8_t>{51, 102, 204, 255}))
                << name << " " << column << " " << row;
        }
        // A point 0.3 above the doorway's upper edge, on the wall itself. It is checked in both
        // states, so a sky pixel in the doorway cannot be mistaken for a hidden cube when in truth
        // the wall was not drawn at all.
        const Vector3f lintel = DemoLevel::kDoorwayCenter + Vector3f(0.0f, 0.5f * DemoLevel::kDoorwaySize.y + 0.3f, 0.0f);
        ProjectForDemoCamera(lintel, column, row);
        const std::uint8_t* wall = &pixels[(static_cast<size_t>(row) * width + column) * 4];
        EXPECT_FALSE(wall[0] == 51 && wall[1] == 102 && wall[2] == 204) << name;
        // Green means no red and no blue at all, which the sky's (51, 102, 204) does not satisfy.
        // The same count must be 0 while closed and above 100 once open, so the two branches check
        // each other.
        const size_t green =
            countNear(DemoLevel::kHiddenCubePosition, [](int r, int g, int b) { return r == 0 && g > 40 && b == 0; });
        if (open)
        {
            EXPECT_GT(green, 100u) << name << ": the green cube through the open doorway";
        }
        else
        {
            EXPECT_EQ(green, 0u) << name << ": nothing of the green cube";
        }
    }
}

namespace
{
// Where the camera shows the picture's pixel (x, y from the top) on atlas quad k.
void ProjectAtlasPixel(int quad, float x, float y, unsigned& column, unsigned& row)
{
    // Maps the middle of a picture pixel, hence the 0.5, onto the quad. Picture rows run downward
    // and the quad's local y upward, so y is subtracted from the upper edge while x is added to
    // the left one.
    const float size = DemoLevel::kAtlasQuadSize;
    const float n = static_cast<float>(DemoLevel::kAtlasPictureSize);
    const float localX = (x + 0.5f) / n * size - 0.5f * size;
    const float localY = 0.5f * size - (y + 0.5f) / n * size;
    // The quads lean back by the camera's pitch. Their up direction (0, cos, sin) is at right
    // angles to the view direction (0, -sin, cos), so the picture is seen face on and without
    // skew.
    const float pitch = DemoLevel::kCameraPitchDegrees * kPI / 180.0f;
    // Quads are centred as a group: with four pictures, quad 0 sits 1.5 spacings to the left of
    // the centre and quad 3 the same distance to the right.
    const float offset = (static_cast<float>(quad) - 0.5f * (DemoLevel::kAtlasPictureCount - 1)) * DemoLevel::kAtlasQuadSpacing;
    const Vector3f point = DemoLevel::kAtlasQuadsCenter +
                           Vector3f(offset + localX, localY * std::cos(pitch), localY * std::sin(pitch));
    ProjectForDemoCamera(point, column, row);
}
} // namespace

TEST(DemoCamera, TheAtlasQuadsShowTheirPicturesAndTheScriptsScreenshotIsItsFrame)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // The sandbox's Documents folder, as the device has it.
    std::filesystem::create_directories(bundle.Join("Sandbox/Documents"));
    // Every frame is captured because neighbouring frames 30 and 31 are both needed below, to tell
    // which one the screenshot belongs to.
    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 31 --capture '" + bundle.Join("atlas") + "'"));
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> frame = ReadPNGPixels(bundle.Join("atlas/frame-000030.png"), width, height);
    ASSERT_EQ(frame.size(), 480u * 320u * 4u);

    // Each quad shows its own picture through its rectangle: the checkerboard decoded from PNG,
    // the gradient decoded from JPEG, then the ring and the stripes.
    struct Sample
    {
        // The quad's number also selects the picture, and x and y count the picture's pixels from
        // its top left corner.
        int quad, x, y;
    };
    // Away from the pictures' edges: red, white; the gradient's two ends; white, blue; magenta, black.
    const Sample samples[] = {{0, 20, 20}, {0, 12, 20}, {1, 2, 16}, {1, 29, 16},
                              {2, 16, 16}, {2, 4, 16},  {3, 20, 21}, {3, 18, 19}};
    for (const Sample& s : samples)
    {
        std::uint8_t expected[3];
        // The expected colour comes from the level's own definition of the picture, so a changed
        // picture needs no new numbers here, just sample points that still avoid its edges.
        DemoLevel::AtlasPicturePixel(s.quad, s.x, s.y, expected);
        unsigned column = 0, row = 0;
        ProjectAtlasPixel(s.quad, static_cast<float>(s.x), static_cast<float>(s.y), column, row);
        ASSERT_LT(column, width);
        ASSERT_LT(row, height);
        const std::uint8_t* p = &frame[(static_cast<size_t>(row) * width + column) * 4];
        // The wide tolerance of 40 leaves room for JPEG's loss and for texture filtering, and
        // still separates colours as far apart as red and white.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], expected[c], 40) << "quad " << s.quad << " at " << s.x << ", " << s.y << " channel " << c;
    }

    // The script's screenshot at its frame 30 is the frame presented then.
    const std::string screenshot = bundle.Join("Sandbox/Documents/demo.png");
    // Asserted with the run's output attached, since a script that failed to write the file would
    // most likely have said why in the log.
    ASSERT_TRUE(std::filesystem::exists(screenshot)) << run.output;
    unsigned shotWidth = 0, shotHeight = 0;
    const std::vector<std::uint8_t> shot = ReadPNGPixels(screenshot, shotWidth, shotHeight);
    ASSERT_EQ(shotWidth, 480u);
    ASSERT_EQ(shotHeight, 320u);
    // The script counts its first frame after the level's first one, so its frame 30 is the
    // 31st presented; the screenshot keeps the frame buffer's alpha, the capture series does not.
    const auto sameColours = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        if (a.size() != b.size())
            return false;
        // Every fourth byte is alpha and is skipped. The sizes are compared first, so both images
        // can be indexed together.
        for (size_t i = 0; i < a.size(); ++i)
            if (i % 4 != 3 && a[i] != b[i])
                return false;
        return true;
    };
    EXPECT_TRUE(sameColours(shot, ReadPNGPixels(bundle.Join("atlas/frame-000031.png"), width, height)));
    // Without this the match above would prove little: had the two frames been alike, a screenshot
    // taken one frame early would pass as well.
    EXPECT_FALSE(sameColours(shot, frame));
}

namespace
{
// The bright glyph pixels of the built-in font's white text within the box around the point.
size_t CountTextPixels(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned column, unsigned row,
                       unsigned halfWidth, unsigned halfHeight)
{
    // The box includes both edges, so it is 2 * halfWidth + 1 columns by 2 * halfHeight + 1 rows.
    // It has to lie inside the frame, because the unsigned subtractions wrap when the point is
    // nearer to the top or left edge than half the box.
    size_t count = 0;
    for (unsigned y = row - halfHeight; y <= row + halfHeight; ++y)
        for (unsigned x = column - halfWidth; x <= column + halfWidth; ++x)
        {
            const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // All three channels must be above 200. The sky has a blue of 204 but fails on red and
            // green, so it is not taken for text.
            count += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return count;
}

// Whether every pixel on the box's border holds the clear colour.
bool ClearAround(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned column, unsigned row,
                 unsigned halfWidth, unsigned halfHeight)
{
    // Exact comparison with the sky, leaving alpha out.
    auto clear = [&](unsigned x, unsigned y) {
        const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return p[0] == 51 && p[1] == 102 && p[2] == 204;
    };
    // Top and bottom edges first, then left and right. The box is the one CountTextPixels uses, so
    // a clean border together with a good count inside means the text fits in the box and is not
    // cut by it.
    for (unsigned x = column - halfWidth; x <= column + halfWidth; ++x)
        if (!clear(x, row - halfHeight) || !clear(x, row + halfHeight))
            return false;
    for (unsigned y = row - halfHeight; y <= row + halfHeight; ++y)
        if (!clear(column - halfWidth, y) || !clear(column + halfWidth, y))
            return false;
    return true;
}

// The text area's pixels, row by row.
std::vector<std::uint8_t> Region(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned column,
                                 unsigned row, unsigned halfWidth, unsigned halfHeight)
{
    // The result includes alpha, and two regions are equal only when every byte is. For the label
    // box at (104, 16) with half sizes 96 and 8, it holds columns 8 to 200 and rows 8 to 24: 193 *
    // 17 * 4 = 13124 bytes.
    std::vector<std::uint8_t> region;
    for (unsigned y = row - halfHeight; y <= row + halfHeight; ++y)
    {
        // The offset is computed in a signed type because it is added to an iterator. Each row is
        // copied as one run of 2 * halfWidth + 1 pixels.
        const auto begin = pixels.begin() + (static_cast<std::ptrdiff_t>(y) * width + column - halfWidth) * 4;
        region.insert(region.end(), begin, begin + (2 * halfWidth + 1) * 4);
    }
    return region;
}
} // namespace

TEST(DemoCamera, TheTextShowsItsGlyphsAndThePillarTurnsRed)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // 130 frames at a step of 10 give thirteen captures, 1 to 121. The next would be 131, past the
    // end of the run.
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 130 --capture '" + bundle.Join("text") + "' --capture-every 10"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("DemoMover: pillar material Demo Pillar (Instance)\n"), std::string::npos) << run.output;
    // A complaint about the font would contain the word in one of these two spellings, so no
    // message about it may appear in the log.
    EXPECT_EQ(run.output.find("font"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Font"), std::string::npos) << run.output;

    std::vector<std::vector<std::uint8_t>> frames;
    unsigned width = 0;
    unsigned height = 0;
    for (int frame = 1; frame <= 121; frame += 10)
    {
        char name[32];
        std::snprintf(name, sizeof name, "text/frame-%06d.png", frame);
        frames.push_back(ReadPNGPixels(bundle.Join(name), width, height));
        ASSERT_EQ(frames.back().size(), 480u * 320u * 4u) << name;
    }
    // Capture number to index: frame 61 is entry 6. The argument must be 1, 11, 21 and so on up to
    // 121; a number in between, such as 65, would quietly give the capture before it.
    const auto frameAt = [&](int frame) -> const std::vector<std::uint8_t>& { return frames[(frame - 1) / 10]; };

    // The text, centred on its origin: glyph pixels inside its box, the clear colour around it.
    unsigned column = 0;
    unsigned row = 0;
    ProjectForDemoCamera(DemoLevel::kTextPosition, column, row);
    const unsigned halfWidth = 110;
    // Tight in height: the screen-space label sits just above the text, in the top-left corner.
    const unsigned halfHeight = 17;
    // These four guards keep the box inside the frame, as the helpers need for their unsigned
    // loops and direct indexing.
    ASSERT_GT(column, halfWidth);
    ASSERT_GT(row, halfHeight);
    ASSERT_LT(column + halfWidth, width);
    ASSERT_LT(row + halfHeight, height);
    // Two captures with the first text and two with reported ones, so that each kind of content is
    // known to fit the box before the regions are compared.
    for (int frame : {1, 51, 61, 121})
    {
        EXPECT_GT(CountTextPixels(frameAt(frame), width, column, row, halfWidth, halfHeight), 40u) << frame;
        EXPECT_TRUE(ClearAround(frameAt(frame), width, column, row, halfWidth, halfHeight)) << frame;
    }
    // "Tovak" stays until the first report; the report's text then stays until the next one, so
    // setting it again draws the same pixels.
    const auto text = [&](int frame) { return Region(frameAt(frame), width, column, row, halfWidth, halfHeight); };
    // The two unequal pairs bracket the reports: one falls between captures 51 and 61, the next
    // between 111 and 121. The equal pairs span 50 frames each, so any flicker or drift of the
    // glyphs would show. Since alpha is part of the region, it has to stay the same too.
    EXPECT_EQ(text(1), text(51));
    EXPECT_NE(text(51), text(61));
    EXPECT_EQ(text(61), text(111));
    EXPECT_NE(text(111), text(121));

    // The screen-space label in the top-left corner, 8 pixels in: its glyphs from the first frame,
    // the frame number from frame 60 on.
    const auto label = [&](int frame) { return Region(frameAt(frame), width, 104, 16, 96, 8); };
    // The glyph count comes first because two empty regions would also be equal.
    EXPECT_GT(CountTextPixels(frameAt(1), width, 104, 16, 96, 8), 40u);
    EXPECT_EQ(label(1), label(51));
    EXPECT_NE(label(51), label(61));
    EXPECT_EQ(label(61), label(111));

    // The pillar is green before the tint and red after it.
    ProjectForDemoCamera(DemoLevel::kPillarPosition, column, row);
    // Both pointers refer into the stored captures, which stay put as nothing is added to the list
    // any more. The pixel is the same in both, so the tint is the difference being looked at.
    const std::uint8_t* before = &frameAt(111)[(static_cast<size_t>(row) * width + column) * 4];
    const std::uint8_t* after = &frameAt(121)[(static_cast<size_t>(row) * width + column) * 4];
    // Channels are compared with each other instead of with fixed values, so the light on the
    // pillar does not matter. After the tint red must be more than twice both green and blue.
    EXPECT_GT(before[1], before[0]) << column << " " << row;
    EXPECT_GT(after[0], 2 * after[1]) << column << " " << row;
    EXPECT_GT(after[0], 2 * after[2]) << column << " " << row;
}

// The immediate-mode GUI's boxed label in the sky at the top: a grey panel at (244, 2, 60, 26)
// from the first frame, its light text cut at the content rect's right edge, x 300.
TEST(DemoCamera, TheGUILabelShowsItsPanelWithTheTextCutAtItsContentEdge)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // Captures 1 and 31: the panel has to be there at once and still be the same a second later.
    const ProgramRun run =
        RunProgram(DemoPlayerCommand(bundle, "--frames 31 --capture '" + bundle.Join("gui") + "' --capture-every 30"));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* name : {"gui/frame-000001.png", "gui/frame-000031.png"})
    {
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join(name), width, height);
        ASSERT_EQ(pixels.size(), 480u * 320u * 4u) << name;
        // Both ranges are half open, so the area is (x1 - x0) * (y1 - y0), which the limits below
        // are worked out from.
        const auto count = [&](unsigned x0, unsigned x1, unsigned y0, unsigned y1, auto matches) {
            size_t n = 0;
            for (unsigned y = y0; y < y1; ++y)
                for (unsigned x = x0; x < x1; ++x)
                {
                    const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                    n += matches(p[0], p[1], p[2]);
                }
            return n;
        };
        // The two greys are kept apart by a gap: values from 110 to 150, as on the soft edges of
        // glyphs, count for neither panel nor text.
        const auto panel = [](int r, int g, int b) { return r == g && g == b && r > 40 && r < 110; };
        const auto light = [](int r, int g, int b) { return r == g && g == b && r > 150; };
        const auto clear = [](int r, int g, int b) { return r == 51 && g == 102 && b == 204; };
        // The area is the panel's inside, 50 * 18 = 900 pixels, of which more than 540 must be
        // plain panel grey. The remaining share is left for the text drawn over it.
        EXPECT_GT(count(248, 298, 6, 24, panel), 50u * 18u * 6u / 10u) << name;
        EXPECT_GT(count(246, 300, 4, 26, light), 20u) << name;
        // The panel itself reaches to x 304, so this strip begins inside it. Text that ignored the
        // content rectangle would show up here.
        EXPECT_EQ(count(300, 306, 4, 26, light), 0u) << name << ": the text stops at x 300";
        // All 7 * 22 = 154 pixels must be sky, which fixes the panel's left edge at 243 or later.
        EXPECT_EQ(count(236, 243, 4, 26, clear), 7u * 22u) << name << ": the sky left of the panel";
    }
}

// The mirror camera draws into the level's render texture every frame, and the monitor in the
// main camera's view shows that image: its magenta clear colour around the spinner.
TEST(DemoCamera, TheMonitorShowsTheMirrorCamerasImageEveryFrame)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // The render texture is an asset, so it is looked for in the shared assets file and not in the
    // level's data.
    std::ifstream stream(bundle.Join("Data/sharedassets0.assets"), std::ios::binary);
    std::vector<uint8_t> assets((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // The file is handed over in pieces of kMemoryBlockSize, as pointers into the one buffer, so
    // the buffer must live as long as the file object does. The last piece may be shorter, and the
    // total length tells where it ends. The search for the texture stops at the first one found;
    // its size, name and formats are then compared with what the level asked for.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        SerializedFile file;
        std::vector<uint8_t*> blocks;
        for (size_t offset = 0; offset < assets.size(); offset += SerializedFile::kMemoryBlockSize)
            blocks.push_back(assets.data() + offset);
        ASSERT_TRUE(file.InitializeReadFromMemory("sharedassets0.assets", blocks.data(), assets.size(), 0, 0));
        Object* texture = nullptr;
        for (int localID = 2; localID < 200 && texture == nullptr; ++localID)
            if (file.IsAvailable(localID) && file.GetClassID(localID) == RenderTexture::GetClassIDStatic())
                file.ReadObject(localID, 0, kCreateObjectDefault, false, &texture, nullptr);
        ASSERT_NE(texture, nullptr);
        auto* mirror = static_cast<RenderTexture*>(texture);
        EXPECT_STREQ(mirror->GetName(), DemoLevel::kMirrorTextureName);
        EXPECT_EQ(mirror->GetWidth(), 128);
        EXPECT_EQ(mirror->GetHeight(), 128);
        EXPECT_EQ(mirror->GetColorFormat(), 0);
        EXPECT_EQ(mirror->GetDepthFormat(), 2);
    });

    // Frame 1 is among the captures checked, so the texture must already hold the mirror's image
    // when the main camera draws for the first time.
    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 3 --capture '" + bundle.Join("mirror") + "'"));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* name : {"frame-000001.png", "frame-000002.png", "frame-000003.png"})
    {
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join(std::string("mirror/") + name), width, height);
        ASSERT_EQ(pixels.size(), 480u * 320u * 4u) << name;
        // Out of 900 pixels, more than 100 must be the mirror's background and more than 50
        // something in front of it.
        const MonitorPixels monitor = CountMonitorPixels(pixels, width);
        EXPECT_GT(monitor.magenta, 100u) << name;
        EXPECT_GT(monitor.other, 50u) << name << ": the spinner in the mirror's image";
        EXPECT_EQ(monitor.clear, 0u) << name;
    }
}

TEST(DemoCamera, TheZigZagTurnsFromRedToYellowTheTrailFollowsThePendulumAndTheSpotLightsTheWall)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run =
        RunProgram(DemoPlayerCommand(bundle, "--frames 31 --capture '" + bundle.Join("line") + "' --capture-every 30"));
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join("line/frame-000031.png"), width, height);
    ASSERT_EQ(pixels.size(), 480u * 320u * 4u);
    // Whether a pixel within 2 of where the camera shows the point matches.
    const auto near = [&](const Vector3f& point, auto matches) {
        // Looks through 5 x 5 pixels and stops at the first match. The small slack takes up
        // rounding in the projection, and the points used must be at least 2 pixels from the
        // frame's edges.
        unsigned column = 0, row = 0;
        ProjectForDemoCamera(point, column, row);
        for (unsigned y = row - 2; y <= row + 2; ++y)
            for (unsigned x = column - 2; x <= column + 2; ++x)
            {
                const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                if (matches(p[0], p[1], p[2]))
                    return true;
            }
        return false;
    };
    const Vector3f* points = DemoLevel::kZigZagPoints;
    // Red at the start, orange in the middle, yellow near the thin end; the clear colour between
    // the kinks, away from the line.
    EXPECT_TRUE(near(points[0] * 0.9f + points[1] * 0.1f, [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }));
    EXPECT_TRUE(near(points[2], [](int r, int g, int b) { return r > 200 && g > 80 && g < 180 && b < 60; }));
    EXPECT_TRUE(near(points[3] * 0.2f + points[4] * 0.8f, [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; }));
    // The predicate is turned round here: it matches any pixel that is not sky, so expecting false
    // means all 25 pixels are sky. The midpoint of points 1 and 3 lies beside the line, as the
    // kink at point 2 leads away from it.
    EXPECT_FALSE(near((points[1] + points[3]) * 0.5f, [](int r, int g, int b) { return r != 51 || g != 102 || b != 204; }));

    // The white trail behind the swinging pendulum, at the upper right: nothing else there is
    // white.
    size_t white = 0;
    for (unsigned y = 0; y < 110; ++y)
        for (unsigned x = 240; x < 400; ++x)
        {
            const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    EXPECT_GT(white, 10u);

    // The projector's yellow spot on the wall's grey lintel.
    EXPECT_TRUE(near(DemoLevel::kProjectorTarget, [](int r, int g, int b) { return r > 200 && g > 180 && b < 150; }));
    // Grey needs three equal channels, which the yellow light would break by leaving blue behind.
    // Together with the check before it, this shows that the spot ends within 0.6 units and does
    // not tint the whole wall.
    EXPECT_TRUE(near(DemoLevel::kProjectorTarget + Vector3f(0.6f, 0.0f, 0.0f), [](int r, int g, int b) {
        return r == g && g == b && r > 100;
    })) << "the wall beyond the spot's rim";
}

TEST(DemoCamera, TheProceduralCubeShowsItsBakedChecker)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 1 --capture '" + bundle.Join("proc") + "'"));
    ASSERT_EQ(run.status, 0) << run.output;
    // The texture is baked into the data, and this message in the log would mean that its pixels
    // did not arrive in full.
    EXPECT_EQ(run.output.find("Texture data too short"), std::string::npos) << run.output;
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join("proc/frame-000001.png"), width, height);
    ASSERT_EQ(pixels.size(), 480u * 320u * 4u);
    // Along the horizontal line through the centre of the face toward the camera.
    const float half = 0.5f * DemoLevel::kProcCubeSize;
    const Vector3f centre = DemoLevel::kProcCubePosition - Vector3f(0.0f, 0.0f, half);
    unsigned left = 0, right = 0, column = 0, row = 0;
    ProjectForDemoCamera(centre - Vector3f(half * 0.95f, 0.0f, 0.0f), left, row);
    ProjectForDemoCamera(centre + Vector3f(half * 0.95f, 0.0f, 0.0f), right, row);
    ProjectForDemoCamera(centre, column, row);
    ASSERT_LT(right, width);
    ASSERT_LT(row, height);
    int alternations = 0;
    int last = 0; // 1 for a bright square, -1 for a dark one
    for (unsigned x = left; x <= right; ++x)
    {
        const std::uint8_t red = pixels[(static_cast<size_t>(row) * width + x) * 4];
        // Values from 40 to 150 are neither bright nor dark and are passed over, so a filtered
        // border between two squares does not count as a square of its own.
        const int kind = red > 150 ? 1 : (red < 40 ? -1 : 0);
        // The comparison has to come before the update of last. A run of bright, bright, unclear,
        // dark, unclear, bright gives two alternations, and the first square found gives none, as
        // nothing came before it.
        if (kind != 0 && last != 0 && kind != last)
            ++alternations;
        if (kind != 0)
            last = kind;
    }
    // Three changes mean at least four squares across the face. The checker must be finer than a
    // plain split in halves, and a solid colour gives 0.
    EXPECT_GE(alternations, 3) << "columns " << left << ".." << right << " of row " << row;
}

TEST(DemoCamera, TheOverlayDrawsItsGLBarAndTheQueuedGhost)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 21 --capture '" + bundle.Join("frames") + "' --capture-every 10"));
    ASSERT_EQ(run.status, 0) << run.output;
    // The overlay draws with immediate GL calls and DrawMesh, and this message in the log would
    // mean the mesh was issued without an active material pass.
    EXPECT_EQ(run.output.find("DrawMesh requires material.SetPass before!"), std::string::npos);
    unsigned width = 0;
    unsigned height = 0;
    const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join("frames/frame-000021.png"), width, height);
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    // Widened to int so that a failed comparison prints numbers; 8-bit values would be printed as
    // characters.
    const auto at = [&](unsigned x, unsigned y) {
        const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The bar covers rows 76 .. 83 from the top, in yellow.
    EXPECT_EQ(at(width - 40, 79), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(at(width - 40, 76), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(at(width - 40, 83), (std::vector<int>{255, 255, 0}));
    EXPECT_NE(at(width - 40, 84), (std::vector<int>{255, 255, 0}));
    // The ghost cube at the left, lit green.
    const std::vector<int> ghost = at(50, 195);
    // The limits ask for a lit green, with red and blue well below it. The sky fails on both
    // counts, with a green of 102 and a blue of 204.
    EXPECT_GT(ghost[1], 150) << ghost[0] << "," << ghost[1] << "," << ghost[2];
    EXPECT_LT(ghost[0], 120);
    EXPECT_LT(ghost[2], 120);
}

TEST(DemoCamera, TheBannerClothHangsBelowItsRailAndMoves)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    std::string output;
    // Gives the level's bytes and leaves the finished bundle in the folder, which the player below
    // uses without a second build.
    std::vector<uint8_t> bytes = BuildDemoMainData(bundle, output);
    ASSERT_FALSE(bytes.empty()) << output;
    // The dynamic cast gives null both when no cloth was found and when the object is of another
    // class, so one assertion covers the two cases. The single attached collider is what the level
    // stores for the banner, and the renderer is looked for separately because it is an object of
    // its own.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        SerializedFile file;
        uint8_t* blocks[] = {bytes.data()};
        ASSERT_TRUE(file.InitializeReadFromMemory("mainData", blocks, bytes.size(), 0, 0));
        auto* cloth = dynamic_cast<Tovak::InteractiveCloth*>(
            ReadLevelObject(file, Tovak::InteractiveCloth::GetClassIDStatic()));
        ASSERT_NE(cloth, nullptr);
        EXPECT_EQ(cloth->m_AttachedColliders.size(), 1u);
        EXPECT_NE(FindLevelObject(file, ClothRenderer::GetClassIDStatic()), 0);
    });

    // Captures are 1, 21 and 41. The first is not looked at; the other two show the cloth after it
    // has had time to fall into place.
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 41 --capture '" + bundle.Join("frames") + "' --capture-every 20"));
    ASSERT_EQ(run.status, 0) << run.output;
    // Rose pixels in the band below the rail, where the banner hangs.
    unsigned column = 0, row = 0;
    ProjectForDemoCamera(DemoLevel::kClothPosition, column, row);
    // Returns the band's colours and counts the rose pixels in the same pass. An unreadable
    // capture leaves the height at 0, so the loop does not run, the count stays 0 and the limits
    // below fail.
    const auto band = [&](const std::string& name, size_t& rose) {
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(bundle.Join(name), width, height);
        std::vector<std::uint8_t> region;
        rose = 0;
        // Starts 3 rows under the rail's projected position and covers at most 37 rows of 120
        // columns, 4440 pixels.
        for (unsigned y = row + 3; y < row + 40 && y < height; ++y)
            for (unsigned x = column - 60; x < column + 60; ++x)
            {
                const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                region.insert(region.end(), p, p + 3);
                // Rose is red well above green with blue a little above it. A pixel of (200, 90,
                // 120) passes: 200 is above 150 and 120 is above 100. The sky fails at once with
                // its red of 51.
                rose += p[0] > 120 && p[0] > p[1] + 60 && p[2] > p[1] + 10 && p[2] < 230;
            }
        return region;
    };
    size_t early = 0, late = 0;
    const std::vector<std::uint8_t> first = band("frames/frame-000021.png", early);
    const std::vector<std::uint8_t> last = band("frames/frame-000041.png", late);
    EXPECT_GT(early, 300u);
    EXPECT_GT(late, 300u);
    // The breeze keeps the simulated banner moving: its shading changes between the frames.
    EXPECT_NE(first, last);
}

// The glow on both devices once the falling cubes rest: the flare's first element and the halo
// whiten its place, and the second element, halfway to the frame's centre, tints the clear blue.
TEST(DemoCamera, TheGlowShowsItsHaloAndFlareSprites)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    unsigned column = 0, row = 0;
    ProjectForDemoCamera(DemoLevel::kGlowPosition, column, row);
    // The frame's centre is (240, 160), and the average of the two points is the halfway one. A
    // glow at column 100 and row 60 would have its second element at (170, 110).
    const unsigned halfwayColumn = (column + 240u) / 2u, halfwayRow = (row + 160u) / 2u;
    for (const char* gles : {"1", "2"})
    {
        SCOPED_TRACE(std::string("ES ") + gles);
        const std::string folder = bundle.Join(std::string("glow") + gles);
        // Of the captures 1 and 91, the second is used: three seconds in on the fixed step, when
        // the cubes have stopped falling. Each device writes into a folder of its own.
        const ProgramRun run = RunProgram(DemoPlayerCommand(
            bundle, std::string("--gles ") + gles + " --frames 91 --capture '" + folder + "' --capture-every 90"));
        ASSERT_EQ(run.status, 0) << run.output;
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(folder + "/frame-000091.png", width, height);
        ASSERT_EQ(pixels.size(), 480u * 320u * 4u);
        const std::uint8_t* glow = &pixels[(static_cast<size_t>(row) * width + column) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(glow[c], 230) << "channel " << c << " at " << column << " " << row;
        const std::uint8_t* halfway = &pixels[(static_cast<size_t>(halfwayRow) * width + halfwayColumn) * 4];
        // At this place the sky alone would give a red of 51 and a blue of 204. Both have to rise,
        // as they do when the sprite's light is added to what is behind it.
        EXPECT_GT(halfway[0], 150) << halfwayColumn << " " << halfwayRow;
        EXPECT_GT(halfway[2], 230) << halfwayColumn << " " << halfwayRow;
    }
}

// The demo picks its quality level from the screen (the stored one logged first), and its fog
// fades the distant pillar toward the sky while the screen-space label and overlay stay as they
// are.
TEST(DemoCamera, TheQualityLevelFollowsTheScreenAndTheFogFadesThePillar)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const std::string prefs = bundle.Join("prefs.plist");
    // Reads the preferences file anew on each call, so it shows what the last player run left on
    // disk.
    const auto stored = [&]() {
        std::ifstream file(prefs);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };

    // Long enough for the fog, which comes between captures 231 and 241. The preferences do not
    // exist before this run, so the level it reports as stored is the default one.
    const ProgramRun first = RunProgram(
        DemoPlayerCommand(bundle, "--frames 241 --capture '" + bundle.Join("fog") + "' --capture-every 10"));
    ASSERT_EQ(first.status, 0) << first.output;
    for (const char* line : {"DemoMover: quality stored Good\n", "DemoMover: quality set Good\n",
                             "DemoMover: 1 directional light(s)\n"})
        EXPECT_NE(first.output.find(line), std::string::npos) << line << first.output;
    // The level is written as an integer entry, with Good as 3. The later part of the test stores
    // 1, which the player reports as Fast.
    EXPECT_NE(stored().find("i TovakGraphicsQuality\t3\n"), std::string::npos) << stored();

    unsigned width = 0;
    unsigned height = 0;
    const std::vector<std::uint8_t> before = ReadPNGPixels(bundle.Join("fog/frame-000231.png"), width, height);
    ASSERT_EQ(before.size(), 480u * 320u * 4u);
    const std::vector<std::uint8_t> after = ReadPNGPixels(bundle.Join("fog/frame-000241.png"), width, height);
    ASSERT_EQ(after.size(), 480u * 320u * 4u);
    unsigned column = 0;
    unsigned row = 0;
    ProjectForDemoCamera(DemoLevel::kPillarPosition, column, row);
    // The clear colour is the sky's, (0.2, 0.4, 0.8).
    const auto fromSky = [&](const std::vector<std::uint8_t>& pixels) {
        // Sum of the three channel distances from the sky. A pillar pixel of (60, 150, 60) would
        // give 9 + 48 + 144 = 201, and the sky itself 0.
        const std::uint8_t* p = &pixels[(static_cast<size_t>(row) * width + column) * 4];
        return std::abs(p[0] - 51) + std::abs(p[1] - 102) + std::abs(p[2] - 204);
    };
    // The distance must shrink by more than 40, a clear step toward the sky, without asking the
    // fog to hide the pillar completely.
    EXPECT_LT(fromSky(after) + 40, fromSky(before)) << column << " " << row;
    // The label's "Tovak demo: frame " (its number changes at the report), the overlay's square
    // and its bar.
    EXPECT_EQ(Region(before, width, 79, 16, 71, 8), Region(after, width, 79, 16, 71, 8));
    EXPECT_EQ(Region(before, width, 440, 40, 30, 30), Region(after, width, 440, 40, 30, 30));
    EXPECT_EQ(Region(before, width, 440, 79, 30, 3), Region(after, width, 440, 79, 30, 3));

    // A level remembered from an earlier run is the one read, and the screen's is stored.
    {
        // The braces end the store's life before the next player starts, after the change has been
        // written out. Loading comes first, so the one value is changed in what the earlier run
        // stored.
        UserDefaults store(prefs);
        ASSERT_TRUE(store.Load());
        store.SetInteger("TovakGraphicsQuality", 1);
        ASSERT_TRUE(store.Synchronize());
    }
    // The order of these runs matters. This one reads the Fast put there above, then picks Good
    // from the screen and stores it; the next one reads that Good back.
    const ProgramRun fast = RunProgram(DemoPlayerCommand(bundle, "--frames 1"));
    ASSERT_EQ(fast.status, 0) << fast.output;
    EXPECT_NE(fast.output.find("DemoMover: quality stored Fast\n"), std::string::npos) << fast.output;
    EXPECT_NE(fast.output.find("DemoMover: quality set Good\n"), std::string::npos) << fast.output;
    const ProgramRun again = RunProgram(DemoPlayerCommand(bundle, "--frames 1"));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("DemoMover: quality stored Good\n"), std::string::npos) << again.output;
    // The smaller screen leads to another level, which shows that the choice depends on the screen
    // and is not simply always Good.
    const ProgramRun small = RunProgram(DemoPlayerCommand(bundle, "--screen 320x240 --frames 1"));
    ASSERT_EQ(small.status, 0) << small.output;
    EXPECT_NE(small.output.find("DemoMover: quality set Simple\n"), std::string::npos) << small.output;
}

// A bundle that launches upright (its Info.plist says portrait, says nothing, or cannot be read)
// starts at 320 x 480; the demo's landscape request then rebuilds the surface at 480 x 320, and
// the engine draws into the new framebuffer from there on, as after a landscape launch.
TEST(DemoCamera, AfterTheSurfaceIsRebuiltForLandscapeTheFramesAreDrawn)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const std::string plist = bundle.Join("Info.plist");
    const struct
    {
        // Also names the capture folder and the trace, so each launch must have a different one.
        const char* name;
        const char* text; // null: no Info.plist
    } launches[] = {
        {"portrait", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                     "  <key>UIInterfaceOrientation</key>\n  <string>UIInterfaceOrientationPortrait</string>\n"
                     "</dict>\n</plist>\n"},
        {"none", nullptr},
        {"damaged", "<plist><dict><key>UIInterface"},
    };
    for (const auto& launch : launches)
    {
        SCOPED_TRACE(launch.name);
        // Takes away what the launch before left behind; removing a file that is not there is no
        // error. The launch without a plist depends on this, as it writes none and would otherwise
        // start with the portrait one.
        std::filesystem::remove(plist);
        if (launch.text)
            bundle.WriteFile("Info.plist", std::string(launch.text));
        const std::string frames = bundle.Join(std::string("rotated-") + launch.name);
        // The player command begins with variable assignments, which timeout cannot run as a
        // program, so env stands between them to apply the assignments. A player that hangs while
        // its surface is rebuilt is ended after 120 seconds and fails the status check.
        const ProgramRun run = RunProgram("timeout 120 env " + DemoPlayerCommand(bundle, "--frames 31 --capture '" +
                                                                                             frames +
                                                                                             "' --capture-every 30"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("could not be drawn"), std::string::npos) << run.output;
        unsigned width = 0, height = 0;
        // The upright size of the first capture proves that the launch really began in portrait.
        // Without that, the landscape picture checked next would say nothing about a rebuild.
        const std::vector<std::uint8_t> first = ReadPNGPixels(frames + "/frame-000001.png", width, height);
        EXPECT_EQ(width, 320u);
        EXPECT_EQ(height, 480u);
        // Overwrites the width and height with those of the later capture. The helper asserts 480
        // x 320, so the rotation itself is checked along with the drawing.
        const std::vector<std::uint8_t> rotated = ReadPNGPixels(frames + "/frame-000031.png", width, height);
        ExpectClearCornersAndLitSpinner(rotated, width, height);
    }
}

TEST(DemoCamera, TheSparksRiseAsAnOrangePlumeAtTheLowerRight)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    ASSERT_EQ(BuildDemoBundle(bundle).status, 0);
    for (const char* api : {"2", "1"})
    {
        const std::string folder = bundle.Join(std::string("gles") + api);
        // Captures 1 and 61, of which the second is read: two seconds of simulation, enough for
        // the plume to have built up.
        const ProgramRun run = RunProgram(DemoPlayerCommand(
            bundle, std::string("--gles ") + api + " --frames 61 --capture-every 60 --capture '" + folder + "'"));
        ASSERT_EQ(run.status, 0) << run.output;
        unsigned width = 0;
        unsigned height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(folder + "/frame-000061.png", width, height);
        ASSERT_EQ(pixels.size(), 480u * 320u * 4u) << api;
        size_t plume = 0;
        // The plume's area has 65 rows of 43 columns, 2795 pixels, and 20 of them are enough, as
        // single particles are small.
        for (unsigned y = 170; y <= 234; ++y)
            for (unsigned x = 432; x <= 474; ++x)
            {
                const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                // The bytes are widened to int before the subtraction, so it can go negative. The
                // sky gives 51 - 204 = -153, while orange has far more red than blue.
                plume += p[0] - p[2] > 60;
            }
        EXPECT_GE(plume, 20u) << "ES " << api;
        EXPECT_EQ(CountOtherCornerPixels(pixels, width, height), 0u) << api;
        // The legacy "Embers" below it, yellow to red.
        size_t embers = 0;
        // Begins 2 rows below the plume's area, so no pixel is counted for both effects.
        for (unsigned y = 236; y <= 274; ++y)
            for (unsigned x = 434; x <= 470; ++x)
            {
                const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                embers += p[0] - p[2] > 60;
            }
        EXPECT_GE(embers, 15u) << "ES " << api;
    }
}

// The particle script also counts the older "Embers" and turns them green at frame 150.
TEST(DemoCamera, TheParticleScriptCountsSparksAndEmbersAndRecoloursBoth)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    ASSERT_EQ(BuildDemoBundle(bundle).status, 0);
    const std::string folder = bundle.Join("recolour");
    // Captures come at 1, 41, 81, 121, 161 and on to 281. Frames 121 and 161 lie on either side of
    // the change at frame 150.
    const ProgramRun run =
        RunProgram(DemoPlayerCommand(bundle, "--frames 300 --capture-every 40 --capture '" + folder + "'"));
    ASSERT_EQ(run.status, 0) << run.output;
    int lines = 0;
    // Visits each occurrence in the log, starting the next search one character further on.
    for (std::size_t at = run.output.find("DemoParticles: sparks "); at != std::string::npos;
         at = run.output.find("DemoParticles: sparks ", at + 1))
    {
        // Reads the number straight after the prefix and stops at the first character that is not
        // a digit. Text without a number gives 0, which fails the lower limit.
        const int count = std::atoi(run.output.c_str() + at + std::strlen("DemoParticles: sparks "));
        EXPECT_GE(count, 25) << run.output.substr(at, 40);
        EXPECT_LE(count, 35) << run.output.substr(at, 40);
        ++lines;
    }
    // Needed besides the limits inside the loop, which are never tested when no line is found.
    EXPECT_EQ(lines, 5) << run.output;
    int emberLines = 0;
    for (std::size_t at = run.output.find("DemoParticles: embers "); at != std::string::npos;
         at = run.output.find("DemoParticles: embers ", at + 1))
    {
        const int embers = std::atoi(run.output.c_str() + at + std::strlen("DemoParticles: embers "));
        EXPECT_GE(embers, 8) << run.output.substr(at, 40);
        EXPECT_LE(embers, 26) << run.output.substr(at, 40);
        ++emberLines;
    }
    EXPECT_EQ(emberLines, 5) << run.output;
    // An unreadable capture counts as 0. That alone would satisfy the "fewer than 10" checks, but
    // both captures used are also held to a minimum by another check, so a missing file still
    // fails the test.
    auto green = [&](const char* name) {
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(folder + "/" + name, width, height);
        size_t found = 0;
        for (unsigned y = 236; y <= 274 && !pixels.empty(); ++y)
            for (unsigned x = 434; x <= 470; ++x)
            {
                const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                // Both halves are needed. The sky passes the first, as 102 is more than 51 + 40 =
                // 91, and is ruled out by the second, as 102 is not more than 204.
                found += p[1] > p[0] + 40 && p[1] > p[2]; // the sky is bluer than green
            }
        return found;
    };
    EXPECT_LT(green("frame-000121.png"), 10u);
    EXPECT_GE(green("frame-000161.png"), 10u);
    // One function for both of the sparks' colours, over the same area the plume test uses, so the
    // two counts can be compared between frames.
    auto count = [&](const char* name, bool cyan) {
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> pixels = ReadPNGPixels(folder + "/" + name, width, height);
        size_t found = 0;
        for (unsigned y = 170; y <= 234 && !pixels.empty(); ++y)
            for (unsigned x = 432; x <= 474; ++x)
            {
                const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                // For cyan the sky again passes the first part, 204 against 51 + 60 = 111, and
                // fails on green, where it has 102 and more than 150 is asked. The other case is
                // the same red over blue test as for the plume.
                found += cyan ? (p[2] > p[0] + 60 && p[1] > 150) : (p[0] - p[2] > 60);
            }
        return found;
    };
    // The sparks go from cyan at capture 121 to orange at 161. The last check makes it a real
    // change: the older colour must be nearly gone, and not merely joined by the new one.
    EXPECT_GE(count("frame-000121.png", true), 10u);
    EXPECT_GE(count("frame-000161.png", false), 20u);
    EXPECT_LT(count("frame-000161.png", true), 10u);
}
