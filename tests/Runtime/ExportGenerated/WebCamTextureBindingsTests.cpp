// Web-camera textures through the embedded runtime: what each managed constructor hands to its
// native body, what that body makes, and the device description's accessors.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/WebCamTextureBindings.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/TestObjects.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
using CreateBody = void (*)(MonoObject*, MonoString*, int, int, int);

// One call of the native creation body as the recorder saw it; the name is copied out as UTF-8, so
// it can be compared without touching the managed string again.
struct Creation
{
    MonoObject* self = nullptr;
    // A null managed string and an empty one both leave "" in name, so this flag is what tells
    // them apart.
    bool nameIsNull = false;
    std::string name;
    int width = 0;
    int height = 0;
    int fps = 0;
};
// Shared by the recorder and the cases: SetUp empties it, and the constructor table empties it
// again before each row so that a size of one means one call per constructor.
std::vector<Creation> s_Creations;
bool s_ForwardToEngineBody = false;

// Records the call; forwards it to the engine's own body when a case asks for it.
void RecordCreation(MonoObject* self, MonoString* name, int width, int height, int fps)
{
    // Null is tested before the conversion, so ScriptingStringToUTF8 is not handed a null name
    // here.
    s_Creations.push_back({self, name == nullptr, name != nullptr ? ScriptingStringToUTF8(name) : "", width, height,
                           fps});
    // Entry 0 of the engine's table is taken to be the creation body, so the order of that table
    // matters here. Going through the table reaches the engine's function directly, while the
    // managed name is tied to this recorder.
    if (s_ForwardToEngineBody)
        reinterpret_cast<CreateBody>(GetWebCamTextureInternalCalls()[0].function)(self, name, width, height, fps);
}
// Built during static initialization, before a test body runs, so that managed constructors
// calling the extern arrive in RecordCreation.
const MonoTestRuntime::InternalCall kRecordedCreation("TovakEngine.WebCamTexture::Internal_CreateWebCamTexture",
                                                      reinterpret_cast<const void*>(&RecordCreation));

// Each case starts with no recorded calls and with forwarding off, and ends by destroying the
// textures it made, so that neither calls nor objects leak into the next case.
class WebCamTextureBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no managed class is looked
        // up in a runtime that did not start.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        EnsureObjectModelInitialized();
        s_Creations.clear();
        s_ForwardToEngineBody = false;
    }
    void TearDown() override
    {
        s_ForwardToEngineBody = false;
        std::vector<Object*> textures;
        // The pointers are gathered into a list before the first one is destroyed, so the search
        // is finished when objects begin to disappear.
        Object::FindAllDerivedObjectPointers(WebCamTexture::GetClassIDStatic(), &textures, false);
        for (Object* texture : textures)
            DestroySingleObject(texture);
    }

    static MonoClass* Engine(const char* name) { return MonoTestRuntime::Get().FindClass(name); }
    static MonoString* String(const char* text) { return mono_string_new(MonoTestRuntime::Get().Domain(), text); }

    // A new WebCamTexture run through the constructor of that signature.
    static MonoObject* Construct(const std::string& signature, std::vector<void*> args)
    {
        // mono_object_new only allocates and zeroes the object; the constructor runs solely
        // through the call below, which is why one construction gives one record.
        MonoObject* object = mono_object_new(MonoTestRuntime::Get().Domain(), Engine("WebCamTexture"));
        const ManagedOutcome outcome = CallManaged(Engine("WebCamTexture"), ".ctor(" + signature + ")", object, args);
        // A non-fatal check, because ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ("", outcome.raised) << signature;
        return object;
    }
};
} // namespace

TEST_F(WebCamTextureBindings, TableMatchesItsExterns)
{
    // Compares both directions at once: an extern without a native entry fails, and so does an
    // entry without an extern.
    EXPECT_EQ(RegisteredInternalCallNames(GetWebCamTextureInternalCalls()), ExternMembersOf({"WebCamTexture"}));
    EXPECT_TRUE(ExternMembersOf({"WebCamDevice"}).empty());
    EXPECT_TRUE(mono_class_is_subclass_of(Engine("WebCamTexture"), Engine("Texture"), false));
}

TEST_F(WebCamTextureBindings, EachConstructorPassesItsRowUnchanged)
{
    // Value-type arguments are passed by address and strings as the object pointer itself, so the
    // integers need named storage that outlives the rows.
    int w = 640, h = 480, fps = 30, negative = -1, zero = 0, negativeFps = -30;
    struct Case
    {
        const char* signature;
        std::vector<void*> args;
        bool nameIsNull;
        std::string name;
        int width, height, fps;
    };
    // Constructors without a name pass an empty string, not null, and a size or rate that is not
    // given arrives as 0. The null rows show that a null name stays null, and that -1, 0 and -30
    // are handed on without clamping.
    const Case cases[] = {
        {"string,int,int,int", {String("Front"), &w, &h, &fps}, false, "Front", 640, 480, 30},
        {"string,int,int", {String("Front"), &w, &h}, false, "Front", 640, 480, 0},
        {"string", {String("Back")}, false, "Back", 0, 0, 0},
        {"int,int,int", {&w, &h, &fps}, false, "", 640, 480, 30},
        {"int,int", {&w, &h}, false, "", 640, 480, 0},
        {"", {}, false, "", 0, 0, 0},
        {"string,int,int,int", {nullptr, &negative, &zero, &negativeFps}, true, "", -1, 0, -30},
        {"string", {nullptr}, true, "", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        s_Creations.clear();
        MonoObject* object = Construct(c.signature, c.args);
        // Fatal, since the first record is read right after it.
        ASSERT_EQ(1u, s_Creations.size()) << c.signature;
        const Creation& made = s_Creations[0];
        EXPECT_EQ(object, made.self) << c.signature << ": the receiver is the new object";
        EXPECT_EQ(c.nameIsNull, made.nameIsNull) << c.signature;
        EXPECT_EQ(c.name, made.name) << c.signature;
        EXPECT_EQ(c.width, made.width) << c.signature;
        EXPECT_EQ(c.height, made.height) << c.signature;
        EXPECT_EQ(c.fps, made.fps) << c.signature;
    }
}

TEST_F(WebCamTextureBindings, EngineBodyBindsANewRunTimeTexture)
{
    // From here the recorder also runs the engine's body, so the managed object gets a native
    // texture behind it.
    s_ForwardToEngineBody = true;
    int w = 320, h = 240, fps = 30;
    MonoObject* named = Construct("string,int,int,int", {String("Rear Camera"), &w, &h, &fps});
    WebCamTexture* texture = ScriptingObjectToObject<WebCamTexture>(named);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(158, texture->GetClassID());
    // The case takes a negative instance ID as the mark of an object made at run time; the next
    // check shows that wrapper and native object agree on it.
    EXPECT_LT(texture->GetInstanceID(), 0);
    EXPECT_EQ(texture->GetInstanceID(), GetScriptingWrapperInstanceID(named));
    EXPECT_EQ(320, texture->GetRequestedWidth());
    EXPECT_EQ(240, texture->GetRequestedHeight());
    EXPECT_EQ(30.0f, texture->GetRequestedFPS());
    EXPECT_EQ("Rear Camera", texture->GetDevice());
    // Creation only stores the request: the size, rate and device name are readable, but no
    // capture or controller exists yet.
    EXPECT_FALSE(texture->IsCaptureCreated());
    EXPECT_EQ(nullptr, texture->GetController());
    EXPECT_EQ(37, texture->GetBufferTextureFormat());
    EXPECT_FALSE(texture->IsPlaying()) << "no camera is opened";

    // A null name becomes an empty device name in the engine's body, and the size and rate that
    // this constructor leaves out stay 0.
    MonoObject* unnamed = Construct("string", {nullptr});
    WebCamTexture* other = ScriptingObjectToObject<WebCamTexture>(unnamed);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(texture, other);
    EXPECT_EQ("", other->GetDevice());
    EXPECT_EQ(0, other->GetRequestedWidth());
    EXPECT_EQ(0.0f, other->GetRequestedFPS());
}

TEST_F(WebCamTextureBindings, DeviceAccessorsReadTheFields)
{
    MonoClass* device = Engine("WebCamDevice");
    ASSERT_NE(nullptr, device);
    // The struct check comes first because the accessors below are called with a pointer to the
    // unboxed value, which only fits a value type.
    ASSERT_TRUE(mono_class_is_valuetype(device));
    MonoClassField* nameField = mono_class_get_field_from_name(device, "m_Name");
    MonoClassField* flagsField = mono_class_get_field_from_name(device, "m_Flags");
    ASSERT_NE(nullptr, nameField);
    ASSERT_NE(nullptr, flagsField);
    // Only the relative order is compared, so the check does not depend on the size of the object
    // header.
    EXPECT_LT(mono_field_get_offset(nameField), mono_field_get_offset(flagsField)) << "name first, then flags";

    // Bit 0 of the flags decides: 2 has it clear and is not a front camera, 3 has it set and is
    // one, whatever the second bit says.
    const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const auto& [flags, front] : cases)
    {
        MonoObject* boxed = mono_object_new(MonoTestRuntime::Get().Domain(), device);
        int value = flags;
        mono_field_set_value(boxed, flagsField, &value);
        // The row with flags 0 doubles as the null-name row, for which Text() is expected to give
        // "<null>".
        MonoString* name = flags == 0 ? nullptr : String("Cam");
        // A reference field takes the object pointer itself, whereas the integer field above takes
        // the address of its value.
        mono_field_set_value(boxed, nameField, name);
        // The result points into the boxed object, so the accessors read the two fields just set.
        void* self = mono_object_unbox(boxed);
        EXPECT_EQ(front, CallManaged(device, "get_isFrontCamera()", self).Bool()) << flags;
        EXPECT_EQ(flags == 0 ? "<null>" : "Cam", CallManaged(device, "get_deviceName()", self).Text()) << flags;
    }
}
