// The terrain demo bundle: the builder's Data folder with "Demo Terrain" and its level, and what
// the player draws of it: the splatted terrain and the grass strip's blades.
#include "Runtime/Graphics/Textures/PNGTestSupport.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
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

bool IsClearColour(const std::uint8_t* p)
{
    return p[0] == 102 && p[1] == 153 && p[2] == 204;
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
    }
}
