#include "tools/NetPeer/ScenePeer.h"

#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoPreloadManagerHost.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tools/DataBuilder/NetFixture.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
constexpr int kFrameRate = 60;

double Now()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

Tovak::GameObject* FindNamed(const char* name)
{
    std::vector<Object*> found;
    Object::FindAllDerivedObjectPointers(Tovak::GameObject::GetClassIDStatic(), &found, true);
    for (Object* object : found)
        if (std::string(object->GetName()) == name)
            return static_cast<Tovak::GameObject*>(object);
    return nullptr;
}
} // namespace

bool ScenePeer::Start(const std::string& givenFolder)
{
    // The engine takes relative paths from the bundle, not from the working folder the option
    // was given in.
    std::filesystem::path absolute = std::filesystem::absolute(givenFolder).lexically_normal();
    if (absolute.filename().empty())
        absolute = absolute.parent_path();
    const std::string dataFolder = absolute.string();
    const std::string managed = PathJoin(dataFolder, "Managed");
    if (!InitializeMonoRuntime({managed}, managed))
    {
        std::printf("TovakNetPeer: cannot start the script runtime on %s\n", managed.c_str());
        return false;
    }
    InstallMonoPreloadManagerHost();
    // Nothing is drawn, yet the level's shaders and materials are built: a recording device of the
    // ES 2.0 renderer type, kept for the process, serves them as the data builder's does.
    static RecordingGfxDevice device(kGfxRendererOpenGLES20);
    SetGfxDevice(&device);
    if (!PlayerInitEngineNoGraphics(dataFolder, PathParentDirectory(dataFolder)) || !PlayerInitEngineGraphics())
    {
        std::printf("TovakNetPeer: cannot start the engine on %s\n", dataFolder.c_str());
        return false;
    }
    SetPlayerFixedFrameRate(kFrameRate);
    PlayerLoadFirstLevel();
    if (GetNetworkManagerPtr() == nullptr)
    {
        std::printf("TovakNetPeer: the Data folder has no network manager\n");
        return false;
    }
    m_Mover = FindNamed(NetFixture::kMoverName);
    if (Tovak::GameObject* counter = FindNamed(NetFixture::kCounterName))
        m_Counter = counter->QueryComponent<MonoBehaviour>();
    if (Tovak::GameObject* greeter = FindNamed(NetFixture::kGreeterName))
        m_Greeter = greeter->QueryComponent<NetworkView>();
    m_NextFrame = Now();
    return true;
}

NetworkManager* ScenePeer::GetManager() const
{
    return GetNetworkManagerPtr();
}

float ScenePeer::MoverX() const
{
    return m_Mover != nullptr ? m_Mover->QueryComponent<Transform>()->GetLocalPosition().x : 0.0f;
}

void ScenePeer::CatchUpPace()
{
    // A peer that fell behind does not race to catch up: it counts the frames of its pace it
    // missed, so that its frame count keeps to its clock and two peers' counts keep their offset
    // (on a loaded machine one peer is starved more than the other). Done before the frame, so
    // that the server's state and a client's arrival stamp are of the frame that runs.
    const double now = Now();
    if (m_NextFrame < now - 1.0 / kFrameRate)
    {
        const int missed = static_cast<int>((now - m_NextFrame) * kFrameRate);
        m_Frames += missed;
        m_NextFrame += static_cast<double>(missed) / kFrameRate;
    }
}

void ScenePeer::Frame()
{
    PlayerLoop();
    ++m_Frames;
    // On a client the mover changes when the server's state arrives, so this frame stamp lets a
    // reader bound the lag in frames without watching when the lines were printed.
    const float x = MoverX();
    if (x != m_MoverX)
    {
        m_MoverX = x;
        m_MoverChangedFrame = m_Frames;
    }
    m_NextFrame += 1.0 / kFrameRate;
    const double now = Now();
    if (m_NextFrame > now)
        std::this_thread::sleep_for(std::chrono::duration<double>(m_NextFrame - now));
}

bool ScenePeer::TakeSecondReport()
{
    if (m_Frames / kFrameRate == m_ReportedSecond)
        return false;
    m_ReportedSecond = m_Frames / kFrameRate;
    return true;
}

void ScenePeer::MoveMover()
{
    if (m_Mover == nullptr)
        return;
    // One unit a second of game time along x.
    Transform& transform = *m_Mover->QueryComponent<Transform>();
    Vector3f position = transform.GetLocalPosition();
    position.x = static_cast<float>(m_Frames) / kFrameRate;
    transform.SetLocalPosition(position);
}

bool ScenePeer::SendGreeting()
{
    if (m_Greeter == nullptr)
        return false;
    MonoDomain* domain = mono_domain_get();
    MonoArray* arguments = mono_array_new(domain, mono_get_object_class(), 1);
    mono_array_setref(arguments, 0, reinterpret_cast<MonoObject*>(mono_string_new(domain, "welcome")));
    // To everyone, kept for those who join later.
    m_Greeter->RPCCall(NetFixture::kGreeterRPCName, 6, reinterpret_cast<ScriptingObjectPtr>(arguments));
    return true;
}

std::string ScenePeer::DescribeFixture() const
{
    int32_t count = -1;
    if (m_Counter != nullptr && m_Counter->GetInstance() != nullptr && m_Counter->GetClass() != nullptr)
        if (MonoClassField* field = mono_class_get_field_from_name(m_Counter->GetClass(), NetFixture::kCounterFieldName))
            mono_field_get_value(m_Counter->GetInstance(), field, &count);
    char line[128];
    std::snprintf(line, sizeof(line), "Mover x %.3f, counter %d, frame %d, changed on frame %d", MoverX(), count,
                  m_Frames, m_MoverChangedFrame);
    return line;
}

void ScenePeer::EndForProcessExit()
{
    ShutdownMonoRuntimeForProcessExit();
}
