/*
 * Runs the command-line tool as separate processes on the loopback address and judges it by exit
 * status and printed text. The usual path is to start a long-running process on port 0, wait until
 * it has written its real port or GUID to a file in a temporary folder, build the next command
 * line from that word, and then collect the processes with Finish. Output and status mean
 * something only after Finish, which blocks until the process has ended. One test also plays a
 * peer itself, inside the test process, against a tool that acts as NAT tester.
 */
#include "Platform/NetKit/NatPlugins.h"
#include "Platform/NetKit/NetPeer.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace
{
// The tool lands in the build folder's root, one above the test executables.
std::string NetPeerToolPath()
{
    char path[PATH_MAX];
    // readlink adds no terminating null, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    const std::filesystem::path self(std::string(path, static_cast<size_t>(length)));
    // The first parent_path drops the executable's name and the second its folder:
    // /build/tests/SomeTests leads to /build/TovakNetPeer. An empty result, from a failed
    // readlink, is caught by the exists checks in the tests.
    return (self.parent_path().parent_path() / "TovakNetPeer").string();
}

// One run of the tool through the shell. Start launches it and returns at once, so several runs
// can overlap; Finish collects the output and the exit status. The status stays -1 until then,
// which no expected value matches.
struct NetPeerToolRun
{
    FILE* pipe = nullptr;
    std::string output;
    int status = -1;

    void Start(const std::string& arguments)
    {
        // The path is quoted here, but the arguments reach the shell as they are, so callers put
        // their own quotes around file paths. Error output joins the normal output in one text,
        // and the empty input keeps the tool from waiting on the terminal.
        const std::string command = "'" + NetPeerToolPath() + "' " + arguments + " 2>&1 </dev/null";
        pipe = popen(command.c_str(), "r");
    }
    void Finish()
    {
        if (!pipe)
            return;
        std::array<char, 4096> buffer;
        size_t read = 0;
        // Reads until the process closes its output. Emptying the pipe before pclose matters,
        // because a process with more to print than the pipe holds would block and never exit.
        while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), read);
        const int raw = pclose(pipe);
        pipe = nullptr;
        // pclose returns a wait status, not the exit code: an exit with 2 has to be unpacked to
        // give 2. Anything but a normal exit becomes -1.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

// The first word a process writes to the file, once it is there (empty after about 10 s).
std::string WaitForFileWord(const std::string& path)
{
    std::string word;
    for (int i = 0; i < 2000 && word.empty(); ++i)
    {
        // The file is opened anew in each round. While it is missing or still empty the extraction
        // fails and leaves the word empty, so both cases simply mean another 5 ms of waiting.
        std::ifstream in(path);
        in >> word;
        if (word.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return word;
}
} // namespace

TEST(TovakNetPeer, KitListenerAndClientAsTwoProcesses)
{
    ASSERT_TRUE(std::filesystem::exists(NetPeerToolPath())) << NetPeerToolPath();
    TestTempFolder folder;
    const std::string portFile = folder.Join("port");
    NetPeerToolRun listener;
    // Port 0 leaves the choice of a free port to the system, so tests do not collide on a fixed
    // number. The port file is how the test learns which one it became.
    listener.Start("--kit-listen 0 --port-file '" + portFile + "' --seconds 20");
    ASSERT_NE(listener.pipe, nullptr);
    std::string port;
    // Polls up to 2000 times with 5 ms between, about 10 s, so a listener that never starts fails
    // the test instead of hanging it.
    for (int i = 0; i < 2000 && port.empty(); ++i)
    {
        std::ifstream in(portFile);
        in >> port;
        if (port.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(port.empty());

    NetPeerToolRun client;
    client.Start("--kit-connect 127.0.0.1:" + port + " --messages 3 --bytes 4096");
    // Both runs are finished before the first check, so each failure message can show the complete
    // output.
    client.Finish();
    listener.Finish();

    EXPECT_EQ(client.status, 0) << client.output;
    // The GUID is not known in advance, so this line needs a pattern. The dots of the address are
    // escaped, as a bare dot would match any character.
    EXPECT_TRUE(std::regex_search(client.output, std::regex("TovakNetPeer: connected to 127\\.0\\.0\\.1:" + port +
                                                            ", guid [0-9]+\n")))
        << client.output;
    // The two lines are searched as one text: the disconnect must directly follow the report that
    // all messages were acknowledged.
    EXPECT_NE(client.output.find("TovakNetPeer: sent 3 messages, all acknowledged\nTovakNetPeer: disconnected\n"),
              std::string::npos)
        << client.output;

    EXPECT_EQ(listener.status, 0) << listener.output;
    EXPECT_NE(listener.output.find("TovakNetPeer: listening on 127.0.0.1:" + port + "\n"), std::string::npos)
        << listener.output;
    EXPECT_TRUE(std::regex_search(listener.output,
                                  std::regex("TovakNetPeer: 127\\.0\\.0\\.1:[0-9]+ connected, guid [0-9]+\n")))
        << listener.output;
    // The numbers repeat the client's command line, three messages of 4096 bytes, and the listener
    // has to report each as intact.
    for (int k = 1; k <= 3; ++k)
        EXPECT_NE(listener.output.find("TovakNetPeer: message " + std::to_string(k) + " of 3, 4096 bytes, intact\n"),
                  std::string::npos)
            << listener.output;
    EXPECT_TRUE(std::regex_search(listener.output,
                                  std::regex("TovakNetPeer: 127\\.0\\.0\\.1:[0-9]+ disconnected \\(notice\\)\n")))
        << listener.output;
}

TEST(TovakNetPeer, BadCommandLinesEndWithStatusTwo)
{
    // Covers no arguments at all, an unknown option, options without their value, a port above
    // 65535, a target without a port, two modes at once, and options with a value or in a mode
    // that the tool refuses. Status 2 sets these apart from a failed connection, which ends with
    // 1.
    for (const char* arguments : {"", "--bogus", "--kit-listen", "--kit-listen 70000", "--kit-connect nowhere",
                                  "--kit-listen 0 --kit-connect 127.0.0.1:1", "--bytes 3 --kit-connect 127.0.0.1:1",
                                  "--kit-listen 0 --password gate", "--server 0 --password"})
    {
        NetPeerToolRun run;
        run.Start(arguments);
        run.Finish();
        EXPECT_EQ(run.status, 2) << arguments << ": " << run.output;
    }
    NetPeerToolRun help;
    help.Start("--help");
    help.Finish();
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--kit-listen PORT"), std::string::npos);
    EXPECT_NE(help.output.find("--password TEXT"), std::string::npos);
}

TEST(TovakNetPeer, EngineServerAndTwoClientsInTurn)
{
    ASSERT_TRUE(std::filesystem::exists(NetPeerToolPath())) << NetPeerToolPath();
    TestTempFolder folder;
    const std::string portFile = folder.Join("port");
    NetPeerToolRun server;
    // The server stays up while several clients come and go, and server.Finish below returns only
    // once it has ended by itself.
    server.Start("--server 0 --players 2 --port-file '" + portFile + "'");
    ASSERT_NE(server.pipe, nullptr);
    std::string port;
    for (int i = 0; i < 2000 && port.empty(); ++i)
    {
        std::ifstream in(portFile);
        in >> port;
        if (port.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(port.empty());

    // The port is taken: a second server ends with 2.
    NetPeerToolRun busy;
    busy.Start("--server " + port);
    busy.Finish();
    EXPECT_EQ(busy.status, 2) << busy.output;
    EXPECT_NE(busy.output.find("Failed to initialize network interface. Is the listen port already in use?"),
              std::string::npos);

    // Each client has ended before the next one starts. The second is still given ID 2, so the
    // number of a player who left is not handed out again here.
    for (int player = 1; player <= 2; ++player)
    {
        NetPeerToolRun client;
        client.Start("--client 127.0.0.1:" + port + " --stay 0");
        client.Finish();
        EXPECT_EQ(client.status, 0) << client.output;
        EXPECT_NE(client.output.find("Running as client. No player ID set yet."), std::string::npos) << client.output;
        EXPECT_NE(client.output.find("Set player ID to " + std::to_string(player)), std::string::npos) << client.output;
        EXPECT_NE(client.output.find("TovakNetPeer: OnConnectedToServer\n"), std::string::npos) << client.output;
        EXPECT_NE(client.output.find("TovakNetPeer: OnDisconnectedFromServer 19\n"), std::string::npos)
            << client.output;
    }
    server.Finish();
    EXPECT_EQ(server.status, 0) << server.output;
    // Each text is looked up on its own, so their order is not checked. They must match the tool's
    // output letter for letter, including its spelling.
    for (const char* line : {"Running as server. Player ID is 0.", "TovakNetPeer: OnServerInitialized 0\n",
                             "TovakNetPeer: OnPlayerConnected 1\n", "TovakNetPeer: OnPlayerDisconnected 1\n",
                             "TovakNetPeer: OnPlayerConnected 2\n", "TovakNetPeer: OnPlayerDisconnected 2\n",
                             "Sent initalization to player 2"})
        EXPECT_NE(server.output.find(line), std::string::npos) << line << "\n" << server.output;

    // The server has ended by now, so nobody answers on this port. The client must give up with
    // status 1 and report the failure, not wait forever.
    NetPeerToolRun lonely;
    lonely.Start("--client 127.0.0.1:" + port + " --stay 0");
    lonely.Finish();
    EXPECT_EQ(lonely.status, 1) << lonely.output;
    EXPECT_NE(lonely.output.find("TovakNetPeer: OnFailedToConnect 15\n"), std::string::npos) << lonely.output;
}

TEST(TovakNetPeer, TheFakeTesterAnswersAKitPeerWithItsNatType)
{
    ASSERT_TRUE(std::filesystem::exists(NetPeerToolPath())) << NetPeerToolPath();
    TestTempFolder folder;
    const std::string portFile = folder.Join("port");
    NetPeerToolRun tester;
    // The tester is told which type to report, so the 3 checked at the end can only have come from
    // its answer: the local variable starts at -1.
    tester.Start("--fake-tester 0 --nat-type 3 --seconds 3 --port-file '" + portFile + "'");
    ASSERT_NE(tester.pipe, nullptr);
    std::string port;
    for (int i = 0; i < 2000 && port.empty(); ++i)
    {
        std::ifstream in(portFile);
        in >> port;
        if (port.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(port.empty());

    std::unique_ptr<NetPeer> peer = CreateNetPeer();
    ASSERT_TRUE(peer->Startup(2, 0, 0));
    NatTypeDetectionClient detection;
    // The plugin is attached before connecting, so it is in place for every packet of the
    // connection.
    peer->AttachPlugin(&detection);
    const SystemAddress address = SystemAddress::Make("127.0.0.1", static_cast<uint16_t>(std::stoi(port)));
    // A true result means only that the attempt has begun. Whether it succeeded arrives later as a
    // packet, and detection waits for that packet below.
    ASSERT_TRUE(peer->Connect("127.0.0.1", address.port, "", 0));
    int type = -1;
    // Bounds the wait: without an answer the loop ends after three seconds with the type still -1,
    // and the check below fails. The steady clock is not disturbed by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (type < 0 && std::chrono::steady_clock::now() < deadline)
    {
        while (NetPacket* packet = peer->Receive())
        {
            // The first byte tells the event, and a detection result carries the type in the
            // second, so the length is checked before that byte is read. Detection starts only
            // once the tester has accepted the connection.
            if (packet->data[0] == kNetConnectionRequestAccepted)
                detection.DetectNATType(address);
            else if (packet->data[0] == kNetNatTypeDetectionResult && packet->length > 1)
                type = packet->data[1];
            // Each received packet goes back to the peer, and only after its bytes have been used.
            peer->DeallocatePacket(packet);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The plugin object is declared after the peer and destroyed first, so it is detached before
    // the peer shuts down.
    peer->DetachPlugin(&detection);
    peer->Shutdown(0);
    tester.Finish();
    EXPECT_EQ(type, 3);
    EXPECT_EQ(tester.status, 0) << tester.output;
    EXPECT_NE(tester.output.find("TovakNetPeer: tester on 127.0.0.1:" + port + "\n"), std::string::npos)
        << tester.output;
    EXPECT_NE(tester.output.find("TovakNetPeer: tester: NAT type 3 for 127.0.0.1:"), std::string::npos)
        << tester.output;
}

TEST(TovakNetPeer, AServerAndAClientMeetThroughTheFakeProxy)
{
    ASSERT_TRUE(std::filesystem::exists(NetPeerToolPath())) << NetPeerToolPath();
    TestTempFolder folder;
    NetPeerToolRun proxy;
    proxy.Start("--fake-proxy 0 --seconds 6 --port-file '" + folder.Join("proxy") + "'");
    const std::string proxyPort = WaitForFileWord(folder.Join("proxy"));
    ASSERT_FALSE(proxyPort.empty());
    // The same option goes to server and client, since both have to use the proxy to meet there.
    // The leading space lets it be appended to any command line.
    const std::string through = " --proxy 127.0.0.1:" + proxyPort;
    NetPeerToolRun server;
    server.Start("--server 0 --seconds 15 --port-file '" + folder.Join("server") + "'" + through);
    const std::string port = WaitForFileWord(folder.Join("server"));
    ASSERT_FALSE(port.empty());

    NetPeerToolRun client;
    // The client names the server by the server's own port, and the proxy only through the added
    // option.
    client.Start("--client 127.0.0.1:" + port + " --stay 1" + through);
    client.Finish();
    server.Finish();
    proxy.Finish();
    EXPECT_EQ(client.status, 0) << client.output;
    EXPECT_EQ(server.status, 0) << server.output;
    EXPECT_NE(client.output.find("TovakNetPeer: OnConnectedToServer\n"), std::string::npos) << client.output;
    // The proxy offers no relay port: the server is player -1 to the world.
    for (const char* line : {"TovakNetPeer: OnServerInitialized -1\n", "TovakNetPeer: OnPlayerConnected 1\n",
                             "TovakNetPeer: OnPlayerDisconnected 1\n"})
        EXPECT_NE(server.output.find(line), std::string::npos) << line << "\n" << server.output;
    // The wording of the proxy's output is left open; it only has to have printed something.
    EXPECT_FALSE(proxy.output.empty());
}

TEST(TovakNetPeer, AClientReachesAServerByItsGUIDThroughTheFakeFacilitator)
{
    ASSERT_TRUE(std::filesystem::exists(NetPeerToolPath())) << NetPeerToolPath();
    TestTempFolder folder;
    NetPeerToolRun facilitator;
    facilitator.Start("--fake-facilitator 0 --seconds 6 --port-file '" + folder.Join("facilitator") + "'");
    const std::string facilitatorPort = WaitForFileWord(folder.Join("facilitator"));
    ASSERT_FALSE(facilitatorPort.empty());
    const std::string through = " --facilitator 127.0.0.1:" + facilitatorPort;
    NetPeerToolRun server;
    // The server writes its GUID to a file, and no port file is asked for, so the test itself
    // never learns the server's port.
    server.Start("--server 0 --seconds 15 --guid-file '" + folder.Join("guid") + "'" + through);
    const std::string guid = WaitForFileWord(folder.Join("guid"));
    ASSERT_FALSE(guid.empty());

    NetPeerToolRun client;
    // The GUID stands where the other tests give an address and port. The client can therefore
    // find the server only with the help of the facilitator, whose address both sides are given.
    client.Start("--client " + guid + " --stay 1" + through);
    client.Finish();
    server.Finish();
    facilitator.Finish();
    EXPECT_EQ(client.status, 0) << client.output;
    EXPECT_EQ(server.status, 0) << server.output;
    EXPECT_NE(client.output.find("TovakNetPeer: OnConnectedToServer\n"), std::string::npos) << client.output;
    EXPECT_NE(server.output.find("TovakNetPeer: OnPlayerConnected 1\n"), std::string::npos) << server.output;
    EXPECT_FALSE(facilitator.output.empty());
}

// The password path from the terminal: a server with --password refuses a client without it or
// with another, and takes the one that gives it.
TEST(TovakNetPeer, AServerWithAPasswordTakesOnlyClientsThatGiveIt)
{
    ASSERT_TRUE(std::filesystem::exists(NetPeerToolPath())) << NetPeerToolPath();
    TestTempFolder folder;
    const std::string portFile = folder.Join("port");
    NetPeerToolRun server;
    server.Start("--server 0 --password gate --port-file '" + portFile + "'");
    ASSERT_NE(server.pipe, nullptr);
    const std::string port = WaitForFileWord(portFile);
    ASSERT_FALSE(port.empty());
    // The empty text adds no option, so the first client gives no password and the second gives
    // another one. Both must end with status 1 and the same failure number.
    for (const char* wrong : {"", " --password wall"})
    {
        NetPeerToolRun refused;
        refused.Start("--client 127.0.0.1:" + port + " --stay 0" + wrong);
        refused.Finish();
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_NE(refused.output.find("TovakNetPeer: OnFailedToConnect 23\n"), std::string::npos) << refused.output;
    }
    NetPeerToolRun client;
    // The same server process takes this client, so two refusals have not stopped it from
    // accepting others.
    client.Start("--client 127.0.0.1:" + port + " --stay 0 --password gate");
    client.Finish();
    EXPECT_EQ(client.status, 0) << client.output;
    server.Finish();
    EXPECT_EQ(server.status, 0) << server.output;
    // The accepted client is player 1 although two came before it: a refused client uses up no
    // player ID.
    EXPECT_NE(server.output.find("TovakNetPeer: OnPlayerConnected 1\n"), std::string::npos) << server.output;
}
