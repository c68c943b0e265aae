/*
 * Checks the calls through which scripts create game objects and add components by type or by
 * name. Most tests run in a fixture where FakeScriptingHost supplies strings, classes and types,
 * and FakeGameObjectUtilities records each request and can be told to fail. A test can thus check
 * what was passed on, and then the wrapper or the logged error that comes back. The last test does
 * without the fake utilities, so the same calls attach real components.
 */
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "GameObjectTestSupport.h"
#include "TestSupport/FakeGameObjectUtilities.h"
#include "TestSupport/FakeScriptingHost.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Adds the two fakes to the game object fixture and cleans up objects that were made by the calls
// under test.
class GameObjectExport : public GameObjectTest
{
protected:
    void TearDown() override
    {
        // These objects did not come from Make, so the base fixture does not know them yet. A test
        // must not call Own for them or their components as well, or they would be listed twice
        // and destroyed twice.
        for (GameObject* gameObject : m_Utilities.created)
        {
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                Own(gameObject->GetComponentPtrAtIndex(i));
            Own(gameObject);
        }
        // Has to come last, because it destroys everything handed over above and the loop still
        // reads those objects.
        GameObjectTest::TearDown();
    }

    // The script-visible messages of a failed add: text, mode, object and the source line.
    void ExpectLogged(LogCapture& log, const std::string& text, int instanceID, int line)
    {
        const std::vector<LogCapture::Entry> entries = log.Entries();
        // Exactly one entry is allowed, so a test has to clear the log between two failures. The
        // assertion also guards the access to the first entry.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, text);
        EXPECT_EQ(entries[0].mode, kLogModeLog);
        EXPECT_EQ(entries[0].objectInstanceID, instanceID);
        EXPECT_EQ(log.CountInConsole("(Filename: Runtime/Export/GameObjectExport Line: " + std::to_string(line) + ")"),
                  1);
    }

    // As members the fakes outlive TearDown, so they are still in place while objects with
    // wrappers are destroyed.
    FakeScriptingHost m_Host;
    FakeGameObjectUtilities m_Utilities;
    int m_ScriptStandIn = 0;
    // Gives a distinct address that is not null. It may be passed on and compared but never read
    // through, since no MonoScript lives there.
    MonoScript* Script() { return reinterpret_cast<MonoScript*>(&m_ScriptStandIn); }
};
} // namespace

// A null name falls back to "New Game Object"; a given one is used as it stands.
TEST_F(GameObjectExport, CreateGameObjectWithATransform)
{
    GameObject* unnamed = ScriptingCreateGameObject(nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->GetName(), "New Game Object");
    GameObject* named = ScriptingCreateGameObject(m_Host.NewString("Castle"));
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->GetName(), "Castle");
    EXPECT_EQ(m_Utilities.createdNames, (std::vector<std::string>{"New Game Object", "Castle"}));
    // Exactly one component, the Transform (attached once the Transform class exists).
    for (const std::vector<std::string>& components : m_Utilities.createdComponents)
        EXPECT_EQ(components, (std::vector<std::string>{"Transform"}));
    EXPECT_TRUE(named->IsActive());
}

// Follows the ways a type can resolve. An engine class becomes the native class ID of its name,
// here 217, with no script. A script class becomes class 114 with a script taken from the cache
// or, failing that, newly created. If no script or no class results, the utilities are not
// reached.
TEST_F(GameObjectExport, AddComponentWithType)
{
    LogCapture log;
    GameObject* gameObject = MakeGameObject("Holder");

    // An engine class stands for the native class of its name, without script.
    ScriptingTypePtr nativeType = m_Host.NewType(m_Host.NewClass("TestComponent", true));
    ScriptingObjectPtr wrapper = ScriptingAddComponentWithType(*gameObject, nativeType);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_EQ(m_Utilities.adds.size(), 1u);
    EXPECT_EQ(m_Utilities.adds[0].classID, 217);
    EXPECT_EQ(m_Utilities.adds[0].script, nullptr);
    EXPECT_TRUE(m_Utilities.adds[0].checked);
    Component* added = gameObject->GetComponentPtrAtIndex(0);
    // The game object came from MakeGameObject and is not in the list TearDown walks, so the
    // component made by the call has to be handed over here.
    Own(added);
    EXPECT_EQ(FakeScriptingHost::Of(wrapper).cachedPtr, added);
    EXPECT_EQ(added->GetScriptingWrapper(), wrapper);

    // A script class found in the script cache, then one that has to be created.
    ScriptingClassPtr cached = m_Host.NewClass("Catapult", false);
    m_Host.scripts[cached] = Script();
    // Stays set for the rest of the test. The fake records a request even when it fails, so the
    // number of adds still grows.
    m_Utilities.fail = true;
    m_Utilities.error = "Can't add script behaviour Catapult.";
    EXPECT_EQ(ScriptingAddComponentWithType(*gameObject, m_Host.NewType(cached)), nullptr);
    ASSERT_EQ(m_Utilities.adds.size(), 2u);
    EXPECT_EQ(m_Utilities.adds[1].classID, 114);
    EXPECT_EQ(m_Utilities.adds[1].script, Script());
    // A script found in the cache must not be created a second time.
    EXPECT_TRUE(m_Host.createdScriptsFor.empty());
    ExpectLogged(log, "Can't add script behaviour Catapult.", gameObject->GetInstanceID(), 69);

    log.Clear();
    ScriptingClassPtr fresh = m_Host.NewClass("Ballista", false);
    m_Host.createdScript = Script();
    EXPECT_EQ(ScriptingAddComponentWithType(*gameObject, m_Host.NewType(fresh)), nullptr);
    // This class was never put in the cache, so creation is asked for once, with exactly this
    // class.
    EXPECT_EQ(m_Host.createdScriptsFor, (std::vector<ScriptingClassPtr>{fresh}));
    ASSERT_EQ(m_Utilities.adds.size(), 3u);
    EXPECT_EQ(m_Utilities.adds[2].script, Script());

    // A script that can be neither found nor created: the (empty) error is logged, nothing added.
    log.Clear();
    m_Host.createdScript = nullptr;
    EXPECT_EQ(ScriptingAddComponentWithType(*gameObject, m_Host.NewType(m_Host.NewClass("Lost", false))), nullptr);
    // Still 3: the call gave up before reaching the utilities, which is also why their error text
    // does not show up in the log.
    EXPECT_EQ(m_Utilities.adds.size(), 3u);
    ExpectLogged(log, "", gameObject->GetInstanceID(), 69);

    // A type without class: null and no message.
    log.Clear();
    EXPECT_EQ(ScriptingAddComponentWithType(*gameObject, m_Host.NewType(nullptr)), nullptr);
    // A null type is treated like a type without a class.
    EXPECT_EQ(ScriptingAddComponentWithType(*gameObject, nullptr), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// Here the name goes to the utilities unresolved, so an unknown class is their error to report,
// and the call logs it and returns null.
TEST_F(GameObjectExport, AddComponentByName)
{
    LogCapture log;
    GameObject* gameObject = MakeGameObject();
    ScriptingObjectPtr wrapper = ScriptingAddComponentByName(*gameObject, m_Host.NewString("TestOtherComponent"));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(m_Utilities.namedAdds, (std::vector<std::string>{"TestOtherComponent"}));
    Own(gameObject->GetComponentPtrAtIndex(0));
    EXPECT_EQ(log.Count(), 0u);

    m_Utilities.fail = true;
    m_Utilities.error = "Can't add component because class 'Moat' doesn't exist!";
    EXPECT_EQ(ScriptingAddComponentByName(*gameObject, m_Host.NewString("Moat")), nullptr);
    ExpectLogged(log, "Can't add component because class 'Moat' doesn't exist!", gameObject->GetInstanceID(), 29);
}

// Uses no fixture, so it has to initialise the process itself and destroy its own game object. The
// count of 1 after creation is the Transform, class 4; the added component makes it 2.
TEST(GameObjectExportWithEngineUtilities, CreatesAndAddsThroughTheEngine)
{
    EnsureGameObjectTestsInitialized();
    LogCapture log;
    FakeScriptingHost host;
    GameObject* gameObject = ScriptingCreateGameObject(nullptr);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "New Game Object");
    EXPECT_TRUE(gameObject->IsActive());
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(0), 4);
    EXPECT_NE(ScriptingAddComponentByName(*gameObject, host.NewString("TestComponent")), nullptr);
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(ScriptingAddComponentByName(*gameObject, host.NewString("Moat")), nullptr);
    EXPECT_EQ(log.Count("Can't add component because class 'Moat' doesn't exist!"), 1u);
    // Read before the destruction, because the pointer must not be used afterwards.
    const int instanceID = gameObject->GetInstanceID();
    DestroyObjectImmediate(gameObject);
    EXPECT_EQ(FindObjectByInstanceId(instanceID), nullptr);
}
