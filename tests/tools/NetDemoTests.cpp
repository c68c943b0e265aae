// The two-player terrain demo as scripts/net-demo runs it: two player processes on 127.0.0.1.
// The script waits on the players' lines and ends; the deadline it gets here stays under the
// test's own time limit, so a stuck run fails with its lines instead of being killed.
#include "Runtime/Graphics/Textures/PNGTestSupport.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace
{
const char* const kDeadline = " --deadline 240";
}

TEST(NetDemo, TwoPlayersMeetAndSeeEachOthersMarkers)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder folder;
    const std::string port = std::to_string(FreeLoopbackUdpPort());
    // Nothing listens on the master-server port: both players go on without one.
    std::string masterPort = std::to_string(FreeLoopbackUdpPort());
    while (masterPort == port)
        masterPort = std::to_string(FreeLoopbackUdpPort());
    const ProgramRun run =
        RunProgram("TOVAK_NET_DEMO_PORT=" + port + " TOVAK_NET_DEMO_MASTER_PORT=" + masterPort + " '" +
                   TovakTestPaths::SourceDir() + "/scripts/net-demo' --no-build" + kDeadline + " --capture '" +
                   folder.Join("frames") + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& line :
         {"[1] DemoNet: server on port " + port, "[2] DemoNet: port " + port + " in use, connecting as client",
          std::string("[2] DemoNet: connected as player 1"), std::string("[1] DemoNet: player 1 connected"),
          std::string("[1] DemoNet: marker of player 1 appeared"), std::string("[2] DemoNet: marker of player 0 appeared"),
          std::string("[1] DemoNet: player 1 left"), std::string("[1] DemoNet: the client left, the server ends")})
        EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("[1] DemoNet: no master server (15)\n"), std::string::npos) << run.output;

    // The second player's view of the first one's marker: cyan where it said. It reports on every
    // 60th frame of its own while the marker exists and ends on the frame after its first report.
    const std::regex other("\\[2\\] DemoNet: other marker at pixel \\((-?\\d+), (-?\\d+)\\)\n"
                           "(?:.*\\n)*?\\[2\\] DemoNet: the client ends after its report on frame (\\d+)\n");
    std::smatch report;
    ASSERT_TRUE(std::regex_search(run.output, report, other)) << run.output;
    const int x = std::stoi(report[1]);
    const int y = std::stoi(report[2]);
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%06d.png", std::stoi(report[3]));
    std::ifstream file(folder.Join(std::string("frames/2/") + name), std::ios::binary);
    const DecodedPNG frame = DecodePNG(
        std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(x >= 0 && x < frame.width && y >= 0 && y < frame.height) << name << " " << x << ", " << y;
    const std::uint8_t* pixel = &frame.rgba[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + x) * 4];
    EXPECT_GT(pixel[1], 150) << name;
    EXPECT_GT(pixel[2], 150) << name;
    EXPECT_LT(pixel[0], 120) << name;
}

TEST(NetDemo, TheClientFindsTheServerThroughTheMasterServer)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakNetPeer")));
    const std::string port = std::to_string(FreeLoopbackUdpPort());
    std::string masterPort = std::to_string(FreeLoopbackUdpPort());
    while (masterPort == port)
        masterPort = std::to_string(FreeLoopbackUdpPort());
    const ProgramRun run = RunProgram("TOVAK_NET_DEMO_PORT=" + port + " TOVAK_NET_DEMO_MASTER_PORT=" + masterPort + " '" +
                                      TovakTestPaths::SourceDir() + "/scripts/net-demo' --no-build --master" + kDeadline);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& line :
         {"[m] TovakNetPeer: master-server on 127.0.0.1:" + masterPort, "[1] DemoNet: server on port " + port,
          std::string("[1] DemoNet: registered as 'Tovak Demo'"),
          "[2] DemoNet: 1 host(s), 'Tovak Demo' on port " + port, std::string("[2] DemoNet: connected as player 1"),
          std::string("[1] DemoNet: player 1 connected"), std::string("[2] DemoNet: marker of player 0 appeared"),
          std::string("[1] DemoNet: player 1 left")})
        EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    // The host left the list as it shut down.
    EXPECT_NE(run.output.find("[m] TovakNetPeer: master server: row 1 removed\n"), std::string::npos) << run.output;
}
