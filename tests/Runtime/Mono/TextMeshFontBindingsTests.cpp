// The managed TextMesh, Font and Gizmos over their internal calls, on the real runtime.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/FontBindings.h"
#include "Runtime/ExportGenerated/GizmosBindings.h"
#include "Runtime/ExportGenerated/TextMeshBindings.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// The full type name with its namespace, because the tests compare it with the whole of Outcome's
// raised value.
constexpr const char* kNullReference = "System.NullReferenceException";

// Copies a value type out of a boxed result. T must match the managed type in size and layout, as
// nothing here checks it. A null result gives a zeroed T instead of a crash, so a test that
// expects 0 should also check that the call did not raise.
template <class T>
T Unbox(const Outcome& outcome)
{
    T value{};
    // Copying the bytes avoids reading the box through a cast pointer; T has to be trivially
    // copyable for this to hold.
    if (outcome.result != nullptr)
        std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
    return value;
}

// A view of a managed string borrows the runtime's characters for the call (nothing moves them);
// a copy owns its own; null and empty strings give empty views, whose copies are empty too.
TEST(TextMeshFontBindings, ManagedStringViewsBorrowAndCopiesOwn)
{
    // The sample has three characters but four units. U+1D11E minus 0x10000 leaves 0xD11E, whose
    // upper ten bits give 0xD800 + 0x34 = 0xD834 and whose lower ten give 0xDC00 + 0x11E = 0xDD1E.
    // The borrowed view must have the same address as mono_string_chars, while the copy must have
    // another address with equal units. The copy is released first, so that the later check on the
    // managed string concerns the borrowed view alone.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        const auto units = [](const UTF16View& view) {
            // The range is bounded by length and not by a terminator, so both halves of the
            // surrogate pair are counted as units.
            return std::vector<std::uint16_t>(view.text, view.text + view.length);
        };
        UTF16View none = ScriptingStringToUTF16View(nullptr);
        EXPECT_EQ(none.text, nullptr);
        EXPECT_EQ(none.length, 0);

        MonoString* empty = mono_string_new(mono_domain_get(), "");
        UTF16View emptyView = ScriptingStringToUTF16View(reinterpret_cast<ScriptingStringPtr>(empty));
        EXPECT_EQ(emptyView.text, nullptr);
        EXPECT_EQ(emptyView.length, 0);
        EXPECT_EQ(emptyView.Copy().text, nullptr);

        // "A", e acute and a character outside the basic plane (two units).
        MonoString* text = mono_string_new(mono_domain_get(), "A\xc3\xa9\xf0\x9d\x84\x9e");
        UTF16View view = ScriptingStringToUTF16View(reinterpret_cast<ScriptingStringPtr>(text));
        EXPECT_EQ(view.text, reinterpret_cast<const std::uint16_t*>(mono_string_chars(text)));
        EXPECT_FALSE(view.owned);
        ASSERT_EQ(view.length, 4);
        EXPECT_EQ(units(view), (std::vector<std::uint16_t>{0x41, 0xE9, 0xD834, 0xDD1E}));

        UTF16View copy = view.Copy();
        EXPECT_TRUE(copy.owned);
        EXPECT_NE(copy.text, view.text);
        EXPECT_EQ(units(copy), units(view));
        copy.Release();
        EXPECT_EQ(copy.text, nullptr);
        EXPECT_EQ(copy.length, 0);
        // Releasing a borrowed view only forgets it: the managed string is untouched.
        view.Release();
        EXPECT_EQ(view.text, nullptr);
        EXPECT_EQ(mono_string_chars(text)[0], 0x41);
    });
}

// Each table is compared with its own class, so a call registered in a neighbouring table fails
// twice: as missing from one and as extra in the other.
TEST(TextMeshFontBindings, TablesMatchTheirExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetTextMeshInternalCalls()), ExternMembersOf({"TextMesh"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetFontInternalCalls()), ExternMembersOf({"Font"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetGizmosInternalCalls()), ExternMembersOf({"Gizmos"}));
}

// Text is checked in both directions, the other properties mostly by a managed round trip. Anchor
// 65540 is 65536 + 4 and reads back as 4, so its high bits are dropped, while alignment -1 keeps
// its sign. A font size of -7 and the negative floats come back unclamped. With no font set the
// stored instance ID is 0, yet get_font returns whatever GetCachedBuiltinFont gives, so the
// fallback happens on reading and is not stored.
TEST(TextMeshFontBindings, TextMeshMembers)
{
    // The component gets its defaults before it is wrapped and used. It is destroyed near the end
    // while its wrapper stays in use, and those last calls go through world.Call because the local
    // helper treats a raise as a failure.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        Tovak::GameObject* gameObject = world.MakeGameObject("T");
        TextMesh* text = world.Attach<TextMesh>(*gameObject);
        text->ResetDefaults();
        MonoObject* self = world.Wrap(text);
        auto call = [&](const std::string& member, std::vector<void*> args = {}) {
            const Outcome outcome = world.Call("TovakEngine.TextMesh:" + member, self, std::move(args));
            // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and
            // cannot be used in a lambda that returns the outcome.
            EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
            return outcome;
        };

        call("set_text(string)", {world.String("Hello")});
        EXPECT_EQ(text->GetText(), "Hello");
        EXPECT_EQ(call("get_text()").String(), "Hello");
        call("set_text(string)", {nullptr});
        EXPECT_EQ(call("get_text()").String(), "");
        // Past the short ASCII form: non-ASCII text and a text longer than 256 units.
        const std::string nonAscii = "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC";
        for (const std::string& sample : {nonAscii, std::string(300, 'x') + "y"})
        {
            // The first sample is 10 bytes in UTF-8 but 7 UTF-16 units, so byte and unit lengths
            // cannot be mixed up unnoticed. The second is 301 units long, and its final y would be
            // lost if the text were cut at 256 or 300.
            call("set_text(string)", {world.String(sample.c_str())});
            // Read natively first, then through the managed getter, so a fault in one conversion
            // cannot be hidden by the opposite fault in the other.
            EXPECT_EQ(text->GetText(), sample);
            EXPECT_EQ(call("get_text()").String(), sample);
        }

        // An unchanged ASCII text is a compare alone; everything else must end as the general
        // conversion ends: the stored text is the managed one in UTF-8. The bytes of a UTF-8
        // text read as units can look like another text (U+00C3 U+00A9 against "\xC3\xA9").
        struct SetCase
        {
            // The UTF-8 text the component holds before the managed call.
            std::string stored;
            // The UTF-16 text handed to the setter, given as numbers so that misleading values can
            // be written. 0x141 has the low byte 0x41, the letter A, and 0x171 has the low byte of
            // q, so a compare that narrowed units to bytes would wrongly find them unchanged. The
            // 40-unit cases put the difference at index 3 and at index 37, so both an early and a
            // late mismatch must be noticed.
            std::vector<std::uint16_t> units;
        };
        const std::vector<SetCase> setCases = {
            {"Hello", {'H', 'e', 'l', 'l', 'o'}},
            {"Hello", {'H', 'e', 'l', 'l', 'O'}},
            {"Hello", {'H', 'e', 'l', 'l'}},
            {"", {}},
            {"\xC3\xA9", {0xC3, 0xA9}},
            {"\xC3\xA9", {0xE9}},
            {"A", {0x141}},
            {std::string(40, 'q'), std::vector<std::uint16_t>(40, 'q')},
            {std::string(40, 'q'), [] { std::vector<std::uint16_t> u(40, 'q'); u[37] = 'r'; return u; }()},
            {std::string(40, 'q'), [] { std::vector<std::uint16_t> u(40, 'q'); u[3] = 0x171; return u; }()},
        };
        for (const SetCase& c : setCases)
        {
            // Set natively for each case, so the compare starts from this case's text and not from
            // the previous result.
            text->SetText(c.stored);
            // The length is passed explicitly, which lets the empty case make a string of zero
            // units without a terminator.
            MonoString* managed = mono_string_new_utf16(mono_domain_get(), c.units.data(), static_cast<int>(c.units.size()));
            // Taken from the general conversion of the same managed string. For the units 0xC3,
            // 0xA9 it gives the four bytes C3 83 C2 A9, which differ from the stored C3 A9, so the
            // setter must replace the text.
            const std::string expected = ScriptingStringToUTF8(managed);
            call("set_text(string)", {managed});
            EXPECT_EQ(text->GetText(), expected) << "stored \"" << c.stored << "\", " << c.units.size() << " units";
        }
        text->SetText("x");
        call("set_text(string)", {nullptr});
        EXPECT_EQ(text->GetText(), "");

        int anchor = 65540;
        call("set_anchor(TovakEngine.TextAnchor)", {&anchor});
        EXPECT_EQ(Unbox<int>(call("get_anchor()")), 4);
        int alignment = -1;
        call("set_alignment(TovakEngine.TextAlignment)", {&alignment});
        EXPECT_EQ(Unbox<int>(call("get_alignment()")), -1);
        int style = 3;
        call("set_fontStyle(TovakEngine.FontStyle)", {&style});
        EXPECT_EQ(Unbox<int>(call("get_fontStyle()")), 3);
        int size = -7;
        call("set_fontSize(int)", {&size});
        EXPECT_EQ(Unbox<int>(call("get_fontSize()")), -7);
        for (const char* property : {"offsetZ", "characterSize", "lineSpacing", "tabSize"})
        {
            // -2.5 is exact in binary, so the round trip can be compared for equality with no
            // tolerance.
            float value = -2.5f;
            // The property name completes the signature, for example set_tabSize(single), so a
            // property added to this list has to be a float.
            call(std::string("set_") + property + "(single)", {&value});
            EXPECT_EQ(Unbox<float>(call(std::string("get_") + property + "()")), -2.5f) << property;
        }

        // A font set, read back, and null again falls back to the built-in one (none here).
        Font* font = NewTestObject<Font>();
        font->ResetDefaults();
        font->AfterLoad(1);
        MonoObject* fontWrapper = world.Wrap(font);
        call("set_font(TovakEngine.Font)", {fontWrapper});
        EXPECT_EQ(text->GetFontInstanceID(), font->GetInstanceID());
        EXPECT_EQ(call("get_font()").result, fontWrapper);
        call("set_font(TovakEngine.Font)", {nullptr});
        EXPECT_EQ(text->GetFontInstanceID(), 0);
        EXPECT_EQ(ScriptingObjectToObject(call("get_font()").result), GetCachedBuiltinFont());

        // A destroyed self raises in every member.
        DestroySingleObject(text);
        for (const char* member : {"get_text()", "get_font()", "get_anchor()", "get_tabSize()"})
            EXPECT_EQ(world.Call(std::string("TovakEngine.TextMesh:") + member, self).raised, kNullReference)
                << member;
        EXPECT_EQ(world.Call("TovakEngine.TextMesh:set_text(string)", self, {world.String("x")}).raised,
                  kNullReference);
    });
}

// A 4 by 4 grid has 16 cells, so character 3 is present and 200 is not. Once the font is switched
// to dynamic, character 3 is no longer reported. Setting names on the grid font does not raise but
// logs a message; on a dynamic font a null entry reads back as an empty string, the getter returns
// an array of its own, and a null array empties the list.
TEST(TextMeshFontBindings, FontMembers)
{
    // The log capture is created before the calls so that it sees the message, and the entries are
    // searched as a whole, which lets other messages appear around it. Characters are passed as
    // 16-bit values, the width of a managed char. The names array is kept for the call on the
    // destroyed font, where a valid argument must still end in a raise.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        LogCapture log;
        Font* font = NewTestObject<Font>();
        font->ResetDefaults();
        font->SetFontCount(4, 4);
        font->AfterLoad(1);
        MonoObject* self = world.Wrap(font);
        auto call = [&](const std::string& member, std::vector<void*> args = {}) {
            // Leaves a raise for the caller to judge, because the closing checks on the destroyed
            // font expect one.
            return world.Call("TovakEngine.Font:" + member, self, std::move(args));
        };

        EXPECT_EQ(call("get_material()").result, nullptr);
        call("set_material(TovakEngine.Material)", {nullptr});
        EXPECT_EQ(font->GetMaterialInstanceID(), 0);

        // A grid font has the characters of its cells.
        uint16_t inside = 3;
        uint16_t outside = 200;
        EXPECT_TRUE(call("HasCharacter(char)", {&inside}).Bool());
        EXPECT_FALSE(call("HasCharacter(char)", {&outside}).Bool());

        // Names are only set on dynamic fonts.
        MonoArray* names = CreateScriptingStringArray({"A", "B"});
        EXPECT_FALSE(call("set_fontNames(string[])", {names}).Raised());
        bool logged = false;
        for (const LogCapture::Entry& entry : log.Entries())
            logged |= entry.message == "Font.names can only be set for dynamic fonts.";
        EXPECT_TRUE(logged);

        font->SetConvertCase(Font::kDynamicFont);
        mono_array_set(names, MonoString*, 1, nullptr);
        EXPECT_FALSE(call("set_fontNames(string[])", {names}).Raised());
        MonoArray* read = reinterpret_cast<MonoArray*>(call("get_fontNames()").result);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(mono_array_length(read), 2u);
        EXPECT_NE(read, names);
        EXPECT_EQ(ScriptingStringToStdString(mono_array_get(read, MonoString*, 1)), "");
        EXPECT_FALSE(call("HasCharacter(char)", {&inside}).Bool());
        EXPECT_FALSE(call("set_fontNames(string[])", {nullptr}).Raised());
        EXPECT_TRUE(font->GetFontNames().empty());

        // Converted first, then the raise; nothing of the list is left behind.
        DestroySingleObject(font);
        EXPECT_EQ(call("set_fontNames(string[])", {names}).raised, kNullReference);
        EXPECT_EQ(call("get_fontNames()").raised, kNullReference);
        EXPECT_EQ(call("HasCharacter(char)", {&inside}).raised, kNullReference);
        EXPECT_EQ(call("get_material()").raised, kNullReference);
    });
}

// These members are static, so the self argument is nullptr throughout. The getters are pinned to
// fixed values: after red is set, get_color still gives four ones, and get_matrix gives the
// identity, where i % 5 == 0 picks the diagonal entries 0, 5, 10 and 15 of the 16 floats. A null
// texture and a null icon name must be accepted without a raise.
TEST(TextMeshFontBindings, GizmosGettersAndNulls)
{
    // Structs are passed as plain float arrays by address, four floats for a colour or a rectangle
    // and three for a vector, so the array length has to match the managed struct.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        EXPECT_FALSE(world.Call("TovakEngine.Gizmos:set_color(TovakEngine.Color)", nullptr, {red}).Raised());
        const Outcome color = world.Call("TovakEngine.Gizmos:get_color()", nullptr);
        ASSERT_NE(color.result, nullptr);
        const float* c = static_cast<const float*>(mono_object_unbox(color.result));
        EXPECT_EQ(c[0], 1.0f);
        EXPECT_EQ(c[1], 1.0f);
        EXPECT_EQ(c[2], 1.0f);
        EXPECT_EQ(c[3], 1.0f);
        const Outcome matrix = world.Call("TovakEngine.Gizmos:get_matrix()", nullptr);
        ASSERT_NE(matrix.result, nullptr);
        const float* m = static_cast<const float*>(mono_object_unbox(matrix.result));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        EXPECT_FALSE(world.Call("TovakEngine.Gizmos:DrawGUITexture(TovakEngine.Rect,TovakEngine.Texture)", nullptr,
                                {rect, nullptr})
                         .Raised());
        float center[3] = {0.0f, 0.0f, 0.0f};
        EXPECT_FALSE(
            world.Call("TovakEngine.Gizmos:DrawIcon(TovakEngine.Vector3,string)", nullptr, {center, nullptr}).Raised());
    });
}
} // namespace
