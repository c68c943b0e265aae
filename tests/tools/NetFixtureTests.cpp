// The net fixture run by headless peers as separate processes on 127.0.0.1: a server and two
// clients, the second joining once the first has run two seconds of frames.
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/BuilderPrograms.h"
#include "tools/ProcessLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct FixtureSample
{
    float x;
    int counter;
    // The peer's own frame count, and the frame in which its mover last moved.
    int frame;
    int changed;
    // The server frame whose state the mover holds: the server moves it 1/60 a frame.
    int ServerFrame() const { return static_cast<int>(std::lround(x * 60.0f)); }
};

// The "Mover x X, counter N, frame F, changed on frame C" lines of a peer.
std::vector<FixtureSample> FixtureSamples(const ProcessLines::Process& process)
{
    std::vector<FixtureSample> samples;
    for (const ProcessLines::Line& line : process.lines)
    {
        const size_t at = line.text.find("TovakNetPeer: Mover x ");
        FixtureSample sample{0.0f, 0, 0, 0};
        if (at != std::string::npos &&
            std::sscanf(line.text.c_str() + at, "TovakNetPeer: Mover x %f, counter %d, frame %d, changed on frame %d",
                        &sample.x, &sample.counter, &sample.frame, &sample.changed) == 4)
            samples.push_back(sample);
    }
    return samples;
}

// The server's positions around its send number `counter`: its last line from before that send
// and its first from after it. A send carries the mover's and the counter's state of one frame,
// so a client holding that count holds a position between them; the two views' states may
// still land a send apart, hence the margin of one send on each side.
bool ServerXAroundSend(const std::vector<FixtureSample>& server, int counter, float& low, float& high)
{
    bool haveLow = false;
    for (const FixtureSample& sample : server)
    {
        if (sample.counter < counter - 1)
        {
            low = sample.x;
            haveLow = true;
        }
        else if (sample.counter >= counter + 1)
        {
            high = sample.x;
            return haveLow;
        }
    }
    return false;
}
} // namespace

TEST(NetFixture, AServerAndTwoClientProcessesShareTheScene)
{
    TestTempFolder folder;
    const std::string data = folder.Join("NetFixture/Data");
    std::filesystem::create_directories(data);
    std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, data + "/Managed");
    const ProgramRun built =
        RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --net-fixture '" + data + "'");
    ASSERT_EQ(built.status, 0) << built.output;

    const std::string peer = BuildFolderProgram("TovakNetPeer");
    const std::string portFile = folder.Join("port");
    ProcessLines processes;
    ProcessLines::Process* server = processes.Start(
        {peer, "--server", "0", "--players", "2", "--port-file", portFile, "--data", data, "--seconds", "90"});
    ASSERT_NE(server, nullptr);
    std::string port;
    processes.RunUntil(
        [&] {
            std::ifstream in(portFile);
            in >> port;
            return !port.empty();
        },
        20.0);
    ASSERT_FALSE(port.empty()) << server->Output();

    const std::string address = "127.0.0.1:" + port;
    ProcessLines::Process* first = processes.Start({peer, "--client", address, "--stay", "8", "--data", data});
    ASSERT_NE(first, nullptr);
    // The second joins once the first has shown two seconds of the scene.
    processes.RunUntil([&] { return first->Count("TovakNetPeer: Mover x ") >= 2; }, 60.0);
    ProcessLines::Process* second = processes.Start({peer, "--client", address, "--stay", "4", "--data", data});
    ASSERT_NE(second, nullptr);
    // A hang guard: the clients stay for frames of their scene, which a loaded machine runs slowly.
    ASSERT_TRUE(processes.WaitAll(120.0)) << server->Output();

    EXPECT_EQ(server->status, 0) << server->Output();
    EXPECT_EQ(server->Count("NetGreeter: Hello 'welcome'"), 1) << server->Output();
    const std::vector<FixtureSample> served = FixtureSamples(*server);
    int player = 1;
    for (ProcessLines::Process* client : {first, second})
    {
        SCOPED_TRACE("player " + std::to_string(player));
        EXPECT_EQ(client->status, 0) << client->Output();
        // The buffered greeting arrives after the handshake, once.
        const int joined = client->Find("Set player ID to " + std::to_string(player));
        ASSERT_GE(joined, 0) << client->Output();
        EXPECT_GT(client->Find("NetGreeter: Hello 'welcome'", joined), joined) << client->Output();
        EXPECT_EQ(client->Count("NetGreeter: Hello 'welcome'"), 1) << client->Output();

        const std::vector<FixtureSample> samples = FixtureSamples(*client);
        ASSERT_GE(samples.size(), 2u) << client->Output();
        for (size_t i = 1; i < samples.size(); ++i)
        {
            EXPECT_GT(samples[i].x, samples[i - 1].x) << client->Output();
            EXPECT_GT(samples[i].counter, samples[i - 1].counter) << client->Output();
        }
        // Matched by the server's send count, not by when the lines were read: on a loaded
        // machine a peer's lines may reach us seconds late.
        int bracketed = 0;
        for (const FixtureSample& sample : samples)
        {
            float low = 0.0f, high = 0.0f;
            if (ServerXAroundSend(served, sample.counter, low, high))
            {
                ++bracketed;
                EXPECT_GE(sample.x, low) << "counter " << sample.counter << "\n" << server->Output();
                EXPECT_LE(sample.x, high) << "counter " << sample.counter << "\n" << server->Output();
            }
        }
        EXPECT_GT(bracketed, 0) << client->Output() << server->Output();

        // The lag in frames of the peers' stepped clocks, from the frame each state arrived in,
        // not from when the lines reached us. The client's newest state is never older than
        // kStaleFrames of its frames (the server sends 15 times a second, about every 4 frames).
        // The client's frame at a state's arrival less the server frame that state holds is the
        // offset of the two frame counts plus the lag; both peers count 60 frames a second of
        // their pace, missed ones included, so the offset holds and the spread is the lag's own.
        // It stays within kLagSpreadFrames (a fifth of a second; 1 to 5 frames seen on a loaded
        // machine), while a client reading its packets slower than they come grows it without
        // end (reading on every third frame only: 40 to 100 frames).
        constexpr int kStaleFrames = 12;
        constexpr int kLagSpreadFrames = 12;
        int fewestBehind = 0, mostBehind = 0;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const FixtureSample& sample = samples[i];
            EXPECT_LE(sample.frame - sample.changed, kStaleFrames) << "frame " << sample.frame << "\n"
                                                                    << client->Output();
            const int behind = sample.changed - sample.ServerFrame();
            fewestBehind = i == 0 ? behind : std::min(fewestBehind, behind);
            mostBehind = i == 0 ? behind : std::max(mostBehind, behind);
        }
        EXPECT_LE(mostBehind - fewestBehind, kLagSpreadFrames) << client->Output() << server->Output();
        ++player;
    }

    // Player 1's pair of views appears on every peer with the same IDs, then player 2's destroy
    // takes it out everywhere.
    std::string appeared;
    for (ProcessLines::Process* process : {first, server, second})
    {
        const int at = process->Find("NetPair: appeared with views ");
        ASSERT_GE(at, 0) << process->Output();
        EXPECT_EQ(process->Count("NetPair: appeared with views "), 1) << process->Output();
        const std::string& line = process->lines[static_cast<size_t>(at)].text;
        const std::string views = line.substr(line.find("views ") + 6);
        EXPECT_NE(views.find("AllocatedID: "), std::string::npos) << line;
        if (appeared.empty())
            appeared = views;
        EXPECT_EQ(views, appeared) << process->Output();
        EXPECT_GT(process->Find("NetPair: removed the views " + appeared, at), at) << process->Output();
    }
    EXPECT_GE(second->Find("NetPair: player 2 destroys the pair"), 0) << second->Output();
    // Each peer ends with the job scheduler's workers still alive: its semaphore must not be torn
    // down under them.
    for (ProcessLines::Process* process : {first, server, second})
        EXPECT_EQ(process->Count("Failed to close a semaphore"), 0) << process->Output();
}

TEST(NetFixture, ARelativeDataFolderIsTakenFromTheWorkingFolder)
{
    TestTempFolder folder;
    const std::string data = folder.Join("NetFixture/Data");
    std::filesystem::create_directories(data);
    std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, data + "/Managed");
    const ProgramRun built =
        RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --net-fixture '" + data + "'");
    ASSERT_EQ(built.status, 0) << built.output;

    // No player comes, so the server ends after its second with 1 whether it started or not:
    // what tells is that it loaded the scene.
    const ProgramRun served = RunProgram("cd '" + folder.Join("NetFixture") + "' && '" +
                                         BuildFolderProgram("TovakNetPeer") +
                                         "' --server 0 --data ./Data/ --seconds 1");
    EXPECT_EQ(served.status, 1) << served.output;
    EXPECT_EQ(served.output.find("cannot start"), std::string::npos) << served.output;
    EXPECT_EQ(served.output.find("Failed to read file"), std::string::npos) << served.output;
}
