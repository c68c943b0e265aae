// RPC arguments and script-observed state through the embedded runtime: packing managed arguments
// against the method's declaration, invoking on arrival, and the BitStream of OnSerializeNetworkView.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/NetworkBindings.h"
#include "Runtime/ExportGenerated/NetworkManagerBindings.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/Net/FakeKitPeer.h"
#include "tests/TestSupport/Net/FakeNetSystem.h"
#include "tests/TestSupport/LogCapture.h"

using MonoBehaviourTesting::Scripts;

namespace
{
// Scripts for the whole suite. Greeter and Echo receive RPCs, and both declare Twice so that one
// call has two candidates on a shared game object. NetApi and MasterApi are static entry points
// that return what they observed as one line of text, with B shortening a bool to 1 or 0. Counter
// sends its fields through a BitStream. The raw literal has no delimiter, so a closing parenthesis
// directly followed by a double quote inside the script text would end it early.
const char* kNetworkScriptSource = R"(
using TovakEngine;
using System.Collections;
public class Greeter : MonoBehaviour
{
    public static bool fail;
    [RPC] void Hello(int n, NetworkMessageInfo info) { Trace.Add("Hello " + n + " " + info.timestamp + " " + info.sender); }
    [RPC] void Only(int n) { Trace.Add("Only " + n); }
    [RPC] void Text(string s) { Trace.Add("Text " + (s == null ? "null" : s.Length.ToString())); }
    [RPC] void Paint(Color c) { Trace.Add("Paint"); }
    [RPC] void Blob(byte[] bytes) { Trace.Add("Blob " + bytes.Length); }
    [RPC] void All(bool b, int i, float f, string s, NetworkPlayer p, NetworkViewID v, Vector3 a, Quaternion q, byte[] bytes)
    {
        Trace.Add("All " + b + " " + i + " " + f + " " + s + " " + p + " " + a.x + "/" + a.y + "/" + a.z + " " + q.y + " " +
                  bytes.Length + ":" + bytes[2]);
    }
    [RPC] IEnumerator Later(int n) { Trace.Add("Later " + n); yield return null; Trace.Add("Later done"); }
    [RPC] void Twice(int n) { Trace.Add("first " + n); if (fail) throw new System.Exception("first failed"); }
    void Plain(int n) { Trace.Add("Plain"); }
}
public static class NetApi
{
    static string B(bool b) { return b ? "1" : "0"; }
    public static string Players()
    {
        NetworkPlayer none = NetworkPlayer.unassigned;
        NetworkPlayer other = new NetworkPlayer();
        return none + " " + none.GetHashCode() + " " + (none == Network.player) + " " + (none.ipAddress == Network.player.ipAddress) +
               " " + none.port + " " + B(none.Equals(Network.player)) + B(none.Equals(-1)) + B(none != other) + " " +
               Network.connections.Length + " " + Network.GetLastPing(other) + "/" + Network.GetAveragePing(other);
    }
    public static string Settings()
    {
        Network.proxyPort = 70000;
        Network.maxConnections = -1;
        Network.incomingPassword = "secret";
        Network.sendRate = 20;
        Network.logLevel = NetworkLogLevel.Full;
        Network.natFacilitatorIP = "127.0.0.1";
        Network.natFacilitatorPort = 50006;
        string text = Network.proxyPort + " " + Network.maxConnections + " " + Network.incomingPassword + " " +
                      Network.sendRate + " " + Network.logLevel + " " + Network.natFacilitatorIP + " " + Network.proxyIP;
        Network.logLevel = NetworkLogLevel.ErrorsOnly;
        return text;
    }
    public static string Connects()
    {
        string text = (int)Network.Connect((string[])null, 25300) + " " + (int)Network.Connect(new string[0], 25300);
        Network.incomingPassword = "kept";
        text += " " + (int)Network.InitializeServer(4, 0, false) + " " + Network.incomingPassword + " " + Network.isServer +
                " " + (int)Network.peerType + " " + Network.player + " " + Network.connections.Length;
        text += " " + (int)Network.Connect("127.0.0.1", 25301) + " [" + Network.incomingPassword + "] " + B(Network.useNat);
        text += " " + (int)Network.Connect("letters") + " " + B(Network.useNat);
        HostData host = new HostData();
        host.useNat = true;
        host.guid = "";
        host.ip = new string[] { "127.0.0.1" };
        host.port = 25302;
        text += " " + (int)Network.Connect(host) + " " + B(Network.useNat);
        host.guid = "12345";
        text += " " + (int)Network.Connect(host) + " " + B(Network.useNat);
        try { Network.Connect(new HostData()); text += " no exception"; }
        catch (System.NullReferenceException) { text += " NullReferenceException"; }
        Network.Disconnect();
        return text + " " + (int)Network.peerType;
    }
    public static string Tester()
    {
        Network.connectionTesterIP = "127.0.0.1";
        Network.connectionTesterPort = 25303;
        int first = (int)Network.TestConnectionNAT(true);
        int second = (int)Network.TestConnection();
        return first + " " + second + " " + Network.connectionTesterIP + ":" + Network.connectionTesterPort;
    }
    public static void Groups()
    {
        Network.RemoveRPCs(Network.player, 33);
    }
    public static void Leave() { Network.Disconnect(); }
    public static void SendingForGroup40() { Network.SetSendingEnabled(40, false); }
    public static string Compare(NetworkViewID a, NetworkViewID b)
    {
        return B(a == b) + B(a.Equals(b)) + B(a != b) + B(a.GetHashCode() == b.GetHashCode());
    }
    public static string ViewIDs()
    {
        NetworkViewID unassigned = NetworkViewID.unassigned;
        NetworkViewID made = new NetworkViewID();
        return B(unassigned == made) + B(unassigned.Equals(made)) + B(unassigned.Equals(0)) + " " + unassigned.GetHashCode() +
               " " + unassigned + " " + B(unassigned.isMine) + " " + unassigned.owner;
    }
}
public class MasterListener : MonoBehaviour
{
    void OnMasterServerEvent(MasterServerEvent e) { Trace.Add("event " + e); }
}
public static class MasterApi
{
    public static Ping kept;
    public static string Settings()
    {
        string text = MasterServer.ipAddress + " " + MasterServer.port + " " + MasterServer.updateRate + " " +
                      MasterServer.dedicatedServer;
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = 70000;
        MasterServer.updateRate = 0;
        MasterServer.dedicatedServer = true;
        return text + " " + MasterServer.ipAddress + " " + MasterServer.port + " " + MasterServer.updateRate + " " +
               MasterServer.dedicatedServer;
    }
    public static string Poll()
    {
        HostData[] a = MasterServer.PollHostList();
        HostData[] b = MasterServer.PollHostList();
        string text = a.Length + " " + b.Length + " " + (a != b);
        for (int i = 0; i < a.Length; ++i)
        {
            HostData h = a[i];
            text += " [" + h.useNat + "|" + h.gameType + "|" + h.gameName + "|" + h.connectedPlayers + "|" + h.playerLimit +
                    "|" + string.Join(",", h.ip) + "|" + h.port + "|" + h.passwordProtected + "|" + h.comment + "|" +
                    h.guid + "] " + (a[i] != b[i]) + (a[i].ip != b[i].ip) + (a[i].gameName == b[i].gameName);
        }
        return text;
    }
    public static void Register(string type, string name) { MasterServer.RegisterHost(type, name); }
    public static void Clear() { MasterServer.ClearHostList(); }
    public static void StartPing() { kept = new Ping("127.0.0.1"); }
    public static string PingState() { return kept.isDone + " " + kept.time + " [" + kept.ip + "]"; }
    public static void DestroyPing() { kept.DestroyPing(); }
    public static void DropPing() { new Ping("127.0.0.1"); }
    public static void Collect()
    {
        System.GC.Collect();
        System.GC.WaitForPendingFinalizers();
    }
}
public class Viewer : MonoBehaviour
{
    public static string Check(NetworkView view)
    {
        view.group = 32;
        string text = view.group + " ";
        view.group = 5;
        view.stateSynchronization = (NetworkStateSynchronization)7;
        text += view.group + " " + (int)view.stateSynchronization + " " + (view.observed == view.transform);
        view.observed = null;
        text += " " + (view.observed == null) + " " + view.viewID + " " + (NetworkView.Find(view.viewID) == view);
        return text;
    }
    public string Run() { return Check(networkView); }
}
public class Echo : MonoBehaviour
{
    [RPC] void Twice(int n) { Trace.Add("second " + n); }
}
public class Counter : MonoBehaviour
{
    public bool flag;
    public char letter;
    public short small;
    public int count;
    public float real;
    public Vector3 position;
    public Quaternion rotation;
    public NetworkPlayer player;
    public NetworkViewID id;
    public string text;
    public static BitStream kept;
    static int dummy;
    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        kept = stream;
        if (stream.isWriting)
            count += 1;
        stream.Serialize(ref flag);
        stream.Serialize(ref letter);
        stream.Serialize(ref small);
        stream.Serialize(ref count);
        stream.Serialize(ref real);
        stream.Serialize(ref position);
        stream.Serialize(ref rotation);
        stream.Serialize(ref player);
        stream.Serialize(ref id);
        stream.Serialize(ref text);
        Trace.Add((stream.isReading ? "read " : "wrote ") + count + " " + info.timestamp + " " + info.sender);
    }
    void Setup()
    {
        flag = true; letter = (char)0x141; small = -2; real = 2.5f; position = new Vector3(1, 2, 3);
        rotation = new Quaternion(0, 1, 0, 0); text = "tower";
    }
    void Prime() { letter = (char)0x1FF; }
    void Describe()
    {
        Trace.Add(flag + " " + ((int)letter).ToString("X") + " " + small + " " + count + " " + real + " " + position.z + " " +
                  rotation.y + " " + player + " " + text);
    }
    public static string UseKept()
    {
        try { kept.Serialize(ref dummy); return "no exception"; }
        catch (System.NullReferenceException e) { return "NullReferenceException '" + e.Message + "'"; }
    }
}
)";

// Matches by substring, so a test can give just the fixed part of a message, such as "Expected 1
// but got 2 parameters." without the sentence before it.
bool NetworkScriptingLogged(LogCapture& log, const std::string& text)
{
    for (const auto& entry : log.Entries())
        if (entry.message.find(text) != std::string::npos)
            return true;
    // A message may have been captured as a report instead of an entry, so both lists count as
    // logged.
    for (const auto& report : log.Reports())
        if (report.message.find(text) != std::string::npos)
            return true;
    return false;
}

// Runs a static script method and turns each outcome into text that a test can compare: the
// returned string, "" for a void method or a null result, or "(failed) " and the exception's class
// name. A throwing script therefore shows up as a readable mismatch.
std::string NetworkScriptingCallStatic(Scripts& scripts, const char* className, const char* method,
                                       std::initializer_list<const char*> texts = {})
{
    // The lookup goes by name and parameter count, so the number of texts has to equal the
    // method's parameters: Register is found with two texts, Poll with none. The empty namespace
    // fits the scripts, which are declared outside any namespace.
    MonoMethod* found = mono_class_get_method_from_name(scripts.Class("", className), method, static_cast<int>(texts.size()));
    // The runtime takes reference-type arguments as the object pointers themselves, so the strings
    // go in directly. Value types would need a pointer to their data instead.
    std::vector<void*> arguments;
    for (const char* text : texts)
        arguments.push_back(CreateScriptingString(text));
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments.data(), &exception);
    // Checked before the result, which has no meaning once the method has thrown.
    if (exception != nullptr)
        return std::string("(failed) ") + mono_class_get_name(mono_object_get_class(exception));
    if (result == nullptr)
        return "";
    // The cast holds because the methods called through here return string or void. The converted
    // buffer belongs to the caller, so it is copied into a std::string and then released with
    // mono_free.
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    std::string text(utf8);
    mono_free(utf8);
    return text;
}

// Scripts on game objects with a network view, a network manager in its slot.
struct NetworkScripting
{
    // Declared first, so it is constructed before the constructor body loads the source and
    // creates engine objects.
    Scripts scripts;
    // Holds the result of loading the source. The constructor carries on after a failed load, so a
    // test has to assert this before it calls a script.
    bool ready = false;
    // Plain pointer to the manager that the constructor puts in its slot. This struct has no code
    // that destroys it; the ping test does that by hand.
    NetworkManager* manager = nullptr;

    // Loads the scripts, initialises the view class and then installs a manager, so that script
    // calls on Network have an object to reach.
    NetworkScripting()
    {
        ready = scripts.Load(kNetworkScriptSource, false);
        // What the class's start-up initialisation installs in a player.
        NetworkView::InitializeClass();
        // Made through the object factory, like the engine's other objects, and not with new.
        manager = static_cast<NetworkManager*>(
            CreateObjectOfClass(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kNetworkManager, manager);
    }
    // A game object with the scripts (in order) and a network view.
    Tovak::GameObject* Make(std::initializer_list<const char*> classes)
    {
        // The first class brings its own game object, and the remaining scripts are added to that
        // one. The list must hold at least one name, because its first element is read without a
        // check.
        MonoBehaviour* first = scripts.Behaviour(*classes.begin());
        Tovak::GameObject* gameObject = first->GetGameObject();
        // Keeps the order of the list, which decides the order in which the scripts are tried for
        // an RPC: with Greeter before Echo, Greeter's Twice runs first.
        for (auto it = classes.begin() + 1; it != classes.end(); ++it)
            gameObject->AddComponentInternal(*scripts.NewBehaviour(*it));
        // Added after the scripts, which keeps the first script at component index 0, where the
        // state test looks for it.
        AddComponent(*gameObject, NetworkView::GetClassIDStatic(), nullptr, nullptr);
        return gameObject;
    }
    // Dereferences the query result, so the object must carry a network view, as those built by
    // Make do.
    static NetworkView& View(Tovak::GameObject& gameObject) { return *gameObject.QueryComponent<NetworkView>(); }
    static MonoDomain* Domain() { return mono_domain_get(); }
    // Boxing copies the value into a managed object, so taking the address of the parameter is
    // enough.
    static MonoObject* Int(int32_t value) { return mono_value_box(Domain(), mono_get_int32_class(), &value); }
    // Builds the object array that a script's RPC call would pass. A null item stays a null
    // element, which is how the test hands over a null string.
    static MonoArray* Args(std::initializer_list<MonoObject*> items)
    {
        MonoArray* array = mono_array_new(Domain(), mono_get_object_class(), items.size());
        size_t i = 0;
        for (MonoObject* item : items)
            mono_array_setref(array, i++, item);
        return array;
    }
    // Packs the call, then delivers it to the same game object as if it had arrived.
    bool RoundTrip(Tovak::GameObject& gameObject, const char* name, MonoArray* arguments, uint64_t time = 1500)
    {
        // One stream plays both ends. Packing writes to it, and the invocation then reads the same
        // bits from the start, with no peer in between.
        BitStream stream;
        // A refused call stops here, so nothing is delivered and the script trace stays empty.
        if (!PackRPCToScripts(gameObject, name, stream, arguments, View(gameObject)))
            return false;
        // The default address stands for an unknown sender, which scripts see as player -1. The
        // time is in milliseconds and reaches scripts in seconds: the default 1500 is traced by
        // Hello as 1.5.
        InvokeRPCOnScripts(gameObject, name, stream, SystemAddress(), View(gameObject).GetViewID(), time,
                           View(gameObject));
        // True means that the call was packed and handed over. It says nothing about the script's
        // success: a Twice that throws still gives true.
        return true;
    }
};
} // namespace

// Compares the names in each binding table with the extern members of the managed classes it
// serves. A missing binding and a stale one both break the equality.
TEST(NetworkScripting, TheTablesMatchTheManagedExternsInTheNetworkingArea)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetBitStreamInternalCalls()), ExternMembersOf({"BitStream"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetNetworkInternalCalls()), ExternMembersOf({"Network"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetNetworkPlayerInternalCalls()), ExternMembersOf({"NetworkPlayer"}));
    // One table serves three managed classes, so their externs are gathered into one set.
    EXPECT_EQ(RegisteredInternalCallNames(GetNetworkViewInternalCalls()),
              ExternMembersOf({"NetworkView", "NetworkViewID", "NetworkMessageInfo"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetMasterServerInternalCalls()), ExternMembersOf({"MasterServer"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetPingInternalCalls()), ExternMembersOf({"Ping"}));
    // Stays 0 when no area is called "networking" or when that area has no call list, and the
    // comparison below then fails.
    size_t inArea = 0;
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (std::string(area.name) == "networking" && area.calls)
            inArea = area.calls().size();
    // The area has to hold as many calls as the six tables together. This catches a table that was
    // written but not added to the area, which the name comparisons above cannot see.
    EXPECT_EQ(inArea, GetBitStreamInternalCalls().size() + GetNetworkInternalCalls().size() +
                          GetNetworkPlayerInternalCalls().size() + GetNetworkViewInternalCalls().size() +
                          GetMasterServerInternalCalls().size() + GetPingInternalCalls().size());
}

// Each expected line lists the values in the order the script joins them. In Players, "101" means
// that unassigned equals Network.player, does not equal a boxed -1, and differs from a new
// NetworkPlayer. In Settings, port 70000 keeps its low 16 bits, 70000 - 65536 = 4464, and a
// connection limit of -1 is stored as 0. In the Viewer line, group 32 is refused with a log
// message and leaves 0, 5 is accepted, and the synchronization value 7 is kept as given.
TEST(NetworkScripting, TheNetworkMembersReachTheManager)
{
    // In Connects, a null and an empty address list both give -4. Starting a server keeps the
    // incoming password, while connecting to an address empties it and leaves useNat at 0.
    // Connecting to "letters" switches useNat to 1. With HostData the guid decides and not its
    // useNat field: an empty guid gives 0, "12345" gives 1. A HostData with nothing filled in
    // throws, and after Disconnect the peer type is back at 0.
    EXPECT_IN_FRESH_PROCESS({
        NetworkScripting net;
        ASSERT_TRUE(net.ready);
        LogCapture log;
        // Own index -1: the unassigned player is this system's own and answers with its local address.
        EXPECT_EQ(NetworkScriptingCallStatic(net.scripts, "NetApi", "Players"), "-1 -1 True True 0 101 0 -1/-1");
        EXPECT_EQ(NetworkScriptingCallStatic(net.scripts, "NetApi", "Settings"),
                  "4464 0 secret 20 Full 127.0.0.1:50006 UNASSIGNED_SYSTEM_ADDRESS");
        EXPECT_EQ(net.manager->GetProxyAddress().port, 4464);
        EXPECT_EQ(NetworkScriptingCallStatic(net.scripts, "NetApi", "Connects"),
                  "-4 -4 0 kept True 1 0 0 0 [] 0 0 1 0 0 0 1 NullReferenceException 0");
        EXPECT_TRUE(NetworkScriptingLogged(log, "Empty host IP list given in Connect"));
        EXPECT_EQ(net.manager->GetFacilitatorAddress().port, 50006);
        // A running test answers -1 until its result arrives.
        EXPECT_EQ(NetworkScriptingCallStatic(net.scripts, "NetApi", "Tester"), "-1 -1 127.0.0.1:25303");
        EXPECT_EQ(NetworkScriptingCallStatic(net.scripts, "NetApi", "ViewIDs"), "110 0 AllocatedID: 0 0 0");
        {
            // The same number as a scene ID and as an allocated one: two different views.
            NetworkViewID scene, allocated, again;
            scene.SetSceneID(5);
            allocated.SetAllocatedID(5);
            again.SetAllocatedID(5);
            MonoMethod* compare = mono_class_get_method_from_name(net.scripts.Class("", "NetApi"), "Compare", 2);
            for (const auto& [lhs, rhs, expected] :
                 {std::tuple{&scene, &allocated, "0010"}, std::tuple{&allocated, &again, "1101"}})
            {
                // Value-type arguments are passed as pointers to their data, so the native IDs go
                // in unboxed. This relies on the native and managed structs having the same
                // layout.
                void* arguments[] = {lhs, rhs};
                MonoObject* exception = nullptr;
                // Compare is static, so no instance is passed.
                MonoObject* result = mono_runtime_invoke(compare, nullptr, arguments, &exception);
                ASSERT_EQ(exception, nullptr);
                // The digits stand for ==, Equals, != and equal hash codes. Scene 5 against
                // allocated 5 gives "0010": different, with different hashes. Two allocated 5s
                // give "1101".
                EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<MonoString*>(result)), expected);
            }
        }

        Tovak::GameObject* viewer = net.Make({"Viewer"});
        MonoBehaviour* script = viewer->QueryComponent<MonoBehaviour>();
        MonoMethod* run = mono_class_get_method_from_name(script->GetClass(), "Run", 0);
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(run, script->GetInstance(), nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        const std::string viewed = ScriptingStringToStdString(reinterpret_cast<MonoString*>(result));
        EXPECT_EQ(viewed, "0 5 7 True True AllocatedID: 0 True");
        EXPECT_TRUE(NetworkScriptingLogged(log, "Groups must be between 0 and 31."));
    });
}

// Shows two treatments of a group number above 31. RemoveRPCs takes 33 as 33 - 32 = 1, so "one"
// leaves the buffer while "two" and "zero" stay. SetSendingEnabled with 40 changes nothing,
// although 40 - 32 = 8 would be a valid group, so all 32 flags are checked. A script's plain
// Disconnect reaches the peer as a shutdown with a wait of 200.
TEST(NetworkScripting, GroupsWrapAtThirtyTwoAndDisconnectWaitsTheDefault)
{
    // The manager takes over the fake peer. The reference is taken before the move and stays valid
    // because moving a unique_ptr does not move the object it owns.
    EXPECT_IN_FRESH_PROCESS({
        NetworkScripting net;
        ASSERT_TRUE(net.ready);
        auto fake = std::make_unique<FakeKitPeer>();
        FakeKitPeer& peer = *fake;
        net.manager->SetPeer(std::move(fake));
        ASSERT_EQ(net.manager->InitializeServer(4, 25000, false), 0);
        for (const auto& [name, group] : {std::pair<const char*, int>{"one", 1}, {"two", 2}, {"zero", 0}})
        {
            // The bits carry the group number as their content. A fresh stream is made for each
            // call, so no entry picks up the bits of the one before.
            BitStream bits;
            bits.Write(static_cast<int32_t>(group));
            // Buffered under player 0, which is what Network.player gives on a running server, so
            // the script's RemoveRPCs for its own player applies to these entries.
            net.manager->AddRPCToBuffer(name, 0, NetworkViewID(), group, bits);
        }
        NetworkScriptingCallStatic(net.scripts, "NetApi", "Groups");
        // Group 33 is group 1 to scripts.
        std::vector<std::string> kept;
        for (const BufferedRPC& rpc : net.manager->GetRPCBuffer())
            kept.push_back(rpc.name);
        EXPECT_EQ(kept, (std::vector<std::string>{"two", "zero"}));
        // The manager ignores groups of 32 and more: group 40 is not group 8 there.
        NetworkScriptingCallStatic(net.scripts, "NetApi", "SendingForGroup40");
        for (int group = 0; group < 32; ++group)
            EXPECT_TRUE(net.manager->GetSendingGlobal(group)) << group;
        NetworkScriptingCallStatic(net.scripts, "NetApi", "Leave");
        ASSERT_FALSE(peer.shutdowns.empty());
        EXPECT_EQ(peer.shutdowns.back(), 200u);
        EXPECT_FALSE(net.manager->IsServer());
    });
}

// Runs a table of calls through RoundTrip, one accepted and the others refused while packing. A
// trailing NetworkMessageInfo is filled in on arrival: Hello(int, NetworkMessageInfo) goes out
// with one argument. A second argument given by the caller is checked against that parameter and
// fails by type, not by count.
TEST(NetworkScripting, ArgumentsAreCheckedAgainstTheDeclaration)
{
    EXPECT_IN_FRESH_PROCESS({
        NetworkScripting net;
        ASSERT_TRUE(net.ready);
        Tovak::GameObject* greeter = net.Make({"Greeter"});
        LogCapture log;
        const CommonScriptingClasses& common = GetScriptingManagerPtr()->GetCommonClasses();
        float colour[4] = {1, 0, 0, 1};
        struct Case
        {
            // Name of the RPC as a script would give it. It may name a method without the
            // attribute, or none at all.
            const char* name;
            MonoArray* arguments;
            // Expected result of RoundTrip: whether packing accepted the call.
            bool sent;
            // Expected script trace, empty for a refused call because nothing is delivered.
            const char* trace;
            // Part of the message that has to be logged, or null when the case checks no message.
            const char* error;
        };
        const Case cases[] = {
            {"Hello", NetworkScripting::Args({NetworkScripting::Int(5)}), true, "Hello 5 1.5 -1;", nullptr},
            {"Hello", NetworkScripting::Args({NetworkScripting::Int(5), NetworkScripting::Int(6)}), false, "",
             "Sending RPC failed because 'Hello' parameter 1 didn't match the RPC declaration. Expected "
             "'TovakEngine.NetworkMessageInfo' but got 'System.Int32'"},
            {"Only", NetworkScripting::Args({}), false, "",
             "Sending RPC 'Only' failed because the number of supplied parameters doesn't match the RPC declaration. "
             "Expected 1 but got 0 parameters."},
            {"Only", NetworkScripting::Args({NetworkScripting::Int(1), NetworkScripting::Int(2)}), false, "",
             "Expected 1 but got 2 parameters."},
            {"Text", NetworkScripting::Args({nullptr}), false, "", "Sending RPC failed because 'Text' parameter 0 was null"},
            {"Paint", NetworkScripting::Args({mono_value_box(NetworkScripting::Domain(), common.color, colour)}), false,
             "", "Sending RPC failed because 'Paint' parameter 0 (TovakEngine.Color) is not supported."},
            {"Plain", NetworkScripting::Args({NetworkScripting::Int(1)}), false, "",
             "RPC call failed because the function 'Plain' in 'Greeter' does not have the RPC attribute."},
            {"Missing", NetworkScripting::Args({}), false, "",
             "RPC call failed because the function 'Missing' does not exist in the any script attached to'Greeter'"},
        };
        for (const Case& c : cases)
        {
            // Without this, a message left by an earlier case could satisfy a later one, as
            // several cases share the same wording.
            log.Clear();
            // Has to come before the trace check, since this call is what makes the script run.
            EXPECT_EQ(net.RoundTrip(*greeter, c.name, c.arguments), c.sent) << c.name;
            // Reading the trace also empties it, so each case sees just its own messages.
            EXPECT_EQ(net.scripts.Trace(), c.trace) << c.name;
            // Building a std::string from a null pointer is undefined, so cases without a message
            // skip the search.
            if (c.error)
            {
                EXPECT_TRUE(NetworkScriptingLogged(log, c.error)) << c.name << ": " << c.error;
            }
        }
    });
}

// All takes one argument of each supported kind, and the trace shows them in declaration order.
// The byte array has three elements with 0xAB in the last, traced as "3:171". The view ID is not
// traced, but it sits in the middle of the packet, so reading it with the wrong size would shift
// the vector, rotation and bytes behind it.
TEST(NetworkScripting, EveryArgumentKindArrivesAsSent)
{
    // The string limit counts the whole 4096: 4095 characters pass in silence, while 4096 log the
    // limit and arrive as 4095. The call is still sent in that case, so RoundTrip returns true.
    // The forged packet claims 0x7FFFFFFF bytes but holds 16. Its count has to be checked against
    // what is left in the stream before an array is made, and Blob must not run.
    EXPECT_IN_FRESH_PROCESS({
        NetworkScripting net;
        ASSERT_TRUE(net.ready);
        Tovak::GameObject* greeter = net.Make({"Greeter"});
        const CommonScriptingClasses& common = GetScriptingManagerPtr()->GetCommonClasses();
        MonoDomain* domain = NetworkScripting::Domain();
        MonoBoolean yes = 1;
        float real = 0.25f;
        int32_t player = 3;
        NetworkViewID viewID;
        viewID.SetAllocatedID(20000);
        Vector3f vector(1, 2, 3);
        Quaternionf rotation(0, 1, 0, 0);
        MonoArray* bytes = mono_array_new(domain, mono_get_byte_class(), 3);
        mono_array_set(bytes, uint8_t, 2, 0xAB);
        MonoArray* all = NetworkScripting::Args(
            {mono_value_box(domain, mono_get_boolean_class(), &yes), NetworkScripting::Int(-7),
             mono_value_box(domain, mono_get_single_class(), &real),
             reinterpret_cast<MonoObject*>(CreateScriptingString("tower")),
             mono_value_box(domain, common.networkPlayer, &player), mono_value_box(domain, common.networkViewID, &viewID),
             mono_value_box(domain, common.vector3, &vector), mono_value_box(domain, common.quaternion, &rotation),
             reinterpret_cast<MonoObject*>(bytes)});
        ASSERT_TRUE(net.RoundTrip(*greeter, "All", all));
        EXPECT_EQ(net.scripts.Trace(), "All True -7 0.25 tower 3 1/2/3 1 3:171;");

        // A returned enumerator runs as a coroutine: its first step at once.
        ASSERT_TRUE(net.RoundTrip(*greeter, "Later", NetworkScripting::Args({NetworkScripting::Int(2)})));
        EXPECT_EQ(net.scripts.Trace(), "Later 2;");

        // Strings: 4095 bytes arrive whole; 4096 log the limit and arrive cut.
        LogCapture log;
        const std::string limit = "Strings sent via RPC calls may not be larger than 4096 UTF8 characters";
        ASSERT_TRUE(net.RoundTrip(*greeter, "Text",
                                  NetworkScripting::Args({reinterpret_cast<MonoObject*>(
                                      CreateScriptingStringFromStd(std::string(4095, 'a')))})));
        EXPECT_EQ(net.scripts.Trace(), "Text 4095;");
        EXPECT_FALSE(NetworkScriptingLogged(log, limit));
        ASSERT_TRUE(net.RoundTrip(*greeter, "Text",
                                  NetworkScripting::Args({reinterpret_cast<MonoObject*>(
                                      CreateScriptingStringFromStd(std::string(4096, 'a')))})));
        EXPECT_EQ(net.scripts.Trace(), "Text 4095;");
        EXPECT_TRUE(NetworkScriptingLogged(log, limit));

        // A byte array whose count the packet cannot hold is a mismatch, not an allocation.
        BitStream forged;
        forged.Write(int32_t(0x7FFFFFFF));
        forged.WriteBytes("0123456789abcdef", 16);
        NetworkView& view = NetworkScripting::View(*greeter);
        InvokeRPCOnScripts(*greeter, "Blob", forged, SystemAddress(), view.GetViewID(), 0, view);
        EXPECT_EQ(net.scripts.Trace(), "");
        EXPECT_TRUE(NetworkScriptingLogged(log, "Failed to invoke arriving RPC method because the parameters didn't match the "
                                    "function declaration. 'Blob' of 'Greeter'."));
    });
}

// Both scripts declare Twice. While the first succeeds, the second is not called, so the trace is
// "first 4;". Once Greeter throws, Echo gets the call as well and receives 4 again, which means
// that the arguments are read anew for it and not from where the failed attempt stopped.
TEST(NetworkScripting, TheNextScriptRetriesAfterAFailedOne)
{
    // The flag is a static field, so it is set through the class's vtable in the current domain,
    // and the setter takes a pointer to the bool's data. It holds for every Greeter in the process
    // from then on.
    EXPECT_IN_FRESH_PROCESS({
        NetworkScripting net;
        ASSERT_TRUE(net.ready);
        Tovak::GameObject* both = net.Make({"Greeter", "Echo"});
        ASSERT_TRUE(net.RoundTrip(*both, "Twice", NetworkScripting::Args({NetworkScripting::Int(4)})));
        EXPECT_EQ(net.scripts.Trace(), "first 4;");
        MonoClassField* fail = mono_class_get_field_from_name(net.scripts.Class("", "Greeter"), "fail");
        MonoBoolean yes = 1;
        mono_field_static_set_value(mono_class_vtable(NetworkScripting::Domain(), net.scripts.Class("", "Greeter")),
                                    fail, &yes);
        LogCapture log;
        ASSERT_TRUE(net.RoundTrip(*both, "Twice", NetworkScripting::Args({NetworkScripting::Int(4)})));
        EXPECT_EQ(net.scripts.Trace(), "first 4;second 4;");
        EXPECT_TRUE(NetworkScriptingLogged(log, "first failed"));
    });
}

// Carries one Counter's fields to another through the view's pack and unpack. The writer adds 1 to
// its count before serializing, so both sides trace 1. The receiver starts with letter 0x1FF and
// ends with 0x141: its low byte 0xFF has been replaced by the 0x41 from the stream. The read trace
// shows the timestamp 2.5 and sender 1 from the info passed in.
TEST(NetworkScripting, ScriptStateTravelsThroughTheBitStream)
{
    // The script's data starts after 8 + 64 + 8 + 16 = 96 bits. The receiving side skips just the
    // first 80, because the last 16 are the view ID, which id.Read consumes. UnpackState must
    // start right behind it, or every field would be read from the wrong place. The script keeps
    // its BitStream in a static field, and using it after the call has to throw instead of
    // touching the stream that is gone.
    EXPECT_IN_FRESH_PROCESS({
        NetworkScripting net;
        ASSERT_TRUE(net.ready);
        Tovak::GameObject* writer = net.Make({"Counter"});
        Tovak::GameObject* reader = net.Make({"Counter"});
        MonoBehaviour* source = static_cast<MonoBehaviour*>(writer->GetComponentPtrAtIndex(0));
        MonoBehaviour* target = static_cast<MonoBehaviour*>(reader->GetComponentPtrAtIndex(0));
        NetworkView& from = NetworkScripting::View(*writer);
        NetworkView& to = NetworkScripting::View(*reader);
        from.SetObserved(source);
        to.SetObserved(target);
        from.SetStateSynchronization(2);
        to.SetStateSynchronization(2);
        source->CallMethodByName("Setup");
        target->CallMethodByName("Prime");

        BitStream stream;
        EXPECT_TRUE(from.PackState(stream, nullptr, 0, nullptr, kNetStateUpdate));
        EXPECT_EQ(net.scripts.Trace(), "wrote 1 -1 -1;");
        // Behind the header: the bool's 1 bit, then the char's low byte 0x41.
        BitStream copy(stream.GetData(), stream.GetNumberOfBytesUsed());
        copy.IgnoreBits(8 + 64 + 8 + 16);
        bool flag = false;
        uint8_t low = 0;
        copy.Read(flag);
        copy.Read(low);
        EXPECT_TRUE(flag);
        EXPECT_EQ(low, 0x41);

        stream.ResetReadPointer();
        stream.IgnoreBits(8 + 64 + 8);
        NetworkViewID id;
        id.Read(stream);
        NetworkMessageInfo info;
        info.timestamp = 2.5;
        info.sender = 1;
        to.UnpackState(stream, info, kNetStateUpdate);
        target->CallMethodByName("Describe");
        EXPECT_EQ(net.scripts.Trace(), "read 1 2.5 1;True 141 -2 1 2.5 3 1 0 tower;");

        // A stream kept past its call is unbound.
        EXPECT_EQ(NetworkScriptingCallStatic(net.scripts, "Counter", "UseKept"), "NullReferenceException ''");

    });
}

namespace
{
// Clock callback for the master-server client. The pointer is the address of the struct's seconds,
// so a test moves time by changing that number and does not have to sleep.
double MasterScriptingSeconds(void* seconds)
{
    return *static_cast<double*>(seconds);
}

// The master-server client in its slot, both its peers and the network manager's scripted.
struct MasterScripting : NetworkScripting
{
    // Plain pointer to the client that the constructor creates and puts in its slot.
    MasterServerInterface* master = nullptr;
    // Borrowed from the manager, which owns the peer. It is valid as long as the manager keeps
    // that peer.
    FakeKitPeer* peer = nullptr;
    // The manager holds a pointer to this member, and the ping thread uses it, so it has to
    // outlive any ping in progress.
    FakeNetSystem system;
    // The time that the client's clock reports. It stands still until a test changes it.
    double seconds = 100.0;

    // The base constructor has already run, so the scripts are loaded and the manager exists when
    // its peer and net system are replaced here.
    MasterScripting()
    {
        master = static_cast<MasterServerInterface*>(
            CreateObjectOfClass(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // Both peers are replaced before a test can make a call, so no real socket is used for
        // queries or registrations.
        master->SetQueryPeer(std::make_unique<FakeKitPeer>());
        // Hands out the address of a member, so this struct must stay where it was built and not
        // be copied or moved.
        master->SetClock(&MasterScriptingSeconds, &seconds);
        SetManagerInContext(kMasterServerInterface, master);
        auto fake = std::make_unique<FakeKitPeer>();
        // Taken before the move, which leaves the unique_ptr empty.
        peer = fake.get();
        manager->SetPeer(std::move(fake));
        system.AddInterface("en0", "10.0.0.5");
        manager->SetNetSystem(&system);
    }
    // Shorthand for the static methods of MasterApi, with the same result text as the helper it
    // calls.
    std::string Call(const char* method, std::initializer_list<const char*> texts = {})
    {
        return NetworkScriptingCallStatic(scripts, "MasterApi", method, texts);
    }
    // Counts how many row updates the scripted peer was asked to send, which is how a test tells a
    // real registration from one that was dropped.
    size_t RowUpdatesSent() const
    {
        size_t count = 0;
        // The size test comes first so that the second byte is read only when it exists. The whole
        // condition is a bool and adds 1 for a match and 0 otherwise.
        for (const auto& send : peer->sends)
            count += send.data.size() > 1 && send.data[0] == kDatabaseEnvelope && send.data[1] == kDatabaseUpdateRow;
        return count;
    }
    // Polls up to 5000 times with a millisecond's sleep in between, so a stuck thread fails the
    // test after some seconds instead of hanging it.
    bool WaitForThePingThread() const
    {
        for (int i = 0; i < 5000 && manager->IsPingThreadRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asked once more after the loop: false means that the tries ran out with the thread still
        // running.
        return !manager->IsPingThreadRunning();
    }
};

// A host-list answer of the master server: rows of its 13 cells.
std::vector<uint8_t> HostListReply(std::initializer_list<std::pair<const char*, int>> hosts)
{
    // Builds the reply as a table with one row for each host and then writes it in the wire
    // format. The cells go by position, and Poll shows which field each one ends up in.
    DatabaseTable table;
    // The rows share this one page, so it has to exist before the first is added.
    table.pages.emplace_back();
    for (const auto& [name, port] : hosts)
    {
        // The first four cells keep their default value. The others are filled by index below.
        std::vector<DatabaseCell> cells(13);
        // Two address slots of 16 bytes each. The initialiser sets the rest of the array to zero,
        // so the first address ends with a zero byte inside its own slot.
        char slots[32] = "10.0.0.7";
        // The second slot starts at byte 16. The length 12 is the 11 characters of the address and
        // its terminator.
        std::memcpy(slots + 16, "192.168.1.2", 12);
        // Comes out as useNat True in the polled host data.
        cells[4] = DatabaseCell::Numeric(1);
        cells[5] = DatabaseCell::Text(name);
        // Two connected players out of a limit of eight, in the next cell. Poll prints them as
        // "2|8".
        cells[6] = DatabaseCell::Numeric(2);
        cells[7] = DatabaseCell::Numeric(8);
        // Zero here is passwordProtected False.
        cells[8] = DatabaseCell::Numeric(0);
        cells[9] = DatabaseCell::Binary(slots, sizeof(slots));
        cells[10] = DatabaseCell::Numeric(port);
        cells[11] = DatabaseCell::Text("terrain");
        cells[12] = DatabaseCell::Text("1234");
        // The columns are derived from the first row, so their types agree with the cells. Later
        // rows skip this. With no hosts the table has neither columns nor rows.
        if (table.columns.empty())
            for (const DatabaseCell& cell : cells)
                table.columns.push_back({"cell", cell.type});
        table.pages.back().push_back(cells);
    }
    // The message type has to be the first byte, and the table is appended behind it.
    std::vector<uint8_t> bytes{kDatabaseQueryReply};
    WriteDatabaseTable(table, bytes);
    return bytes;
}
} // namespace

// The refusals show the order of the checks: an empty type is reported even when the name is empty
// too, and the missing server comes up after both are given. A registration goes out once the
// server runs and the peer has an entry for the master server's address. 1.5 seconds later another
// one is dropped without an event.
TEST(NetworkScripting, TheMasterServerMembersReachTheClient)
{
    // The reply has two rows, and the event is traced twice. The bytes stay owned by the local
    // vector, so it must live until HandlePacket returns. The polled game type "TovakDemo" is not
    // in the reply; it is the one given to Register. Clear then leaves both polls empty.
    EXPECT_IN_FRESH_PROCESS({
        MasterScripting net;
        ASSERT_TRUE(net.ready);
        net.scripts.Behaviour("MasterListener");
        LogCapture log;
        // Nothing is resolved on reading; the port keeps 16 bits.
        EXPECT_EQ(net.Call("Settings"), "UNASSIGNED_SYSTEM_ADDRESS 23466 10 False 127.0.0.1 4464 0 True");
        EXPECT_EQ(net.master->GetAddress(), SystemAddress::Make("127.0.0.1", 4464));
        EXPECT_EQ(net.Call("Poll"), "0 0 True");

        net.Call("Register", {"TovakDemo", ""});
        EXPECT_EQ(net.scripts.Trace(), "event RegistrationFailedGameName;");
        net.Call("Register", {"", ""});
        EXPECT_EQ(net.scripts.Trace(), "event RegistrationFailedGameType;");
        net.Call("Register", {"TovakDemo", "Tovak Demo"});
        EXPECT_EQ(net.scripts.Trace(), "event RegistrationFailedNoServer;");
        EXPECT_TRUE(NetworkScriptingLogged(log, "It's not possible to register a host until it is running."));

        ASSERT_EQ(net.manager->InitializeServer(4, 25000, false), 0);
        net.peer->connected[SystemAddress::Make("127.0.0.1", 4464)] = 0;
        net.Call("Register", {"TovakDemo", "Tovak Demo"});
        EXPECT_EQ(net.RowUpdatesSent(), 1u);
        // Within two seconds of that registration a second one says and sends nothing.
        net.seconds += 1.5;
        net.Call("Register", {"TovakDemo", "Other"});
        EXPECT_EQ(net.RowUpdatesSent(), 1u);
        EXPECT_EQ(net.scripts.Trace(), "");

        std::vector<uint8_t> reply = HostListReply({{"first", 25002}, {"second", 25003}});
        NetPacket packet;
        packet.data = reply.data();
        packet.length = static_cast<uint32_t>(reply.size());
        packet.systemAddress = net.master->GetAddress();
        net.master->HandlePacket(packet);
        EXPECT_EQ(net.scripts.Trace(), "event HostListReceived;event HostListReceived;");
        // Two polls: equal contents in distinct objects.
        EXPECT_EQ(net.Call("Poll"), "2 2 True"
                                    " [True|TovakDemo|first|2|8|10.0.0.7,192.168.1.2|25002|False|terrain|1234] TrueTrueTrue"
                                    " [True|TovakDemo|second|2|8|10.0.0.7,192.168.1.2|25003|False|terrain|1234] TrueTrueTrue");
        net.Call("Clear");
        EXPECT_EQ(net.Call("Poll"), "0 0 True");
    });
}

// Follows a ping through its two owners, the script object and the thread that waits for the echo.
// Holding the echo keeps the ping unfinished while the script reads "False -1". After DestroyPing
// the object has lost its address and result, and a second DestroyPing changes nothing.
TEST(NetworkScripting, APingLivesUntilBothSidesLetItGo)
{
    // For the dropped ping the test waits until the echo is really in progress, since collecting
    // earlier would not cover a record still in use by the thread. Collect also waits for the
    // finalizers, so the script side has let go before the echo is released. The manager is
    // destroyed while the net system still exists, and its slot is then cleared so that nothing
    // finds the old pointer.
    EXPECT_IN_FRESH_PROCESS({
        MasterScripting net;
        ASSERT_TRUE(net.ready);
        net.system.echo = FakeNetSystem::Echo::TimeOut;
        net.system.Hold();
        net.Call("StartPing");
        EXPECT_EQ(net.Call("PingState"), "False -1 [127.0.0.1]");
        net.system.ReleaseHold();
        ASSERT_TRUE(net.WaitForThePingThread());
        // A timed-out echo is done, with no time.
        EXPECT_EQ(net.Call("PingState"), "True -1 [127.0.0.1]");
        net.Call("DestroyPing");
        EXPECT_EQ(net.Call("PingState"), "False -1 []");
        net.Call("DestroyPing");
        EXPECT_EQ(net.Call("PingState"), "False -1 []");

        // Collected while its echo is out: the ping thread frees the record when it ends.
        net.system.echo = FakeNetSystem::Echo::Reply;
        net.system.Hold();
        net.Call("DropPing");
        for (int i = 0; i < 5000 && !net.system.IsWaiting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(net.system.IsWaiting());
        net.Call("Collect");
        net.system.ReleaseHold();
        ASSERT_TRUE(net.WaitForThePingThread());
        // The manager joins its ping thread as it goes.
        DestroySingleObject(net.manager);
        SetManagerInContext(kNetworkManager, nullptr);
    });
}
