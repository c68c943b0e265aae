// Scene descriptions turned into engine objects, with the game's script fields set in the
// builder's script host.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Material.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SceneContentRules.h"
#include "tools/DataBuilder/SceneDescription.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/GameTestBundle.h"
#include "tools/BuilderPrograms.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <string>

namespace
{
// The assemblies the script host loads from the test data folder. The script classes named in the
// descriptions, such as TouchInput and AuiButton, are looked up through that host.
const std::vector<std::string> kAssemblies = {"TovakEngine.dll", "Reserved.dll", "Assembly-CSharp.dll"};

// A small scene with two roots and four objects in all. The TouchInput on Scene refers to a button
// two levels further down, which is described only after it, so references can be resolved only
// once the objects exist. Menu is inactive while Start, its child, says nothing about it, which
// separates an object's own flag from its parent's. The camera's cullingMask of 256 is 1 << 8, the
// bit of layer 8, on which both the camera and the button lie.
constexpr const char* kSmallScene = R"json({
  "name": "Small",
  "objects": [
    {"name": "UI Camera", "layer": 8, "position": [0, 0, -100],
     "components": [{"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 320, "depth": 1,
                                                  "clearFlags": 3, "cullingMask": 256}}]},
    {"name": "Scene", "tag": "MainCamera",
     "components": [{"script": "TouchInput", "fields": {"acceptInput": false, "current": {"object": "Scene/Menu/Start"}}},
                    {"script": "LevelLoader"}],
     "children": [
       {"name": "Menu", "active": false, "rotation": [0, 90, 0],
        "children": [
          {"name": "Start", "layer": 8, "position": [0, -100, 0], "scale": [2, 2, 1],
           "components": [{"script": "AuiButton", "fields": {
              "materials": [{"asset": "Start Normal"}, {"asset": "Start Pressed"}], "state": 1,
              "uvRect": [0, 0, 0.5, 1], "size": [120, 40, 1], "passMessageLock": true,
              "camera": {"object": "UI Camera"}}}]}]}]}
  ]
})json";

// Reads a managed field straight into a C++ value. T must have the size and layout of the managed
// type, because Mono copies the raw bytes: a bool is read as uint8_t, a reference as MonoObject*
// and an array as MonoArray*.
template <class T>
T FieldValue(MonoObject* instance, const char* name)
{
    MonoClassField* field = nullptr;
    // Starts at the object's own class and climbs through its parents, so a field declared in a
    // base class is found too and the nearest declaration wins.
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr && field == nullptr;
         klass = mono_class_get_parent(klass))
        field = mono_class_get_field_from_name(klass, name);
    // A name found in no class leaves this initial value, zero or null.
    T value{};
    if (field != nullptr)
        mono_field_get_value(instance, field, &value);
    return value;
}

// Gives the managed instance, not the native component, of the first behaviour whose class has
// exactly this name; a class derived from it does not count. Behaviours without an instance are
// passed over, and null means that none matched.
MonoObject* BehaviourOf(Tovak::GameObject& gameObject, const char* className)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i)))
            if (behaviour->GetInstance() != nullptr &&
                std::strcmp(mono_class_get_name(mono_object_get_class(behaviour->GetInstance())), className) == 0)
                return behaviour->GetInstance();
    return nullptr;
}

// What a test needs to build scenes, made inside each forked child. Members are destroyed in
// reverse order, so the asset table goes first, then the script host, and the object store last.
struct Started
{
    BuilderObjectStore store;
    BuilderScriptHost scripts;
    // Maps the name a description gives as "asset" to the engine object it stands for.
    SceneAssetTable assets;
};

// Brings up the engine, then the script host, and then fills the asset table the descriptions draw
// on. It returns void because the ASSERT macros need that; a failed one leaves this function and
// not the test that called it.
void StartHost(Started& started)
{
    InitializeDataBuilderEngine();
    std::string error;
    ASSERT_TRUE(started.scripts.Start(TOVAK_TEST_DATA_DIR, kAssemblies, error)) << error;
    // Two materials with a name and no shader assigned here. They serve as targets for references,
    // and the content rules turn them down on a sprite, which one of the error cases relies on.
    for (const char* name : {"Start Normal", "Start Pressed"})
    {
        Tovak::Material* material = CreateBuilderAsset<Tovak::Material>();
        ASSERT_NE(material, nullptr);
        material->SetName(name);
        started.assets[name] = material;
    }
    // The one material made from the game's sprite shader, so the error cases can use it wherever
    // a sprite has to pass the shader rule and fail a different one.
    Shader* sprite = ReadGameShader(DefaultBuiltinShaderFolder(BuildFolder()), kGameSpriteShaderFile, error);
    ASSERT_NE(sprite, nullptr) << error;
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(sprite, 0);
    ASSERT_NE(material, nullptr);
    material->SetName("Sprite");
    started.assets["Sprite"] = material;
    // The font gets a name and no size, which is why the size error expected further down speaks
    // of the font's own size 0.
    Font* font = CreateBuilderAsset<Font>();
    ASSERT_NE(font, nullptr);
    font->SetName("Fixed Font");
    started.assets["Fixed Font"] = font;
}
} // namespace

// Follows one description through Parse and Build and then checks both sides, the native objects
// and the fields of the script instances. Menu's turn of 90 degrees about y must give y and w of
// sqrt(0.5), the sine and cosine of 45 degrees. The "shown" field is absent from the description
// and must keep the value its initializer gave it, so setting fields must not clear the others.
TEST(SceneDescription, ObjectsComponentsAndScriptFieldsComeOutAsDescribed)
{
    // References are compared as managed pointers. The button's camera must be the very wrapper
    // the engine hands out for that Camera component, and the second material the wrapper of the
    // table's asset. "current" names just the object Scene/Menu/Start but must hold its AuiButton
    // instance, so an object reference ends up as the component the field's type asks for.
    EXPECT_IN_FORKED_CHILD({
        Started started;
        StartHost(started);
        SceneDescription scene;
        std::string error;
        ASSERT_TRUE(scene.Parse(kSmallScene, "small.json", error)) << error;
        ASSERT_TRUE(scene.Build(started.scripts, started.assets, error)) << error;
        EXPECT_EQ(scene.GetName(), "Small");
        ASSERT_EQ(scene.GetRoots().size(), 2u);
        ASSERT_EQ(scene.GetGameObjects().size(), 4u);

        Tovak::GameObject* ui = scene.Find("UI Camera");
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->GetLayer(), 8u);
        Camera* camera = ui->QueryComponent<Camera>();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->GetOrthographic());
        EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 320.0f);
        EXPECT_FLOAT_EQ(camera->GetDepth(), 1.0f);
        EXPECT_EQ(camera->GetClearFlags(), 3u);
        EXPECT_EQ(camera->GetCullingMask(), 256u);

        Tovak::GameObject* root = scene.Find("Scene");
        Tovak::GameObject* menu = scene.Find("Scene/Menu");
        Tovak::GameObject* start = scene.Find("Scene/Menu/Start");
        ASSERT_TRUE(root != nullptr && menu != nullptr && start != nullptr);
        EXPECT_EQ(root->GetTag(), kMainCameraTag);
        EXPECT_FALSE(menu->IsActive());
        EXPECT_TRUE(start->IsActive());
        Transform* startTransform = start->QueryComponent<Transform>();
        EXPECT_EQ(startTransform->GetParent(), menu->QueryComponent<Transform>());
        EXPECT_EQ(startTransform->GetLocalPosition(), Vector3f(0, -100, 0));
        EXPECT_EQ(startTransform->GetLocalScale(), Vector3f(2, 2, 1));
        const Quaternionf turned = menu->QueryComponent<Transform>()->GetLocalRotation();
        EXPECT_NEAR(turned.y, std::sqrt(0.5f), 1e-5f);
        EXPECT_NEAR(turned.w, std::sqrt(0.5f), 1e-5f);

        // Script fields hold what the description set, references resolved to the objects.
        MonoObject* button = BehaviourOf(*start, "AuiButton");
        MonoObject* touch = BehaviourOf(*root, "TouchInput");
        ASSERT_TRUE(button != nullptr && touch != nullptr);
        ASSERT_NE(BehaviourOf(*root, "LevelLoader"), nullptr);
        EXPECT_EQ(FieldValue<int>(button, "state"), 1);
        EXPECT_EQ(FieldValue<uint8_t>(button, "passMessageLock"), 1);
        EXPECT_EQ(FieldValue<uint8_t>(button, "shown"), 1) << "an initializer the description leaves alone stays";
        const Vector3f size = FieldValue<Vector3f>(button, "size");
        EXPECT_EQ(size, Vector3f(120, 40, 1));
        const Rectf uv = FieldValue<Rectf>(button, "uvRect");
        EXPECT_FLOAT_EQ(uv.width, 0.5f);
        EXPECT_EQ(FieldValue<MonoObject*>(button, "camera"), GetOrCreateScriptingWrapperOfType(camera, nullptr));
        MonoArray* materials = FieldValue<MonoArray*>(button, "materials");
        ASSERT_NE(materials, nullptr);
        ASSERT_EQ(mono_array_length(materials), 2u);
        EXPECT_EQ(mono_array_get(materials, MonoObject*, 1),
                  GetOrCreateScriptingWrapperOfType(started.assets["Start Pressed"], nullptr));
        EXPECT_EQ(FieldValue<uint8_t>(touch, "acceptInput"), 0);
        EXPECT_EQ(FieldValue<MonoObject*>(touch, "current"), button);
    });
}

// Runs a table of descriptions, each with one fault, through parsing, building and the content
// rules. The message must begin with the file name, followed by the full path of the object at
// fault, such as A/B for a child, so that an author can find the place in a large scene.
TEST(SceneDescription, WhatDoesNotResolveIsAnErrorNamingTheFileAndObjectPath)
{
    struct Case
    {
        // Names the case in the failure output, as all cases share the same checks.
        const char* what;
        const char* text;
        // The start of the message, not necessarily all of it: the case of the child under a
        // sprite stops in the middle of a sentence.
        const char* expected;
    };
    // The earlier cases are stopped by Parse or Build, the later ones build and then break a
    // content rule. Each of the later ones has to satisfy the rules it is not about, or a
    // different message would come first; a new rule may therefore mean adding to these
    // descriptions. Positions count from zero: the first material is "element 0" in a field error,
    // and the second one is "state 1" in the shader rule. For duplicates the message is placed at
    // the later object and quotes the earlier one.
    const Case cases[] = {
        {"unknown class", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"script": "NoSuchScene"}]}]}]})",
         "bad.json: A/B: no script class 'NoSuchScene'"},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"script": "TouchInput", "fields": {"nothing": 1}}]}]})",
         "bad.json: A: TouchInput: no field 'nothing'"},
        {"string in an int field",
         R"({"objects": [{"name": "A", "components": [{"script": "SpriteView", "fields": {"state": "one"}}]}]})",
         "bad.json: A: SpriteView: the field 'state' expects an int"},
        {"prefab referring to a scene object",
         R"({"prefab": true, "objects": [{"name": "Box", "components": [{"script": "TouchInput", "fields": {"current": {"object": "Title/Start"}}}]}]})",
         "bad.json: Box: TouchInput: the field 'current' refers to 'Title/Start', which is not part of the prefab"},
        {"missing asset",
         R"({"objects": [{"name": "A", "components": [{"script": "SpriteView", "fields": {"materials": [{"asset": "Gone"}]}}]}]})",
         "bad.json: A: SpriteView: the field 'materials' element 0 refers to no asset 'Gone'"},
        {"reference of the wrong class",
         R"({"objects": [{"name": "A", "components": [{"script": "AuiButton", "fields": {"camera": {"object": "A"}}}]}]})",
         "bad.json: A: AuiButton: the field 'camera' the object 'A' is no Camera"},
        {"unknown native field", R"({"objects": [{"name": "A", "components": [{"type": "Camera", "fields": {"zoom": 2}}]}]})",
         "bad.json: A: Camera: no field 'zoom'"},
        {"unknown component type", R"({"objects": [{"name": "A", "components": [{"type": "Teleporter"}]}]})",
         "bad.json: A: no component type 'Teleporter'"},
        {"unknown tag", R"({"objects": [{"name": "A", "tag": "NoSuchTag"}]})", "bad.json: A: \"tag\" names no tag"},
        {"unknown registry name",
         R"({"objects": [{"name": "A", "components": [{"type": "TextMesh", "fields": {"text": {"registry": "NoSuchLiteral"}}}]}]})",
         "bad.json: A: TextMesh: the field 'text' the registry has no text 'NoSuchLiteral'"},
        {"unknown interface text key",
         R"({"prefab": true, "objects": [{"name": "Panel", "children": [{"name": "okCaption", "components": [{"type": "TextMesh", "fields": {"text": {"uiText": "NoSuchCaption"}}}]}]}]})",
         "bad.json: Panel/okCaption: TextMesh: the field 'text' the UI text table holds no key 'NoSuchCaption'"},
        {"missing clip",
         R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "Sounds/Game/NoSuchClip"}}}]}]})",
         "bad.json: A: AudioSource: the field 'clip' no asset 'Sounds/Game/NoSuchClip'"},
        // The content rules, checked once the objects are made.
        {"one-state button",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"script": "AuiButton", "fields": {"materials": [{"asset": "Sprite"}]}}]}]}]})",
         "bad.json: A/B: AuiButton: a button needs 2 or more states, this one has 1"},
        {"non-sprite material",
         R"({"objects": [{"name": "A", "components": [{"script": "SpriteView", "fields": {"materials": [{"asset": "Sprite"}, {"asset": "Start Normal"}]}}]}]})",
         "bad.json: A: state 1's material 'Start Normal' is not on the sprite shader Game/Sprite"},
        {"child under a sprite",
         R"({"objects": [{"name": "A", "components": [{"script": "SpriteView", "fields": {"materials": [{"asset": "Sprite"}]}}], "children": [{"name": "Label"}]}]})",
         "bad.json: A: a sprite object holds no children ('Label' would be destroyed"},
        {"second TouchInput",
         R"({"objects": [{"name": "A", "components": [{"script": "TouchInput"}]}, {"name": "B", "components": [{"script": "TouchInput"}]}]})",
         "bad.json: B: a second TouchInput (the scene has one on 'A')"},
        {"second controller",
         R"({"objects": [{"name": "A", "components": [{"script": "HomeScene"}, {"script": "TouchInput"}]}, {"name": "B", "components": [{"script": "StoryScene"}]}, {"name": "UI Camera"}]})",
         "bad.json: B: a second scene controller (the scene has one on 'A')"},
        {"controller without its TouchInput",
         R"({"objects": [{"name": "A", "components": [{"script": "HomeScene"}]}, {"name": "B", "components": [{"script": "TouchInput"}]}, {"name": "UI Camera"}]})",
         "bad.json: A: the scene controller needs a TouchInput on its own object"},
        {"size override on a fixed font",
         R"({"objects": [{"name": "A", "components": [{"type": "TextMesh", "fields": {"font": {"asset": "Fixed Font"}, "fontSize": 22}}]}]})",
         "bad.json: A: TextMesh: the font 'Fixed Font' draws only its own size 0 and style (this text asks for size 22, style 0)"},
        {"second UI camera", R"({"objects": [{"name": "UI Camera"}, {"name": "A", "children": [{"name": "UI Camera"}]}]})",
         "bad.json: A/UI Camera: a second UI camera (the scene has 'UI Camera')"},
    };
    // The host and the asset table are started once and serve all the cases, so a case must not
    // depend on anything an earlier one left in them.
    EXPECT_IN_FORKED_CHILD({
        Started started;
        StartHost(started);
        for (const Case& c : cases)
        {
            // The scene and the message are new for each case, so an old error cannot satisfy the
            // check.
            SceneDescription scene;
            std::string error;
            // Build runs only after a successful Parse, so the message comes from the first step
            // that failed.
            const bool built = scene.Parse(c.text, "bad.json", error) && scene.Build(started.scripts, started.assets, error);
            // The rules look at finished objects and are asked only when the build succeeded. One
            // of the three steps has to refuse the description.
            EXPECT_FALSE(built && CheckSceneContentRules(scene, started.scripts, error)) << c.what;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix: 0 when the message begins with the expected text, npos otherwise.
            EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
            // A failed parse or build must leave no half-made objects in the scene. A scene that
            // only broke a content rule was built in full, so its objects are rightly there and
            // this is not checked.
            if (!built)
            {
                EXPECT_TRUE(scene.GetGameObjects().empty()) << c.what;
            }
        }
    });
}

// A caption names its text by the interface table's key; the builder bakes the table's text.
TEST(SceneDescription, ACaptionKeyResolvesToTheInterfaceTablesText)
{
    // The texts are given to the script host before Build, which looks the key up while setting
    // the field. The TextMesh then holds "Gold" and not the key "GoldLabel"; a key the table lacks
    // is an error, as the table of cases above shows.
    EXPECT_IN_FORKED_CHILD({
        Started started;
        StartHost(started);
        started.scripts.SetInterfaceTexts({{"GoldLabel", "Gold"}});
        SceneDescription scene;
        std::string error;
        ASSERT_TRUE(scene.Parse(R"({"objects": [{"name": "A", "components": [{"type": "TextMesh", "fields": {"text": {"uiText": "GoldLabel"}}}]}]})",
                                "caption.json", error) &&
                    scene.Build(started.scripts, started.assets, error))
            << error;
        TextMesh* text = scene.Find("A")->QueryComponent<TextMesh>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetText(), "Gold");
    });
}

// Asks the host directly for the literals that a description reaches with "registry". The code
// name and the text differ, TitleLevel against "Title", so a lookup that gave back the name itself
// would fail here.
TEST(SceneDescription, TheRegistrysLiteralsResolveByTheirCodeNames)
{
    // The value comes back as a plain managed object, and the cast to a string holds because this
    // entry is one. An unknown name gives null and no failure from the host; it is the scene build
    // that turns it into an error with a path.
    EXPECT_IN_FORKED_CHILD({
        Started started;
        StartHost(started);
        MonoObject* title = started.scripts.GetRegistryValue("TitleLevel");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(title)), "Title");
        EXPECT_EQ(started.scripts.GetRegistryValue("NoSuchLiteral"), nullptr);
    });
}
