// The terrain demo bundle: the builder's Data folder with "Demo Terrain" and its level, and what
// the player draws of it: the splatted terrain and the grass strip's blades.
#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/Graphics/Textures/PNGTestSupport.h"
#include "Runtime/Mono/MonoPreloadManagerHost.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/NavMeshReport.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

const std::uint8_t* Pixel(const DecodedPNG& frame, int x, int y)
{
    return &frame.rgba[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4];
}

std::string FormatFrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

bool IsClearColour(const std::uint8_t* p)
{
    return p[0] == 102 && p[1] == 153 && p[2] == 204;
}

// The trees' red-brown: red above green above blue, and not the clear colour.
bool IsTreeColour(const std::uint8_t* p)
{
    return p[0] > p[1] && p[1] > p[2] && !IsClearColour(p);
}

bool TreeColourWithin2(const DecodedPNG& frame, int x, int y)
{
    for (int j = std::max(0, y - 2); j <= std::min(frame.height - 1, y + 2); ++j)
        for (int i = std::max(0, x - 2); i <= std::min(frame.width - 1, x + 2); ++i)
            if (IsTreeColour(Pixel(frame, i, j)))
                return true;
    return false;
}

struct TreePoints
{
    int nearX = -1, nearY = -1, farX = -1, farY = -1;
};

bool ParseTreePoints(const std::string& output, TreePoints& points)
{
    std::smatch match;
    const std::regex line("DemoTerrain: near tree at pixel \\((-?\\d+), (-?\\d+)\\), far tree at pixel \\((-?\\d+), (-?\\d+)\\)");
    if (!std::regex_search(output, match, line))
        return false;
    points = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
    return points.nearX >= 0 && points.nearX < 480 && points.nearY >= 0 && points.nearY < 320 && points.farX >= 0 &&
           points.farX < 480 && points.farY >= 0 && points.farY < 320;
}
} // namespace

TEST(DemoTerrain, TheBuilderWritesTheBundleAndItsManagedFolder)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildTerrainDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    for (const char* name : {"Data/mainData", "Data/sharedassets0.assets", "Data/tovak default resources", "Info.plist"})
        EXPECT_TRUE(std::filesystem::is_regular_file(bundle.Join(name))) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(bundle.Join("Data/Managed")));

    // Without a Managed folder the builder links the build's own.
    TestTempFolder fresh;
    const ProgramRun linked = RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --terrain-demo '" +
                                         fresh.Join("Data") + "'");
    ASSERT_EQ(linked.status, 0) << linked.output;
    for (const char* assembly : {"TovakEngine.dll", "Assembly-CSharp.dll"})
        EXPECT_TRUE(std::filesystem::is_regular_file(fresh.Join(std::string("Data/Managed/") + assembly))) << assembly;
}

TEST(DemoTerrain, ThePlayerDrawsTheTerrainWithItsSplatsGrassAndNoCracks)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildTerrainDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 40 --capture '" + bundle.Join("frames") + "' --capture-every 30"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("DemoTerrain: terrain renderer ready"), std::string::npos) << run.output;
    // The built-in terrain component draws it; the script samples its heights.
    EXPECT_NE(run.output.find("DemoTerrain: active terrain Terrain, height at (32, 32) 2.40"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Creating NavMesh failed"), std::string::npos) << run.output;
    std::smatch points;
    const std::regex report("DemoTerrain: meadow at pixel \\((-?\\d+), (-?\\d+)\\), mesa top at pixel \\((-?\\d+), (-?\\d+)\\)");
    ASSERT_TRUE(std::regex_search(run.output, points, report)) << run.output;
    const int meadowX = std::stoi(points[1]);
    const int meadowY = std::stoi(points[2]);
    const int mesaX = std::stoi(points[3]);
    const int mesaY = std::stoi(points[4]);
    std::smatch strip;
    ASSERT_TRUE(std::regex_search(run.output, strip, std::regex("DemoTerrain: grass strip from pixel (-?\\d+) to pixel (-?\\d+)")))
        << run.output;
    const int stripFrom = std::max(0, std::min(std::stoi(strip[1]), std::stoi(strip[2])));
    const int stripTo = std::min(479, std::max(std::stoi(strip[1]), std::stoi(strip[2])));
    TreePoints trees;
    ASSERT_TRUE(ParseTreePoints(run.output, trees)) << run.output;

    for (const char* name : {"frame-000001.png", "frame-000031.png"})
    {
        const DecodedPNG frame = DecodePNG(ReadFileBytes(bundle.Join(std::string("frames/") + name)));
        ASSERT_EQ(frame.width, 480) << name;
        ASSERT_EQ(frame.height, 320) << name;
        // The camera looks past the far edge at the top of the frame.
        int sky = 0;
        for (int y = 0; y <= 20; ++y)
            for (int x = 0; x < frame.width; ++x)
                sky += IsClearColour(Pixel(frame, x, y));
        EXPECT_EQ(sky, 21 * frame.width) << name;
        // Below the middle everything is terrain: a crack at a seam would show the clear colour.
        int cracks = 0;
        for (int y = 160; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                cracks += IsClearColour(Pixel(frame, x, y));
        EXPECT_EQ(cracks, 0) << name;

        ASSERT_TRUE(meadowX >= 0 && meadowX < frame.width && meadowY >= 0 && meadowY < frame.height);
        ASSERT_TRUE(mesaX >= 0 && mesaX < frame.width && mesaY >= 0 && mesaY < frame.height);
        const std::uint8_t* meadow = Pixel(frame, meadowX, meadowY);
        EXPECT_GT(meadow[1], meadow[0]) << name << ": the lit grass";
        EXPECT_GT(meadow[1], meadow[2]) << name << ": the lit grass";
        const std::uint8_t* mesa = Pixel(frame, mesaX, mesaY);
        const int low = std::min({mesa[0], mesa[1], mesa[2]});
        const int high = std::max({mesa[0], mesa[1], mesa[2]});
        EXPECT_LE(high - low, 8) << name << ": the rock";
        EXPECT_FALSE(IsClearColour(mesa)) << name;

        // The grass blades: the blade's yellow, which no splat gives, in the bottom third between
        // the strip's columns.
        int blades = 0;
        for (int y = frame.height * 2 / 3; y < frame.height; ++y)
            for (int x = stripFrom; x <= stripTo; ++x)
            {
                const std::uint8_t* p = Pixel(frame, x, y);
                blades += std::abs(p[0] - 230) <= 12 && std::abs(p[1] - 210) <= 12 && std::abs(p[2] - 40) <= 12;
            }
        EXPECT_GT(blades, 0) << name << ": grass between columns " << stripFrom << " and " << stripTo;

        // The near row as mesh trees, the far one as billboards from the imposter picture.
        EXPECT_TRUE(IsTreeColour(Pixel(frame, trees.nearX, trees.nearY))) << name << ": near tree";
        EXPECT_TRUE(TreeColourWithin2(frame, trees.farX, trees.farY)) << name << ": far tree";
    }
}

// On ES 1.x the imposter is unsupported: the near row still stands, the far one is not drawn.
TEST(DemoTerrain, OnGLES1TheFarTreesAreAbsent)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildTerrainDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = RunProgram(DemoPlayerCommand(
        bundle, "--gles 1 --frames 40 --capture '" + bundle.Join("frames") + "' --capture-every 30"));
    ASSERT_EQ(run.status, 0) << run.output;
    TreePoints trees;
    ASSERT_TRUE(ParseTreePoints(run.output, trees)) << run.output;
    for (const char* name : {"frame-000001.png", "frame-000031.png"})
    {
        const DecodedPNG frame = DecodePNG(ReadFileBytes(bundle.Join(std::string("frames/") + name)));
        ASSERT_EQ(frame.width, 480) << name;
        int sky = 0;
        for (int y = 0; y <= 20; ++y)
            for (int x = 0; x < frame.width; ++x)
                sky += IsClearColour(Pixel(frame, x, y));
        EXPECT_EQ(sky, 21 * frame.width) << name;
        int cracks = 0;
        for (int y = 160; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                cracks += IsClearColour(Pixel(frame, x, y));
        EXPECT_EQ(cracks, 0) << name;
        EXPECT_TRUE(IsTreeColour(Pixel(frame, trees.nearX, trees.nearY))) << name << ": near tree";
        EXPECT_FALSE(TreeColourWithin2(frame, trees.farX, trees.farY)) << name << ": far tree";
    }
}

// The level's settings name the shared assets' "Demo NavMesh"; loading the level hands its mesh and
// the terrain to the crowd, whose height query finds the meadow below the probe.
TEST(DemoTerrain, ThePlayerLoadsTheNavigationDataIntoTheCrowd)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildTerrainDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_IN_FORKED_CHILD({
        ASSERT_TRUE(InitializeMonoRuntimeForDataFolder(bundle.Join("Data")));
        // As the player does: the level loads on the loading thread, which reads its scripts
        // attached to the script domain.
        InstallMonoPreloadManagerHost();
        static RecordingGfxDevice device(kGfxRendererOpenGLES20);
        SetGfxDevice(&device);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(bundle.Join("Data"), bundle.Path()));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        LogCapture log;
        PlayerLoadFirstLevel();
        EXPECT_EQ(log.Count("Creating NavMesh failed"), 0u);
        NavMeshSettings* settings = GetNavMeshSettings();
        ASSERT_NE(settings, nullptr);
        NavMesh* navMesh = settings->GetNavMesh();
        ASSERT_NE(navMesh, nullptr);
        EXPECT_STREQ(navMesh->GetName(), "Demo NavMesh");
        ASSERT_NE(navMesh->GetNavMesh(), nullptr);
        CrowdManager* crowd = GetCrowdManager();
        ASSERT_NE(crowd, nullptr);
        EXPECT_EQ(crowd->GetNavMesh(), navMesh->GetNavMesh());
        ASSERT_NE(crowd->GetHeightQuery(), nullptr);
        const float probe[3] = {32.0f, 5.0f, 32.0f};
        const float reach[3] = {1.0f, 10.0f, 1.0f};
        QueryFilter filter;
        PolyRef ref = 0;
        crowd->GetNavMeshQuery()->FindNearestPoly(probe, reach, &filter, &ref, nullptr);
        float height = 0.0f;
        crowd->GetHeightQuery()->GetHeight(ref, probe, &height);
        EXPECT_NEAR(height, 2.4f, 0.01f);
    });
}

// The two walkers cross to each other's start round the mesa, on the meadow, and arrive; where
// they log themselves, the captured frame shows their magenta box unless the mesa hides it.
TEST(DemoTerrain, TheWalkersGoRoundTheMesaAndArrive)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildTerrainDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 1200 --capture '" + bundle.Join("frames") + "' --capture-every 60"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("DemoWalker: Walker A heading to (104, 72)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("DemoWalker: Walker B heading to (24, 56)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Failed to create agent"), std::string::npos) << run.output;

    for (const char* walker : {"Walker A", "Walker B"})
    {
        SCOPED_TRACE(walker);
        std::smatch arrival;
        ASSERT_TRUE(std::regex_search(run.output, arrival,
                                      std::regex(std::string("DemoWalker: ") + walker + " arrived at frame (\\d+)")))
            << run.output;
        EXPECT_LT(std::stoi(arrival[1]), 1100);

        // The k-th report is the one of frame 60 k, captured as frame 60 k + 1.
        const std::regex report(std::string("DemoWalker: ") + walker +
                                " at \\((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\\), pixel \\((-?\\d+), (-?\\d+)\\)");
        int reports = 0, shown = 0;
        for (std::sregex_iterator it(run.output.begin(), run.output.end(), report), end; it != end; ++it)
        {
            ++reports;
            const float x = std::stof((*it)[1]), y = std::stof((*it)[2]), z = std::stof((*it)[3]);
            EXPECT_GE(std::hypot(x - 64.0f, z - 64.0f), 12.0f) << "report " << reports << " on the mesa";
            EXPECT_NEAR(y, DemoTerrainWorldHeight(x, z) + 1.0f, 0.3f) << "report " << reports;
            const std::string name = FormatFrameName(60 * reports + 1);
            const std::string path = bundle.Join("frames/" + name);
            if (!std::filesystem::exists(path))
                continue;
            const DecodedPNG frame = DecodePNG(ReadFileBytes(path));
            const int px = std::stoi((*it)[4]), py = std::stoi((*it)[5]);
            ASSERT_TRUE(px >= 2 && px < frame.width - 2 && py >= 2 && py < frame.height - 2) << name;
            // The box is about 5 pixels wide and turns with the walker: its shaded side may take
            // the centre, a lit side is beside it.
            bool magenta = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                {
                    const std::uint8_t* p = Pixel(frame, px + dx, py + dy);
                    magenta = magenta || (p[0] > 150 && p[2] > 150 && p[1] < 100);
                }
            shown += magenta;
            // Behind the mesa as the camera looks (beyond its centre, within 16 of its centre line).
            const bool behindTheMesa = z > 64.0f && std::fabs(x - 64.0f) < 16.0f;
            if (!behindTheMesa)
            {
                EXPECT_TRUE(magenta) << name << " at (" << px << ", " << py << ")";
            }
        }
        EXPECT_GE(reports, 19);
        EXPECT_GE(shown, 12);
    }
}
