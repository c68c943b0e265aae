// A particle system read from outside bytes onto a game object, and its renderer from the bytes
// the system's read left over, loaded and run for ten frames with one render each on the
// recording device: the reads leave every setting and module in its legal range, and the frames
// stay inside the particle limit without reading or writing past an array or a vertex chunk. The
// run holds the speed and the particle limit to a budget of steps and particle visits.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "tests/TestSupport/RecordingDynamicVBO.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

#include <cmath>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
bool GradientKeysFit(MinMaxGradient& gradient)
{
    for (const Gradient* g : {&gradient.GetMaxGradient(), &gradient.GetMinGradient()})
        if (g->GetNumColorKeys() > Gradient::kMaxKeys || g->GetNumAlphaKeys() > Gradient::kMaxKeys)
            return false;
    return true;
}

// Every chunk was released with no more than it asked for, and nothing was written past it.
void CheckChunks(const RecordingDynamicVBO& vbo)
{
    TOVAK_FUZZ_CHECK(vbo.GuardsIntact());
    const RecordingDynamicVBO::Call* get = nullptr;
    for (const RecordingDynamicVBO::Call& call : vbo.calls)
    {
        if (call.kind == RecordingDynamicVBO::kGet)
            get = &call;
        else if (call.kind == RecordingDynamicVBO::kRelease)
        {
            TOVAK_FUZZ_CHECK(get != nullptr);
            TOVAK_FUZZ_CHECK(call.vertices <= get->vertices && call.indices <= get->indices);
        }
    }
}
} // namespace

TOVAK_FUZZ_TARGET(particle_system)
{
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    EnsureObjectModelInitialized();
    static const bool messages = (GetMessageHandler().InitializeMessageIdentifiers(), CallClassInitFunctions(),
                                  InitializeMessageHandlers(), true);
    (void)messages;
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.push_back(0);
    std::uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, size, size + 1);
    BinaryReadTransfer transfer(kIgnoreOwnershipLinks);
    transfer.Init(&reader, 0, size);

    static RecordingGfxDevice device;
    static RecordingDynamicVBO vbo;
    const bool ownDevice = !IsGfxDevice();
    if (ownDevice)
        SetGfxDevice(&device);
    vbo.exact = true;
    vbo.countsOnly = true;
    device.dynamicVBOAnswer = &vbo;
    Tovak::GameObject* cameraObject = CreateGameObject("fuzz camera", "Transform", "Camera", nullptr);
    GetRenderManager().SetCurrentCamera(cameraObject->QueryComponent<Camera>());

    Tovak::GameObject* gameObject = CreateGameObject("fuzz", "Transform", "ParticleSystem", nullptr);
    auto* system = gameObject->QueryComponent<ParticleSystem>();
    system->TransferBinaryRead(transfer);
    const std::size_t used = std::min(transfer.End(), size);

    // The renderer reads what the system left.
    auto* renderer = gameObject->QueryComponent<ParticleSystemRenderer>();
    TOVAK_FUZZ_CHECK(renderer != nullptr);
    std::vector<std::uint8_t> rest(data + used, data + size);
    rest.push_back(0);
    std::uint8_t* restBlock = rest.data();
    MemoryCacherReadBlocks restReader(&restBlock, size - used, size - used + 1);
    BinaryReadTransfer restTransfer(kIgnoreOwnershipLinks);
    restTransfer.Init(&restReader, 0, size - used);
    renderer->TransferBinaryRead(restTransfer);
    (void)restTransfer.End();
    renderer->CheckConsistency();
    TOVAK_FUZZ_CHECK(renderer->GetMaxParticleSize() >= 0.0f && !std::isnan(renderer->GetMaxParticleSize()));
    renderer->AfterLoad(0);

    const ParticleSystemSettings& settings = system->GetSettings();
    TOVAK_FUZZ_CHECK(settings.lengthInSec >= 0.1f);
    TOVAK_FUZZ_CHECK(settings.speed >= 0.0f && settings.startDelay >= 0.0f);
    TOVAK_FUZZ_CHECK(system->GetInitialModule().GetMaxNumParticles() >= 0);
    TOVAK_FUZZ_CHECK(system->GetEmissionModule().GetEmissionData().burstCount <= ParticleSystemEmissionData::kMaxBursts);
    TOVAK_FUZZ_CHECK(GradientKeysFit(system->GetInitialModule().GetColor()));
    TOVAK_FUZZ_CHECK(GradientKeysFit(system->GetColorModule().GetGradient()));

    // A run's work is its steps times its particles: each frame is cut into steps of at most
    // kLongestStep of the system's time (the frame times the speed), a prewarm takes up to
    // kPrewarmSteps fixed steps first, and each step visits every particle. The engine holds a
    // file to 100000 particles and 10000 steps a frame, which under the fuzz build's tracing costs
    // minutes; the run is held to kMostSteps a frame (the speed) and kMostVisits particle visits
    // (the particle limit, at most a tenth of the engine's, which still spans two vertex chunks).
    constexpr int kFrames = 10;
    constexpr float kFrame = 1.0f / 30.0f;
    constexpr float kLongestStep = 0.03f;
    constexpr int kMostSteps = 1000;
    constexpr long long kPrewarmSteps = 10000;
    constexpr long long kMostVisits = 1000000;
    ParticleSystemSettings& stored = system->GetSettings();
    stored.speed = std::min(stored.speed, kMostSteps * kLongestStep / kFrame);
    const long long steps = kFrames * std::max(1LL, static_cast<long long>(std::ceil(kFrame * stored.speed / kLongestStep))) +
                            (stored.prewarm ? kPrewarmSteps : 0);
    const long long particles = std::min<long long>(kMostVisits / steps, InitialModule::kMaxParticleLimit / 10);
    InitialModule& initial = system->GetInitialModule();
    initial.SetMaxNumParticles(static_cast<int>(std::min<long long>(initial.GetMaxNumParticles(), particles)));
    system->AfterLoad(0);
    system->Play();
    const ChannelAssigns channels;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), kFrame, false, nullptr);
        vbo.calls.clear();
        renderer->Render(0, channels);
        CheckChunks(vbo);
        device.ClearCalls();
    }
    TOVAK_FUZZ_CHECK(system->GetParticleCount() <= std::max(system->GetInitialModule().GetMaxNumParticles(), 0));
    DestroyObjectImmediate(gameObject);
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroyObjectImmediate(cameraObject);
    device.dynamicVBOAnswer = nullptr;
    if (ownDevice)
        SetGfxDevice(nullptr);
    return 0;
}
