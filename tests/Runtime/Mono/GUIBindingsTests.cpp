// The managed GUIElement, GUIText, GUITexture and GUILayer over their internal calls.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/GUIBindings.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// The full managed type name, compared with what a call on a destroyed native object reports as
// raised. The managed wrapper outlives its native object, so the tests can still call through it
// and expect this exception instead of a result.
constexpr const char* kNullReference = "System.NullReferenceException";

// Copies the bytes of a boxed managed return value into a native T. T must match the managed value
// type in size and layout, such as int for the enum getters and ScriptingRect for Rect, because
// memcpy takes sizeof(T) bytes whatever the box really holds.
template <class T>
T Unbox(const Outcome& outcome)
{
    T value{};
    // A null result leaves the zero value in place, which looks the same as a real 0 or false. A
    // test that expects false therefore relies on the raise check in its call lambda to tell a
    // failed call from a false answer.
    if (outcome.result != nullptr)
        std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
    return value;
}

// Initialises the GUI layer class when the process has no element registry yet. Both component
// tests call it once the world is ready and before they attach a GUI component; the null check
// skips the work when a registry already exists.
void EnsureRegistry()
{
    if (GetGUIElementRegistry() == nullptr)
        InitializeGUILayerClass();
}

// Compares, class by class, the names registered natively with the extern members of the managed
// class. Equality catches both directions: an extern that nothing is registered for, which Mono
// would otherwise report only when it is first called, and a registered name that no extern
// declares.
TEST(GUIBindings, TablesMatchTheirExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetGUIElementInternalCalls()), ExternMembersOf({"GUIElement"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetGUILayerInternalCalls()), ExternMembersOf({"GUILayer"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetGUITextureInternalCalls()), ExternMembersOf({"GUITexture"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetGUITextInternalCalls()), ExternMembersOf({"GUIText"}));
}

// Sends the properties through their managed setters and reads them back through the managed
// getter, the native one or both. The anchor 65540 is 65536 + 4 and reads back as 4, and the
// alignment 65538 is 65536 + 2 and reads back as 2, so the bits from 65536 up are not kept. The
// text must be destroyed last, because its members raise from then on.
TEST(GUIBindings, GUITextMembers)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        EnsureRegistry();
        Tovak::GameObject* gameObject = world.MakeGameObject("Text");
        GUIText* text = world.Attach<GUIText>(*gameObject);
        text->ResetDefaults();
        MonoObject* self = world.Wrap(text);
        auto call = [&](const std::string& member, std::vector<void*> args = {}) {
            // Arguments follow Mono's invoke convention: a reference such as a string or a wrapper
            // is passed as the object pointer itself, a value type as the address of its data, and
            // nullptr is a null reference. The locals behind such addresses must live until the
            // call returns.
            const Outcome outcome = world.Call("TovakEngine.GUIText:" + member, self, std::move(args));
            // This failure does not end the scenario, so the member name and the managed message
            // are added to tell which of the many calls raised.
            EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
            return outcome;
        };

        call("set_text(string)", {world.String("Hi")});
        EXPECT_EQ("Hi", text->GetText());
        EXPECT_EQ("Hi", call("get_text()").String());
        call("set_text(string)", {nullptr});
        EXPECT_EQ("", call("get_text()").String());

        int anchor = 65540;
        call("set_anchor(TovakEngine.TextAnchor)", {&anchor});
        EXPECT_EQ(4, Unbox<int>(call("get_anchor()")));
        int alignment = 65538;
        call("set_alignment(TovakEngine.TextAlignment)", {&alignment});
        EXPECT_EQ(2, Unbox<int>(call("get_alignment()")));
        int size = 13;
        call("set_fontSize(int)", {&size});
        EXPECT_EQ(13, Unbox<int>(call("get_fontSize()")));
        int style = 2;
        call("set_fontStyle(TovakEngine.FontStyle)", {&style});
        EXPECT_EQ(2, Unbox<int>(call("get_fontStyle()")));
        for (const char* property : {"lineSpacing", "tabSize"})
        {
            // Both properties must keep a negative number, so a setter that clamped at 0 would
            // fail here. -2.5 has an exact binary form, which makes the plain float comparison
            // valid.
            float value = -2.5f;
            call(std::string("set_") + property + "(single)", {&value});
            EXPECT_EQ(-2.5f, Unbox<float>(call(std::string("get_") + property + "()"))) << property;
        }
        ScriptingVector2 offset{8.0f, -8.0f};
        call("set_pixelOffset(TovakEngine.Vector2)", {&offset});
        EXPECT_EQ(Vector2f(8.0f, -8.0f), text->GetPixelOffset());
        const ScriptingVector2 read = Unbox<ScriptingVector2>(call("get_pixelOffset()"));
        EXPECT_EQ(8.0f, read.x);
        EXPECT_EQ(-8.0f, read.y);

        // The font: set, read back; set to a destroyed one, stored unchecked.
        Font* font = NewTestObject<Font>();
        font->ResetDefaults();
        font->AfterLoad(1);
        Tovak::Material* fontMaterial = NewTestObject<Tovak::Material>();
        fontMaterial->SetName("Font Material");
        font->SetMaterial(fontMaterial);
        MonoObject* fontWrapper = world.Wrap(font);
        call("set_font(TovakEngine.Font)", {fontWrapper});
        EXPECT_EQ(font->GetInstanceID(), text->GetFontInstanceID());
        EXPECT_EQ(fontWrapper, call("get_font()").result);

        // The material: the first read makes the component's own instance, later reads keep it;
        // null then read again makes a new one.
        MonoObject* first = call("get_material()").result;
        Tovak::Material* instance = ScriptingObjectToObject<Tovak::Material>(first);
        ASSERT_NE(nullptr, instance);
        EXPECT_NE(fontMaterial, instance);
        EXPECT_EQ(std::string("Font Material (Instance)"), instance->GetName());
        EXPECT_EQ(instance->GetInstanceID(), text->GetMaterialInstanceID());
        EXPECT_EQ(first, call("get_material()").result);
        call("set_material(TovakEngine.Material)", {nullptr});
        EXPECT_EQ(0, text->GetMaterialInstanceID());
        Tovak::Material* again = ScriptingObjectToObject<Tovak::Material>(call("get_material()").result);
        ASSERT_NE(nullptr, again);
        EXPECT_NE(instance, again);

        const int fontID = font->GetInstanceID();
        DestroySingleObject(font);
        call("set_font(TovakEngine.Font)", {fontWrapper});
        EXPECT_EQ(fontID, text->GetFontInstanceID());

        // A destroyed self raises in every member.
        DestroySingleObject(text);
        for (const char* member : {"get_text()", "get_font()", "get_anchor()", "get_material()", "get_pixelOffset()"})
            EXPECT_EQ(kNullReference, world.Call(std::string("TovakEngine.GUIText:") + member, self).raised) << member;
        EXPECT_EQ(kNullReference, world.Call("TovakEngine.GUIText:set_pixelOffset(TovakEngine.Vector2)", self,
                                             {&offset})
                                      .raised);
    });
}

// The transform's scale is zero, so the pixel inset alone sizes the element: 40 by 20 at (100,
// 50). With the half-width camera the position 0.5 counts against 240 pixels, so the left edge is
// 120 + 100 = 220 and the point at 220 hits. Without a live camera it counts against the 480-wide
// window, the edge is 240 + 100 = 340, and the same point misses.
TEST(GUIBindings, GUITextureMembersAndHitTests)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        EnsureRegistry();
        LogCapture quiet;
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        Tovak::GameObject* gameObject = world.MakeGameObject("Tex");
        gameObject->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
        GUITexture* element = world.Attach<GUITexture>(*gameObject);
        element->ResetDefaults();
        MonoObject* self = world.Wrap(element);
        auto call = [&](const std::string& member, std::vector<void*> args = {}) {
            // Takes the full member name, class included, because the same object is called both
            // through GUITexture and through its base GUIElement.
            const Outcome outcome = world.Call(member, self, std::move(args));
            EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
            return outcome;
        };

        ScriptingColor color{2.0f, -1.0f, 0.5f, 1.0f};
        call("TovakEngine.GUITexture:set_color(TovakEngine.Color)", {&color});
        EXPECT_EQ(ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f), element->GetColor());
        EXPECT_EQ(0.5f, Unbox<ScriptingColor>(call("TovakEngine.GUITexture:get_color()")).b);

        ScriptingRect inset{100.0f, 50.0f, 40.0f, 20.0f};
        call("TovakEngine.GUITexture:set_pixelInset(TovakEngine.Rect)", {&inset});
        EXPECT_EQ(Rectf(100.0f, 50.0f, 40.0f, 20.0f), element->GetPixelInset());
        EXPECT_EQ(40.0f, Unbox<ScriptingRect>(call("TovakEngine.GUITexture:get_pixelInset()")).width);

        EXPECT_EQ(nullptr, call("TovakEngine.GUITexture:get_texture()").result);
        Texture2D* texture = NewTestObject<Texture2D>();
        texture->ResetDefaults();
        MonoObject* textureWrapper = world.Wrap(texture);
        call("TovakEngine.GUITexture:set_texture(TovakEngine.Texture)", {textureWrapper});
        EXPECT_EQ(texture, element->GetTexture());
        EXPECT_EQ(textureWrapper, call("TovakEngine.GUITexture:get_texture()").result);
        call("TovakEngine.GUITexture:set_texture(TovakEngine.Texture)", {nullptr});
        EXPECT_EQ(nullptr, element->GetTexture());

        // Without a camera the window rect is used; z is ignored. Right edge outside.
        struct Case
        {
            // The inset spans x from 100 to 140 and y from 50 to 70. The lower corner (100, 50)
            // belongs to it and (139.9, 69.9) is just inside, while x = 140 is already out.
            float x, y;
            bool hit;
        };
        for (const Case& test : {Case{100, 50, true}, Case{139.9f, 69.9f, true}, Case{140, 60, false}})
        {
            // The far-off z would turn the hits into misses if the test took depth into account.
            Vector3f point(test.x, test.y, -99.0f);
            EXPECT_EQ(test.hit, Unbox<bool>(call("TovakEngine.GUIElement:HitTest(TovakEngine.Vector3)", {&point})))
                << test.x;
        }
        const ScriptingRect rect = Unbox<ScriptingRect>(call("TovakEngine.GUIElement:GetScreenRect()"));
        EXPECT_EQ(100.0f, rect.x);
        EXPECT_EQ(20.0f, rect.height);

        // A camera on the right half: its pixel rect sizes the element; a destroyed camera
        // counts as none.
        Tovak::GameObject* cameraObject = world.MakeGameObject("Cam");
        Camera* camera = world.Attach<Camera>(*cameraObject);
        camera->ResetDefaults();
        camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
        MonoObject* cameraWrapper = world.Wrap(camera);
        gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, 0.0f, 0.0f));
        Vector3f point(220.0f, 55.0f, 0.0f);
        EXPECT_TRUE(Unbox<bool>(call("TovakEngine.GUIElement:HitTest(TovakEngine.Vector3,TovakEngine.Camera)",
                                     {&point, cameraWrapper}))); // 120 + 100 over a 240-wide camera
        EXPECT_FALSE(Unbox<bool>(call("TovakEngine.GUIElement:HitTest(TovakEngine.Vector3)", {&point})));
        DestroySingleObject(camera);
        EXPECT_FALSE(Unbox<bool>(call("TovakEngine.GUIElement:HitTest(TovakEngine.Vector3,TovakEngine.Camera)",
                                      {&point, cameraWrapper})));

        // A GUI layer finds nothing over no element.
        Tovak::GameObject* layerObject = world.MakeGameObject("LayerCam");
        world.Attach<Camera>(*layerObject)->ResetDefaults();
        GUILayer* layer = world.Attach<GUILayer>(*layerObject);
        MonoObject* layerWrapper = world.Wrap(layer);
        Vector3f nowhere(5.0f, 300.0f, 0.0f);
        const Outcome none = world.Call("TovakEngine.GUILayer:HitTest(TovakEngine.Vector3)", layerWrapper, {&nowhere});
        EXPECT_FALSE(none.Raised()) << none.message;
        EXPECT_EQ(nullptr, none.result);

        DestroySingleObject(element);
        EXPECT_EQ(kNullReference, world.Call("TovakEngine.GUITexture:get_color()", self).raised);
        EXPECT_EQ(kNullReference, world.Call("TovakEngine.GUIElement:GetScreenRect()", self).raised);
        EXPECT_EQ(kNullReference,
                  world.Call("TovakEngine.GUIElement:HitTest(TovakEngine.Vector3)", self, {&point}).raised);
        DestroySingleObject(layer);
        EXPECT_EQ(kNullReference,
                  world.Call("TovakEngine.GUILayer:HitTest(TovakEngine.Vector3)", layerWrapper, {&point}).raised);
    });
}
} // namespace
