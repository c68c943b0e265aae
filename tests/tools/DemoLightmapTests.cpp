/*
 * Checks the demo scene's lightmap settings twice: as objects in memory, built in a forked child,
 * and through the player program, which loads the built bundle and must stay silent about them.
 * The first test shows that the data has the intended form, the second that it survives being
 * written and loaded.
 */
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The demo scene's lightmap settings: dual mode, no lightmaps, and a probe set of four probes in
// one inner cell.
TEST(DemoLightmaps, TheSceneCarriesLightmapSettingsWithAProbeSet)
{
    // The single cell's fourth corner index must be 0 or more: a cell with four real probes as
    // corners, not an open one at the border.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        BuilderObjectStore store;
        DemoLevel level;
        std::string error;
        ASSERT_TRUE(level.Create(store, error)) << error;
        LightmapSettings* settings = nullptr;
        for (const auto& [id, object] : level.GetSceneObjects())
            if (object->GetClassID() == LightmapSettings::GetClassIDStatic())
                settings = static_cast<LightmapSettings*>(object);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->GetLightmapsMode(), 1);
        EXPECT_TRUE(settings->GetLightmaps().empty());
        const LightProbes* probes = settings->GetLightProbes();
        ASSERT_NE(probes, nullptr);
        EXPECT_EQ(probes->GetProbeCount(), 4);
        ASSERT_EQ(probes->GetTetrahedraCount(), 1);
        EXPECT_GE(probes->GetTetrahedra()[0].indices[3], 0);
    });
}

// Loaded by the player, neither the settings nor their probes report anything.
TEST(DemoLightmaps, ThePlayerLoadsThemWithoutAnError)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // Three frames are enough, since the messages looked for would come from loading.
    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 3"));
    EXPECT_EQ(run.status, 0) << run.output;
    // The exit status alone would not show a logged complaint, so the output is searched for words
    // such messages would contain. The match is case-sensitive, and the demo's own scripts must
    // not log these words either.
    for (const char* text : {"LightmapSettings", "Light probes", "lightmaps", "coefficient"})
        EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
}
