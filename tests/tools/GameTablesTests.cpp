#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string ReadGameTableFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Object* AcceptGameTableText(Object& candidate, void*)
{
    return candidate.IsDerivedFrom(TextAsset::GetClassIDStatic()) ? &candidate : nullptr;
}
} // namespace

// What the content tool wrote reaches the player unchanged: in each bundle that runs the game's
// code (the world demo's and the game's own), each table is a text asset of resources.assets that
// the resources lookup finds under the path the game loads it by.
TEST(GameTablesInData, EveryTableIsAResourceHoldingTheToolsTextByteForByte)
{
    const std::filesystem::path tables = TovakTestPaths::GameTablesDir();
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(tables))
        if (item.path().extension() == ".txt")
            names.push_back(item.path().stem().string());
    ASSERT_FALSE(names.empty());
    const std::string prefix = ReadGameTableFile(tables / "resources-prefix");
    ASSERT_FALSE(prefix.empty());

    struct Bundle
    {
        const char* what;
        bool game;
    };
    for (const Bundle& kind : {Bundle{"the world demo", false}, Bundle{"the game bundle", true}})
    {
        SCOPED_TRACE(kind.what);
        TestTempFolder bundle;
        const ProgramRun run = kind.game ? RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --game --data '" +
                                                      bundle.Join("Data") + "'")
                                         : BuildWorldDemoBundle(bundle);
        ASSERT_EQ(run.status, 0) << run.output;
        if (!kind.game)
        {
            EXPECT_NE(run.output.find("TovakDataBuilder: " + std::to_string(names.size()) +
                                      " game tables in resources.assets"),
                      std::string::npos)
                << run.output;
        }
        ASSERT_TRUE(std::filesystem::is_regular_file(bundle.Join("Data/resources.assets")));

        const std::string dataFolder = bundle.Join("Data");
        const std::string bundleFolder = bundle.Path();
        EXPECT_IN_FORKED_CHILD({
            ASSERT_TRUE(PlayerInitEngineNoGraphics(dataFolder, bundleFolder));
            // The resource manager alone, as the player's manager load reads it from mainData.
            Object* manager = PPtrToAnyObject(
                GetPersistentManager().GetInstanceIDFromPathAndLocalID("mainData", kResourceManager + 1));
            ASSERT_NE(manager, nullptr);
            ASSERT_EQ(manager->GetClassID(), ResourceManager::GetClassIDStatic());
            SetManagerInContext(kResourceManager, static_cast<ResourceManager*>(manager));
            for (const std::string& name : names)
            {
                SCOPED_TRACE(name);
                // Looked up as the game asks, in its own case.
                Object* found = FindResourceOfPath(prefix + name, &AcceptGameTableText, nullptr);
                ASSERT_NE(found, nullptr);
                const auto& asset = static_cast<const TextAsset&>(*found);
                EXPECT_EQ(std::string(asset.GetName()), name);
                const std::string written = ReadGameTableFile(tables / (name + ".txt"));
                EXPECT_EQ(std::string(asset.GetScript().data(), asset.GetScript().size()), written);
            }
            std::vector<Object*> all;
            FindAllResourcesOfPath(prefix.substr(0, prefix.size() - 1), &AcceptGameTableText, nullptr, all);
            EXPECT_EQ(all.size(), names.size());
        });
    }
}

// The engine demo carries no game tables: only the world demo and the game's bundles do.
TEST(GameTablesInData, TheEngineDemoHoldsNoTables)
{
    TestTempFolder bundle;
    const ProgramRun run = BuildDemoBundle(bundle);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("game tables"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(bundle.Join("Data/resources.assets")));
}
