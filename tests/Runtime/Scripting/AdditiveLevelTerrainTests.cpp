// An additively loaded level tells its terrain scripts how far their lightmap indexes moved.
#include "Runtime/Misc/PlayerLevelLoading.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// Both scripts declare the same private method, so nothing but the class name sets them apart. The
// trace prefix tells which one was called, and the number tells the offset it was given.
const char* const kSource = R"(
public class Terrain : TovakEngine.MonoBehaviour
{
    void ShiftLightmapIndex(int offset) { Trace.Add("terrain" + offset); }
}
public class Other : TovakEngine.MonoBehaviour
{
    void ShiftLightmapIndex(int offset) { Trace.Add("other" + offset); }
}
)";

// Adds nothing to its base: the test just needs two settings objects that the lightmap hook can
// tell apart by address.
class StandInLightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(StandInLightmapSettings, LevelGameManager, 157)
public:
    using LevelGameManager::LevelGameManager;
};

Object* NewSettings()
{
    // The instance ID is allocated by hand because the level load below takes its objects as a
    // list of IDs.
    Object* settings = ProduceObject<StandInLightmapSettings>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateInstanceID(*settings);
    return settings;
}

// The shift handed to the script is the scene's own count, so the expected entry is "terrain3;"
// and not "terrain1;" or "terrain4;". The scene pointer sits in a static because the hook's lambda
// captures nothing.
TEST(AdditiveLevelTerrain, OnlyTheTerrainScriptHearsTheShift)
{
    // The hooks and the context entry are cleared before the scene object is destroyed, so neither
    // refers to it afterwards.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kSource));
        PathNamePersistentManager persistent(2);
        MonoBehaviour* terrain = scripts.Behaviour("Terrain");
        MonoBehaviour* other = scripts.Behaviour("Other");
        for (MonoBehaviour* behaviour : {terrain, other})
        {
            // Script assets carry their file's name, as the player's data does.
            behaviour->GetScript()->SetName(behaviour->GetScript()->GetScriptClassName().c_str());
            behaviour->AfterLoad(kAfterLoadDefault);
        }
        scripts.Trace();

        Object* scene = NewSettings();
        SetManagerInContext(kLightmapSettings, static_cast<GameManager*>(scene));
        static Object* s_Scene = scene;
        LevelLoadingHooks hooks;
        // The scene holds three lightmaps, the loaded level one.
        hooks.lightmapCount = [](Object& settings) { return &settings == s_Scene ? 3 : 1; };
        SetLevelLoadingHooks(hooks);

        PlayerLoadLevelAdditiveFromThread("extra",
                                          {terrain->GetInstanceID(), other->GetInstanceID(), NewSettings()->GetInstanceID()});
        EXPECT_EQ(scripts.Trace(), "terrain3;");

        SetLevelLoadingHooks(LevelLoadingHooks());
        SetManagerInContext(kLightmapSettings, nullptr);
        DestroySingleObject(scene);
    });
}
} // namespace
