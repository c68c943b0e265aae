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
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    const std::filesystem::path self(std::string(path, static_cast<size_t>(length)));
    return (self.parent_path().parent_path() / "TovakNetPeer").string();
}

struct NetPeerToolRun
{
    FILE* pipe = nullptr;
    std::string output;
    int status = -1;

    void Start(const std::string& arguments)
    {
        const std::string command = "'" + NetPeerToolPath() + "' " + arguments + " 2>&1 </dev/null";
        pipe = popen(command.c_str(), "r");
    }
    void Finish()
    {
        if (!pipe)
            return;
        std::array<char, 4096> buffer;
        size_t read = 0;
        while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), read);
        const int raw = pclose(pipe);
        pipe = nullptr;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};
} // namespace

TEST(TovakNetPeer, KitListenerAndClientAsTwoProcesses)
{
    ASSERT_TRUE(std::filesystem::exists(NetPeerToolPath())) << NetPeerToolPath();
    TestTempFolder folder;
    const std::string portFile = folder.Join("port");
    NetPeerToolRun listener;
    listener.Start("--kit-listen 0 --port-file '" + portFile + "' --seconds 20");
    ASSERT_NE(listener.pipe, nullptr);
    std::string port;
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
    client.Finish();
    listener.Finish();

    EXPECT_EQ(client.status, 0) << client.output;
    EXPECT_TRUE(std::regex_search(client.output, std::regex("TovakNetPeer: connected to 127\\.0\\.0\\.1:" + port +
                                                            ", guid [0-9]+\n")))
        << client.output;
    EXPECT_NE(client.output.find("TovakNetPeer: sent 3 messages, all acknowledged\nTovakNetPeer: disconnected\n"),
              std::string::npos)
        << client.output;

    EXPECT_EQ(listener.status, 0) << listener.output;
    EXPECT_NE(listener.output.find("TovakNetPeer: listening on 127.0.0.1:" + port + "\n"), std::string::npos)
        << listener.output;
    EXPECT_TRUE(std::regex_search(listener.output,
                                  std::regex("TovakNetPeer: 127\\.0\\.0\\.1:[0-9]+ connected, guid [0-9]+\n")))
        << listener.output;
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
    for (const char* arguments : {"", "--bogus", "--kit-listen", "--kit-listen 70000", "--kit-connect nowhere",
                                  "--kit-listen 0 --kit-connect 127.0.0.1:1", "--bytes 3 --kit-connect 127.0.0.1:1"})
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
}
