// The Object, Component and GameObject areas against the managed classes and the start-up table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/ExportGenerated/ComponentBindings.h"
#include "Runtime/ExportGenerated/GameObjectBindings.h"
#include "Runtime/ExportGenerated/ObjectBindings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"

namespace
{
// Names in wanted that present lacks. std::set_difference needs both ranges sorted, which std::set
// guarantees. Comparing the result with an empty set makes a failure print just the names that are
// absent, and surplus names in present are ignored.
std::set<std::string> Missing(const std::set<std::string>& wanted, const std::set<std::string>& present)
{
    std::set<std::string> missing;
    std::set_difference(wanted.begin(), wanted.end(), present.begin(), present.end(),
                        std::inserter(missing, missing.end()));
    return missing;
}

TEST(ObjectBindingTables, EveryManagedExternIsRegisteredUnderItsName)
{
    // Fatal on purpose: without a working Mono runtime the managed half of the comparison cannot
    // be read.
    ASSERT_TRUE(MonoTestRuntime::Get().Error().empty()) << MonoTestRuntime::Get().Error();
    std::set<std::string> registered = RegisteredInternalCallNames(GetObjectInternalCalls());
    for (const std::string& name : RegisteredInternalCallNames(GetComponentInternalCalls()))
        registered.insert(name);
    for (const std::string& name : RegisteredInternalCallNames(GetGameObjectInternalCalls()))
        registered.insert(name);
    EXPECT_EQ(GetObjectInternalCalls().size(), 15u);
    EXPECT_EQ(GetComponentInternalCalls().size(), 28u);
    EXPECT_EQ(GetGameObjectInternalCalls().size(), 42u);
    // 15 + 28 + 42 = 85. Merging into a set drops duplicates, so reaching 85 also proves that no
    // name occurs twice within or across the three tables.
    EXPECT_EQ(registered.size(), 85u);

    const std::set<std::string> declared = ExternMembersOf({"Object", "Component", "GameObject"});
    EXPECT_EQ(Missing(declared, registered), std::set<std::string>());
    // Missing() passes trivially when declared is empty. Finding one or two known externs of the
    // three classes shows that the managed side was really read.
    for (const char* name : {"TovakEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                             "TovakEngine.Object::Internal_CloneSingle", "TovakEngine.Component::get_gameObject",
                             "TovakEngine.GameObject::Internal_CreateGameObject"})
        EXPECT_TRUE(declared.count(name)) << name;
}

TEST(ObjectBindingTables, AreasRegisterInObjectComponentGameObjectOrder)
{
    // Areas are recognised by the address of their table function and only then recorded by name,
    // so a renamed area fails the comparison instead of dropping out. Other areas may stand
    // between these three.
    std::vector<std::string> order;
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (area.calls == &GetObjectInternalCalls || area.calls == &GetComponentInternalCalls ||
            area.calls == &GetGameObjectInternalCalls)
            order.push_back(area.name);
    EXPECT_EQ(order, (std::vector<std::string>{"object", "component", "game object"}));
}
} // namespace
