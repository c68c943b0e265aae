// TovakNetPeer: networking roles a user runs from a terminal, over UDP on 127.0.0.1.
//   --kit-listen PORT [--port-file F] [--seconds S]   accept clients of the kit and check their messages
//   --kit-connect HOST:PORT [--messages N] [--bytes B] send N reliable-ordered messages and leave
//   --server PORT [--players N] [--seconds S]         a network manager serving N players in turn
//   --client HOST:PORT [--stay S]                     a network manager that connects, stays, leaves
//   --password TEXT                                   with --server or --client: the password the
//                                                     server asks for, or the one the client gives
//   --data DIR                                        with --server or --client: run the Data folder's
//                                                     level 0 headless around the manager
//   --proxy HOST:PORT, --facilitator HOST:PORT        with --server or --client: through a proxy, or
//                                                     with NAT punch-through (the client names the
//                                                     server's GUID instead of HOST:PORT)
//   --fake-facilitator PORT, --fake-proxy PORT, --fake-tester PORT [--nat-type N],
//   --fake-master-server PORT [--seconds S]
//                                                     stand-ins of the outside services, for tests
#include "Platform/NetKit/NetPeer.h"
#include "Platform/NetKit/NetWire.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/TestSupport/Net/FakeNetServices.h"
#include "tools/NetPeer/ScenePeer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace
{
// First byte of a test message. Listen tells messages from the kit's own notices by this byte
// alone, so it has to differ from the kNet numbers tested there.
constexpr uint8_t kMessageNumber = 130;
// One byte of number plus two 32-bit values: 1 + 4 + 4 = 9. Connect starts its pattern at this
// offset and Listen checks from it, so a change to the header has to change this too.
constexpr size_t kMessageHeader = 9; // number, index, count

// Flushes after each line because stdout is block-buffered when it goes to a pipe or a file; a
// program reading the output would otherwise see nothing until the buffer filled or the process
// ended.
void Say(const std::string& line)
{
    std::printf("TovakNetPeer: %s\n", line.c_str());
    std::fflush(stdout);
}

// Ends the process with code 2, so callers use it in the middle of a check and go on as if the
// value were good; none of them handles a return.
[[noreturn]] void Usage(const std::string& problem)
{
    std::fprintf(stderr, "TovakNetPeer: %s (see --help)\n", problem.c_str());
    std::exit(2);
}

// The defaults in parentheses are typed by hand and repeat the initial values of the variables in
// main, so the two have to be changed together.
void Help()
{
    std::printf("--kit-listen PORT     accept kit clients on 127.0.0.1:PORT (0: any free port)\n"
                "--port-file FILE      with --kit-listen, --server or a --fake- service: write the port listened on to FILE\n"
                "--seconds S           with --kit-listen: give up after S seconds without a client (20)\n"
                "--kit-connect H:PORT  connect to a listener and send messages\n"
                "--messages N          with --kit-connect: how many messages (100)\n"
                "--bytes B             with --kit-connect: bytes per message (at least 9; 1024)\n"
                "--server PORT         run a network manager as server on PORT\n"
                "--players N           with --server: end once N players have connected and left (1)\n"
                "--client H:PORT       run a network manager as client of a server\n"
                "--stay S              with --client: seconds to stay connected (1); with --data, seconds of\n"
                "                      the scene's frames, 60 a second\n"
                "--password TEXT       with --server: the password players must give; with --client: the one to give\n"
                "--data DIR            with --server or --client: boot the engine on the Data folder DIR, run its\n"
                "                      level 0 at 60 frames a second and print the net fixture's state\n"
                "--proxy H:PORT        with --server or --client: serve or connect through that proxy\n"
                "--facilitator H:PORT  with --server: serve with NAT punch-through through that facilitator;\n"
                "                      with --client: the client's target is the server's GUID, reached through it\n"
                "--guid-file FILE      with --server: write the server's GUID to FILE (with --facilitator, once\n"
                "                      the server has reached it)\n"
                "--fake-facilitator P  run a stand-in NAT facilitator on 127.0.0.1:P for --seconds S (20)\n"
                "--fake-proxy P        run a stand-in proxy on 127.0.0.1:P for --seconds S\n"
                "--fake-tester P       run a stand-in connection tester on 127.0.0.1:P for --seconds S\n"
                "--fake-master-server P  run a stand-in master server on 127.0.0.1:P for --seconds S\n"
                "--nat-type N          with --fake-tester: the NAT type byte it reports (0 to 9; 1)\n"
                "--help                print these options and exit\n");
}

// Accepts text only if strtol consumes it to the end: "12x" stops at the x and is refused, and so
// is "abc", where nothing is consumed. Text too large for a long comes back clamped to the type's
// limit, which the callers' ranges then exclude. A null or empty text returns false before value
// is touched; after any other failure value may hold a number out of range.
bool ParseNumber(const char* text, long minimum, long maximum, long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= minimum && value <= maximum;
}

// Filler that depends on both the message and the position, so bytes shifted within a message or
// taken from another one show up. Message 1 at offset 9 gives 131 + 63 = 194; message 2 gives 262
// + 63 = 325, kept as 69. Connect writes with it and Listen compares with it.
uint8_t PatternByte(uint32_t index, size_t at)
{
    return static_cast<uint8_t>(index * 131u + at * 7u);
}

// Declared ahead because Listen uses it before its definition further down.
void WritePortFile(const std::string& portFile, int port);

// Pause between polls: Receive and Pump are called in loops that would otherwise keep a processor
// core busy.
void Wait()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Returns 0 as soon as one client has left, 1 if none came in time and 2 if the port could not be
// opened. Damaged messages are reported in the output but do not change the result.
int Listen(long port, const std::string& portFile, long seconds)
{
    std::unique_ptr<NetPeer> peer = CreateNetPeer();
    if (!peer->Startup(8, 1, static_cast<uint16_t>(port)))
    {
        Say("cannot listen on port " + std::to_string(port));
        return 2;
    }
    peer->SetMaximumIncomingConnections(4);
    // The address is asked of the peer after Startup rather than built from the argument, because
    // port 0 means any free port and the real one is known only now.
    const SystemAddress self = peer->GetInternalID();
    Say("listening on " + self.ToString());
    // Written only once the peer is listening, so whoever waits for the file can connect as soon
    // as it appears.
    WritePortFile(portFile, self.port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool anyClient = false;
    for (;;)
    {
        // Takes all waiting packets before pausing. Each packet has to go back through
        // DeallocatePacket, on the early return as well as at the end of the loop body.
        while (NetPacket* packet = peer->Receive())
        {
            const std::string from = packet->systemAddress.ToString();
            const uint8_t number = packet->data[0];
            if (number == kNetNewIncomingConnection)
            {
                anyClient = true;
                Say(from + " connected, guid " + packet->guid.ToString());
            }
            else if (number == kNetDisconnectionNotification || number == kNetConnectionLost)
            {
                // The first client to leave ends the run, by notice or by a lost connection, even
                // if others are still connected.
                Say(from + (number == kNetDisconnectionNotification ? " disconnected (notice)" : " disconnected (lost)"));
                peer->DeallocatePacket(packet);
                peer->Shutdown(0);
                return 0;
            }
            else if (number == kMessageNumber && packet->length >= kMessageHeader)
            {
                // The reader starts behind the number byte, so it reads the index and then the
                // count, in the order Connect wrote them.
                NetWireReader in(packet->data + 1, packet->length - 1);
                uint32_t index = 0, count = 0;
                in.U32(index);
                in.U32(count);
                // A message of exactly 9 bytes has no filler, so the loop below does not run and
                // the message counts as intact.
                bool intact = true;
                for (size_t at = kMessageHeader; at < packet->length; ++at)
                    intact = intact && packet->data[at] == PatternByte(index, at);
                Say("message " + std::to_string(index) + " of " + std::to_string(count) + ", " +
                    std::to_string(packet->length) + " bytes, " + (intact ? "intact" : "damaged"));
            }
            peer->DeallocatePacket(packet);
        }
        // The time limit covers only the wait for a first client. Once one has connected, the loop
        // runs until a client leaves.
        if (!anyClient && std::chrono::steady_clock::now() > deadline)
        {
            Say("no client came within " + std::to_string(seconds) + " s");
            peer->Shutdown(0);
            return 1;
        }
        Wait();
    }
}

// Returns 0 only after every message has been acknowledged, and 1 for each failure of the
// connection or of sending. A malformed target ends the process through Usage.
int Connect(const std::string& target, long messages, long bytes)
{
    const size_t colon = target.rfind(':');
    long port = 0;
    if (colon == std::string::npos || !ParseNumber(target.c_str() + colon + 1, 1, 65535, port))
        Usage("--kit-connect needs HOST:PORT");
    const std::string host = target.substr(0, colon);
    std::unique_ptr<NetPeer> peer = CreateNetPeer();
    if (!peer->Startup(2, 1, 0))
    {
        Say("cannot open a socket");
        return 1;
    }
    // A true result means only that the attempt has begun. Whether it succeeded arrives later as a
    // packet, which the loop below waits for.
    if (!peer->Connect(host.c_str(), static_cast<uint16_t>(port), "", 0))
    {
        Say("connection attempt refused");
        return 1;
    }
    SystemAddress server;
    for (bool waiting = true; waiting;)
    {
        while (NetPacket* packet = peer->Receive())
        {
            const uint8_t number = packet->data[0];
            if (number == kNetConnectionRequestAccepted)
            {
                // The address is taken from the accepting packet, and the calls below that send,
                // count acknowledgements and test the connection all name the server by it.
                server = packet->systemAddress;
                Say("connected to " + server.ToString() + ", guid " + packet->guid.ToString());
                waiting = false;
            }
            else if (number >= kNetConnectionAttemptFailed && number <= kNetInvalidPassword)
            {
                // The branch takes a whole range of numbers as failures, so it depends on the
                // order in which the kit numbers them: a number placed between the two ends would
                // also end the run here.
                Say("connection attempt failed (" + std::to_string(number) + ")");
                peer->DeallocatePacket(packet);
                peer->Shutdown(0);
                return 1;
            }
            peer->DeallocatePacket(packet);
        }
        if (waiting)
            Wait();
    }
    // Messages are numbered from 1 so that the listener's report reads "1 of 100" up to "100 of
    // 100". With 0 messages the loop is skipped and the program connects and leaves.
    for (long k = 1; k <= messages; ++k)
    {
        NetWireWriter out;
        out.U8(kMessageNumber);
        out.U32(static_cast<uint32_t>(k));
        out.U32(static_cast<uint32_t>(messages));
        // Fills up to the requested size, header included: 1024 bytes are 9 of header and 1015 of
        // pattern. The option's minimum of 9 keeps the header from exceeding the size asked for.
        for (size_t at = kMessageHeader; at < static_cast<size_t>(bytes); ++at)
            out.U8(PatternByte(static_cast<uint32_t>(k), at));
        // Success here means queued, not delivered; delivery is established by the wait for
        // acknowledgements below.
        if (!peer->Send(out.Data(), static_cast<uint32_t>(out.Size()), kNetHighPriority, kNetReliableOrdered, 0, server))
        {
            Say("message " + std::to_string(k) + " could not be queued");
            return 1;
        }
    }
    // One limit of 30 seconds for all outstanding acknowledgements together, not for each message.
    // It starts after the last message has been queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (peer->GetUnacknowledgedCount(server) > 0)
    {
        if (!peer->IsConnected(server) || std::chrono::steady_clock::now() > deadline)
        {
            Say("the listener went away before every message was acknowledged");
            return 1;
        }
        // Nothing that arrives at this stage matters to the result, but the packets still have to
        // be taken and given back.
        while (NetPacket* packet = peer->Receive())
            peer->DeallocatePacket(packet);
        Wait();
    }
    Say("sent " + std::to_string(messages) + " messages, all acknowledged");
    peer->Shutdown(200);
    Say("disconnected");
    return 0;
}

// Engine roles: one network manager in slot 15, updated 60 times a second; with a Data folder
// the manager is the folder's and runs inside the player loop of its level 0.
struct EngineRole
{
    // The sink is installed as a plain function without an object, so what it learns is kept in
    // function-local statics that Serve and Join poll between frames. They are never reset, which
    // limits a process to one role.
    static int& Connected()
    {
        static int count = 0;
        return count;
    }
    static int& Disconnected()
    {
        static int count = 0;
        return count;
    }
    // 0 stands for no failure; any other value is the argument of OnFailedToConnect and makes Join
    // give up.
    static int& Failure()
    {
        static int code = 0;
        return code;
    }
    static bool& JoinedServer()
    {
        static bool joined = false;
        return joined;
    }
    static bool& ForwardToScripts()
    {
        static bool forward = false;
        return forward;
    }
    // Receives the network messages the manager raises, prints each one, and records the four that
    // the waiting loops depend on. The names are compared as text, so they have to match the
    // engine's message names exactly.
    static void Sink(const MessageIdentifier& message, int argument, bool hasArgument)
    {
        const std::string name = message.messageName;
        Say(hasArgument ? name + " " + std::to_string(argument) : name);
        if (name == "OnPlayerConnected")
            ++Connected();
        else if (name == "OnPlayerDisconnected")
            ++Disconnected();
        else if (name == "OnFailedToConnect")
            Failure() = argument;
        else if (name == "OnConnectedToServer")
            JoinedServer() = true;
        // Set only when a Data folder is loaded: the scene's scripts then get the message too,
        // after it has been counted here. A bare manager has no scene to pass it to.
        if (ForwardToScripts())
        {
            MessageData data = hasArgument ? MessageData::Int(argument) : MessageData();
            SendMessageToEveryActiveGameObject(message, data);
        }
    }
    // Clock for the bare manager. It is monotonic, so a change of the system's time does not
    // disturb the manager's timing; its zero point is arbitrary and only differences mean
    // anything.
    static double Seconds(void*)
    {
        using namespace std::chrono;
        return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
    }

    NetworkManager* manager = nullptr;
    // True only for the manager that Start creates itself. The one from a scene belongs to the
    // scene and must not be destroyed here.
    bool owned = false;
    std::unique_ptr<ScenePeer> scene;

    // Without a Data folder a bare manager of its own; false when the folder does not start.
    bool Start(const std::string& dataFolder)
    {
        if (dataFolder.empty())
        {
            // The classes have to be registered and initialised before an object of one can be
            // created by its class ID.
            RegisterAllClasses();
            Object::InitializeAllClasses();
            manager = static_cast<NetworkManager*>(
                CreateObjectOfClass(NetworkManager::GetClassIDStatic(), 0, kMemNetwork, kCreateObjectDefault));
            SetManagerInContext(kNetworkManager, manager);
            manager->SetClock(&Seconds, nullptr);
            owned = true;
        }
        else
        {
            scene = std::make_unique<ScenePeer>();
            // On failure manager stays null, so callers have to return without using it. The
            // destructor copes with that state, since owned is still false.
            if (!scene->Start(dataFolder))
                return false;
            manager = scene->GetManager();
            ForwardToScripts() = true;
        }
        manager->SetDebugLevel(1);
        // Installed last, when the manager is there and the forwarding flag is set, and before the
        // caller starts a server or a connection, so that no result of either is missed.
        SetNetworkMessageSink(&Sink);
        return true;
    }
    ~EngineRole()
    {
        // Removed before the manager or the scene goes, so that messages raised during teardown no
        // longer reach the counters or the scene's objects.
        SetNetworkMessageSink(nullptr);
        if (owned)
            DestroySingleObject(manager);
        if (scene)
            ScenePeer::EndForProcessExit();
    }
    // One step of either kind of role. The waiting loops have to keep calling it, because the
    // network makes progress only through these updates.
    void Frame()
    {
        if (scene)
        {
            scene->CatchUpPace();
            // Only the server moves the object, and it does so before the frame runs, so that this
            // frame already works with the new position.
            if (manager->IsServer())
                scene->MoveMover();
            scene->Frame();
            // The report is asked for first and so on every frame, connected or not; the state is
            // printed only while the manager is a server or a client.
            if (scene->TakeSecondReport() && (manager->IsServer() || manager->IsClient()))
                Say(scene->DescribeFixture());
            return;
        }
        manager->NetworkUpdate();
        // About a sixtieth of a second. The time the update takes comes on top, so bare frames run
        // slightly slower than 60 a second; Join therefore measures a bare manager's stay by the
        // clock, not by frames.
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
};

// Writes under a temporary name and renames at the end, so a program waiting for the file finds it
// either absent or complete, never half written. An empty name means no file was asked for.
void WritePortFile(const std::string& portFile, int port)
{
    if (portFile.empty())
        return;
    std::ofstream out(portFile + ".tmp");
    out << port << "\n";
    out.close();
    std::rename((portFile + ".tmp").c_str(), portFile.c_str());
}

// The outside services an engine role goes through.
struct ServiceOptions
{
    std::string proxy;
    std::string facilitator;
    std::string guidFile;
    std::string password;
};

SystemAddress ServiceAddress(const std::string& text, const char* option)
{
    SystemAddress address;
    // The separate search for a colon insists on a port being written out, whatever FromString
    // makes of a bare host.
    if (!address.FromString(text.c_str()) || text.find(':') == std::string::npos)
        Usage(std::string(option) + " needs HOST:PORT");
    return address;
}

// Has to run after EngineRole::Start, which provides the manager, and before the server or
// connection is started, as both callers do.
void UseServices(NetworkManager& manager, const ServiceOptions& services)
{
    if (!services.proxy.empty())
    {
        manager.SetUseProxy(true);
        manager.SetProxyAddress(ServiceAddress(services.proxy, "--proxy"));
    }
    if (!services.facilitator.empty())
        manager.SetFacilitatorAddress(ServiceAddress(services.facilitator, "--facilitator"));
}

// Returns 0 once enough players have come and gone, 1 if the role does not start or time runs out,
// and 2 if the manager cannot open its server.
int Serve(long port, long players, long seconds, const std::string& portFile, const std::string& dataFolder,
          const ServiceOptions& services)
{
    EngineRole role;
    if (!role.Start(dataFolder))
        return 1;
    UseServices(*role.manager, services);
    if (role.manager->InitializeServer(4, static_cast<int>(port), !services.facilitator.empty()) != 0)
        return 2;
    // Set before the first frame runs, so no player is handled without it.
    role.manager->SetIncomingPassword(services.password);
    // A single limit for the whole run: time spent waiting for the facilitator is taken from the
    // time left for the players.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (!services.guidFile.empty())
    {
        // A client that asks the facilitator for this GUID before the server has reached it is
        // told the target is not connected, so the GUID is given out only once it is.
        const SystemAddress facilitator = role.manager->GetFacilitatorAddress();
        while (!services.facilitator.empty() && !role.manager->GetPeer().IsConnected(facilitator))
        {
            if (std::chrono::steady_clock::now() > deadline)
                return 1;
            role.Frame();
        }
        std::ofstream out(services.guidFile + ".tmp");
        // Written in decimal because Join reads the GUID back in base 10.
        out << role.manager->GetPeer().GetMyGUID().g << "\n";
        out.close();
        std::rename((services.guidFile + ".tmp").c_str(), services.guidFile.c_str());
    }
    if (role.scene && !role.scene->SendGreeting())
        Say("the Data folder has no greeter");
    // Comes after the GUID file and the greeting, so whoever sees the port file can rely on the
    // GUID file being there as well.
    WritePortFile(portFile, role.manager->GetPort());
    // Both totals have to reach the number asked for, so the last player is waited out too. With 2
    // players, two arrivals and one departure keep the loop running. Unlike in Listen, the time
    // limit also applies while players are connected.
    while (EngineRole::Connected() < players || EngineRole::Disconnected() < players)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return 1;
        role.Frame();
    }
    role.manager->Disconnect(200, true);
    return 0;
}

// A fake outside service for the time given; every line it logs is printed.
int RunService(const std::string& kind, long port, long seconds, long natType, const std::string& portFile)
{
    std::unique_ptr<FakeNetService> service;
    if (kind == "facilitator")
        service = std::make_unique<FakeNatFacilitator>(CreateNetPeer());
    else if (kind == "proxy")
        service = std::make_unique<FakeProxy>(CreateNetPeer());
    else if (kind == "master-server")
        service = std::make_unique<FakeMasterServer>(CreateNetPeer());
    else
    {
        // Any kind not named above becomes the tester. It is held by its own type first because
        // the NAT type is set on that class, then handed over as a general service.
        auto tester = std::make_unique<FakeConnectionTester>(CreateNetPeer());
        tester->SetNatType(static_cast<uint8_t>(natType));
        service = std::move(tester);
    }
    // Connected before Start, so that lines logged while starting are printed as well.
    service->onLine = [](const std::string& line) { Say(line); };
    if (!service->Start(static_cast<uint16_t>(port)))
    {
        Say("cannot listen on port " + std::to_string(port));
        return 2;
    }
    Say(kind + " on " + service->GetAddress().ToString());
    WritePortFile(portFile, service->GetAddress().port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        service->Pump();
        Wait();
    }
    // Running out of time is the normal end of a service, hence success.
    return 0;
}

// Returns 0 after a full stay and 1 if the role does not start, the connection fails or the server
// is lost early.
int Join(const std::string& target, long stay, const std::string& dataFolder, const ServiceOptions& services)
{
    const size_t colon = target.rfind(':');
    long port = 0;
    uint64_t guid = 0;
    if (!services.facilitator.empty())
    {
        char* end = nullptr;
        guid = std::strtoull(target.c_str(), &end, 10);
        if (target.empty() || *end != '\0')
            Usage("--client with --facilitator needs the server's GUID");
    }
    else if (colon == std::string::npos || !ParseNumber(target.c_str() + colon + 1, 1, 65535, port))
        Usage("--client needs HOST:PORT");
    EngineRole role;
    if (!role.Start(dataFolder))
        return 1;
    UseServices(*role.manager, services);
    const int started = services.facilitator.empty()
                            ? role.manager->Connect(target.substr(0, colon), static_cast<int>(port), 0,
                                                    services.password)
                            : role.manager->ConnectToGUID(guid, 0, 0, services.password);
    if (started != 0)
        return 1;
    // This limit is fixed; the --seconds option does not reach the client.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!EngineRole::JoinedServer())
    {
        if (EngineRole::Failure() != 0 || std::chrono::steady_clock::now() > deadline)
            return 1;
        role.Frame();
    }
    // A scene stays for its own frames, so that what its scripts do in that time happens however
    // slowly a loaded machine runs them; a bare manager stays for the time.
    const auto leave = std::chrono::steady_clock::now() + std::chrono::seconds(stay);
    // With a scene, a stay of 2 means exactly 120 frames, however long they take. A stay of 0
    // leaves right after joining in both cases.
    for (long frame = 0; role.scene ? frame < stay * 60 : std::chrono::steady_clock::now() < leave; ++frame)
    {
        // Being dropped before the stay is over counts as a failure.
        if (!role.manager->IsClient())
            return 1;
        role.Frame();
    }
    role.manager->Disconnect(200, true);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string listen, connect, portFile, client, dataFolder, service;
    ServiceOptions services;
    // A serverPort of -1 means that --server was not given; 0 cannot serve for that, since it asks
    // for any free port.
    long seconds = 20, messages = 100, bytes = 1024, serverPort = -1, players = 1, stay = 1, servicePort = 0;
    long natType = 1;
    bool haveListen = false, haveConnect = false, haveClient = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Null when the option is the last argument. Options that take a value step over it by
        // advancing i themselves.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the option's value into out and skips it. A missing value arrives as null, which
        // ParseNumber refuses, so it leads to the same message as a bad number.
        const auto number = [&](long minimum, long maximum, long& out) {
            if (!ParseNumber(value, minimum, maximum, out))
                Usage(option + " needs a whole number from " + std::to_string(minimum) + " to " +
                      std::to_string(maximum));
            ++i;
        };
        if (option == "--help")
        {
            Help();
            return 0;
        }
        else if (option == "--kit-listen")
        {
            long port = 0;
            number(0, 65535, port);
            listen = std::to_string(port);
            haveListen = true;
        }
        else if (option == "--kit-connect")
        {
            if (value == nullptr)
                Usage("--kit-connect needs HOST:PORT");
            connect = value;
            haveConnect = true;
            ++i;
        }
        else if (option == "--server")
            number(0, 65535, serverPort);
        else if (option == "--players")
            number(1, 1000, players);
        else if (option == "--client")
        {
            if (value == nullptr)
                Usage("--client needs HOST:PORT");
            client = value;
            // Kept apart from the text, so that an empty target still counts as a chosen role and
            // is refused by Join with a message about the target.
            haveClient = true;
            ++i;
        }
        else if (option == "--data")
        {
            if (value == nullptr || *value == '\0')
                Usage("--data needs a Data folder");
            dataFolder = value;
            ++i;
        }
        else if (option == "--fake-facilitator" || option == "--fake-proxy" || option == "--fake-tester" ||
                 option == "--fake-master-server")
        {
            // Only one name can be stored, so a second service is refused here; the count of roles
            // below would see just one.
            if (!service.empty())
                Usage("give one of the --fake- services");
            number(0, 65535, servicePort);
            // Drops the 7 characters of "--fake-": "--fake-proxy" becomes "proxy", the name
            // RunService compares with.
            service = option.substr(7);
        }
        else if (option == "--proxy" || option == "--facilitator" || option == "--guid-file" || option == "--password")
        {
            // These four options share one branch; the conditional below picks the field of
            // ServiceOptions that is assigned, with --guid-file as the remaining case. Empty
            // values are refused because an empty field means "not given" everywhere else.
            if (value == nullptr || *value == '\0')
                Usage(option + " needs a value");
            (option == "--proxy"         ? services.proxy
             : option == "--facilitator" ? services.facilitator
             : option == "--password"    ? services.password
                                         : services.guidFile) = value;
            ++i;
        }
        else if (option == "--nat-type")
            number(0, 9, natType);
        else if (option == "--stay")
            number(0, 86400, stay);
        else if (option == "--port-file")
        {
            if (value == nullptr || *value == '\0')
                Usage("--port-file needs a file");
            portFile = value;
            ++i;
        }
        else if (option == "--seconds")
            number(1, 86400, seconds);
        else if (option == "--messages")
            number(0, 1000000, messages);
        else if (option == "--bytes")
            number(static_cast<long>(kMessageHeader), 16 << 20, bytes);
        else
            Usage("unknown option " + option);
    }
    const int roles = (haveListen ? 1 : 0) + (haveConnect ? 1 : 0) + (serverPort >= 0 ? 1 : 0) + (haveClient ? 1 : 0) +
                      (service.empty() ? 0 : 1);
    if (roles != 1)
        Usage("give one of --kit-listen, --kit-connect, --server, --client and the --fake- services");
    if (!service.empty())
        return RunService(service, servicePort, seconds, natType, portFile);
    if (!dataFolder.empty() && serverPort < 0 && !haveClient)
        Usage("--data goes with --server or --client");
    if ((!services.proxy.empty() || !services.facilitator.empty() || !services.password.empty()) && serverPort < 0 &&
        !haveClient)
        Usage("--proxy, --facilitator and --password go with --server or --client");
    if (serverPort >= 0)
        return Serve(serverPort, players, seconds, portFile, dataFolder, services);
    if (haveClient)
        return Join(client, stay, dataFolder, services);
    // The text was made from a number already checked during parsing, so it is converted back
    // without another check.
    if (haveListen)
        return Listen(std::strtol(listen.c_str(), nullptr, 10), portFile, seconds);
    // Exactly one role was given and the others have returned, so this can only be --kit-connect.
    return Connect(connect, messages, bytes);
}
