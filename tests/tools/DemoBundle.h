#pragma once

#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/BuilderPrograms.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// Makes the folder a bundle of the demo data, as the data builder writes it, with the built
// managed assemblies linked in; the builder's run (status 0 on success).
inline ProgramRun BuildDemoBundle(const TestTempFolder& bundle)
{
    std::filesystem::create_directories(bundle.Join("Data"));
    std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, bundle.Join("Data/Managed"));
    return RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --data '" + bundle.Join("Data") + "'");
}

// Makes the folder a bundle of the terrain demo (TovakDataBuilder --terrain-demo), with the built
// managed assemblies linked in, which the builder keeps; the builder's run.
inline ProgramRun BuildTerrainDemoBundle(const TestTempFolder& bundle)
{
    std::filesystem::create_directories(bundle.Join("Data"));
    std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, bundle.Join("Data/Managed"));
    return RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --terrain-demo '" + bundle.Join("Data") + "'");
}

// A UDP port of 127.0.0.1 that was free a moment ago.
inline int FreeLoopbackUdpPort()
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(socket);
    return port;
}

// The player's command line on the bundle, with its sandbox and preferences inside it, on a
// fixed step of 1/30 s per frame: what a frame shows then depends on its number only, not on how
// busy the machine is. A bundle's networked demo serves on a port of its own, so that players
// of tests run side by side do not meet.
inline std::string DemoPlayerCommand(const TestTempFolder& bundle, const std::string& arguments)
{
    return "TOVAK_NET_DEMO_PORT=" + std::to_string(FreeLoopbackUdpPort()) + " TOVAK_FIXED_FRAME_RATE=30 TOVAK_SANDBOX_ROOT='" + bundle.Join("Sandbox") + "' '" +
           BuildFolderProgram("TovakPlayer") + "' --bundle '" + bundle.Path() + "' --prefs '" +
           bundle.Join("prefs.plist") + "' " + arguments;
}

// Makes the folder the world demo bundle, as `scripts/play --world-demo` has the builder write it;
// the builder's run (status 0 on success).
inline ProgramRun BuildWorldDemoBundle(const TestTempFolder& bundle)
{
    return RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --world-demo '" + bundle.Path() + "'");
}

// Makes the folder the GUI demo bundle, as the data builder writes it, with the built managed
// assemblies linked in; the builder's run (status 0 on success).
inline ProgramRun BuildGUIDemoBundle(const TestTempFolder& bundle)
{
    std::filesystem::create_directories(bundle.Join("Data"));
    std::filesystem::create_directory_symlink(TOVAK_TEST_MANAGED_DIR, bundle.Join("Data/Managed"));
    return RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --gui-demo '" + bundle.Path() + "'");
}
