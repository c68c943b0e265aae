// A particle system read from outside bytes onto a game object, loaded and run for ten frames:
// the read leaves every setting and module in its legal range, and the frames stay inside the
// particle limit without reading or writing past an array.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "tests/TestSupport/TestObjects.h"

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

    Tovak::GameObject* gameObject = CreateGameObject("fuzz", "Transform", "ParticleSystem", nullptr);
    auto* system = gameObject->QueryComponent<ParticleSystem>();
    system->TransferBinaryRead(transfer);
    (void)transfer.End();

    const ParticleSystemSettings& settings = system->GetSettings();
    TOVAK_FUZZ_CHECK(settings.lengthInSec >= 0.1f);
    TOVAK_FUZZ_CHECK(settings.speed >= 0.0f && settings.startDelay >= 0.0f);
    TOVAK_FUZZ_CHECK(system->GetInitialModule().GetMaxNumParticles() >= 0);
    TOVAK_FUZZ_CHECK(system->GetEmissionModule().GetEmissionData().burstCount <= ParticleSystemEmissionData::kMaxBursts);
    TOVAK_FUZZ_CHECK(GradientKeysFit(system->GetInitialModule().GetColor()));
    TOVAK_FUZZ_CHECK(GradientKeysFit(system->GetColorModule().GetGradient()));

    system->AfterLoad(0);
    system->Play();
    for (int frame = 0; frame < 10; ++frame)
        ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), 1.0f / 30.0f, false, nullptr);
    TOVAK_FUZZ_CHECK(system->GetParticleCount() <= std::max(system->GetInitialModule().GetMaxNumParticles(), 0));
    DestroyObjectImmediate(gameObject);
    return 0;
}
