/*
 * Runs the game's managed text cipher through the embedded Mono runtime and checks it from both
 * sides. The fixture looks up the managed encode and decode methods before each test, and its
 * helpers convert C++ strings to managed ones, invoke the method and convert the result back. On
 * top of them the tests check round trips with exact lengths, inputs that must be refused, and the
 * built table files against the game's own list of names and their plain sources.
 */
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/MonoTestRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Text and flag are kept apart because an empty text alone is ambiguous: encoding "" and decoding
// it gives "" with true, while a refused input gives "" with false.
struct CipherDecoded
{
    std::string text;
    bool success = false;
};

class TextAssetCipherTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can use both method
    // pointers without checking them again.
    void SetUp() override
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        ASSERT_TRUE(runtime.Error().empty()) << runtime.Error();
        ASSERT_NE(runtime.Game(), nullptr) << runtime.GameError();
        m_Encode = runtime.FindGameMethod("TextAssetCipher:Encode(string,string)");
        m_Decode = runtime.FindGameMethod("TextAssetCipher:Decode(string,string,bool&)");
        ASSERT_NE(m_Encode, nullptr);
        ASSERT_NE(m_Decode, nullptr);
    }

    static MonoString* Text(const std::string& utf8)
    {
        // The length is a count of UTF-8 bytes, not of characters, which matters for the non-ASCII
        // case.
        return mono_string_new_len(MonoTestRuntime::Get().Domain(), utf8.data(), static_cast<unsigned>(utf8.size()));
    }

    static std::string Utf8(MonoObject* text)
    {
        // The marker keeps a null result distinguishable from an empty string in the comparisons.
        return text != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(text)) : "<null>";
    }

    std::string Encode(const std::string& text, const std::string& key)
    {
        void* args[] = {Text(text), Text(key)};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(m_Encode, nullptr, args, &exception);
        EXPECT_EQ(exception, nullptr);
        return Utf8(result);
    }

    // The flag starts true so that a decoder leaving it untouched shows.
    CipherDecoded Decode(const std::string& text, const std::string& key)
    {
        MonoBoolean success = 1;
        // Strings go in as object pointers, but the bool& parameter takes the address of the flag,
        // which the managed method writes through.
        void* args[] = {Text(text), Text(key), &success};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(m_Decode, nullptr, args, &exception);
        EXPECT_EQ(exception, nullptr) << "Decode raised";
        return CipherDecoded{Utf8(result), success != 0};
    }

    MonoMethod* m_Encode = nullptr;
    MonoMethod* m_Decode = nullptr;
};

constexpr const char* kCipherTestKey = "test-key-12345678";

// Binary mode keeps line ends as stored, so the comparison is byte for byte. A file that cannot be
// opened reads as the empty string.
std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(TextAssetCipherTest, EncodeThenDecodeGivesTheTextBack)
{
    struct Case
    {
        const char* name;
        std::string text;
        // Length of the Base64 text: whole 8-byte blocks, PKCS #7 adding a whole block to a full one.
        size_t base64Length;
    };
    // For example, "hello\n" is 6 bytes, padded to 8, which Base64 writes as 12 characters; the
    // 106 bytes of the multi-block text pad to 112 and give 152. "abcdefgh" already fills a block,
    // so it grows to 16 bytes and 24 characters.
    const Case cases[] = {
        {"empty", "", 12},
        {"hello", "hello\n", 12},
        {"non-ASCII", "Burg \xE2\x80\x93 Ch\xC3\xA2teau \xE5\x9F\x8E \xF0\x9F\x8F\xB0", 44},
        {"multi-block", std::string(100, 'x') + "\tend\r\n", 152},
        {"exactly one block", "abcdefgh", 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string cipher = Encode(c.text, kCipherTestKey);
        EXPECT_EQ(cipher.size(), c.base64Length) << cipher;
        // The 152-character case matters here, as it is longer than the 76 characters at which
        // some Base64 encoders break lines.
        EXPECT_EQ(cipher.find_first_of("\r\n"), std::string::npos);
        const CipherDecoded back = Decode(cipher, kCipherTestKey);
        EXPECT_TRUE(back.success);
        EXPECT_EQ(back.text, c.text);
    }
    // Measured with this runtime's DES: the key text's last 8 characters are key and IV.
    EXPECT_EQ(Encode("hello\n", kCipherTestKey), "AkyYWcVAH3U=");
    EXPECT_EQ(Encode("hello\n", "12345678"), "AkyYWcVAH3U=");
}

TEST_F(TextAssetCipherTest, WhatDoesNotDecipherGivesTheEmptyTextAndFalse)
{
    // The 20 bytes pad to 24, which Base64 writes as 32 characters without "=". Cutting to 28
    // therefore leaves valid Base64, but of 21 bytes, which is no whole number of 8-byte blocks.
    const std::string twoBlocks = Encode("a text of two blocks", kCipherTestKey);
    ASSERT_EQ(twoBlocks.size(), 32u);
    struct Case
    {
        const char* name;
        std::string text;
        std::string key;
    };
    // Each row fails for its own reason: the half block is valid Base64 of only 4 bytes, and the
    // 7-character key text is one short of the 8 that key and IV need.
    const Case cases[] = {
        {"not Base64", "this is not Base64!", kCipherTestKey},
        {"truncated ciphertext", twoBlocks.substr(0, 28), kCipherTestKey},
        {"half a block", "AkyYWQ==", kCipherTestKey},
        {"wrong key", twoBlocks, "test-key-87654321"},
        {"7-character key text", Encode("hello\n", kCipherTestKey), "2345678"},
        {"empty text", "", kCipherTestKey},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CipherDecoded result = Decode(c.text, c.key);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, "");
    }
}

// The build's tables are exactly the registry's, each deciphering under the table key to its
// plain source.
TEST_F(TextAssetCipherTest, TheBuiltTablesAreTheRegistrysAndDecipherToTheirSources)
{
    MonoMethod* names = MonoTestRuntime::Get().FindGameMethod("GameLiterals:TableNames()");
    MonoClass* literals = mono_class_from_name(MonoTestRuntime::Get().Game(), "", "GameLiterals");
    ASSERT_NE(names, nullptr);
    ASSERT_NE(literals, nullptr);
    MonoObject* exception = nullptr;
    auto* array = reinterpret_cast<MonoArray*>(mono_runtime_invoke(names, nullptr, nullptr, &exception));
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(array, nullptr);
    std::vector<std::string> registry;
    for (uintptr_t i = 0; i < mono_array_length(array); ++i)
        registry.push_back(Utf8(reinterpret_cast<MonoObject*>(mono_array_get(array, MonoString*, i))));
    std::sort(registry.begin(), registry.end());

    MonoClassField* keyField = mono_class_get_field_from_name(literals, "TableKey");
    ASSERT_NE(keyField, nullptr);
    MonoString* keyText = nullptr;
    mono_field_static_get_value(mono_class_vtable(MonoTestRuntime::Get().Domain(), literals), keyField, &keyText);
    const std::string key = Utf8(reinterpret_cast<MonoObject*>(keyText));
    // This also stops on a null key, since Utf8 turns that into a 6-character marker.
    ASSERT_GE(key.size(), 8u);

    std::vector<std::string> built;
    for (const auto& item : std::filesystem::directory_iterator(TovakTestPaths::GameTablesDir()))
        if (item.path().extension() == ".txt")
            built.push_back(item.path().stem().string());
    // Directory order is unspecified, so both lists are sorted; comparing them whole then catches
    // a missing table as well as an extra one.
    std::sort(built.begin(), built.end());
    EXPECT_EQ(built, registry);
    // The check above does not end the test, so a listed table without a file still gets here; it
    // reads as empty and fails to decode under its own name.
    for (const std::string& name : registry)
    {
        SCOPED_TRACE(name);
        const std::string cipher = ReadWholeFile(std::filesystem::path(TovakTestPaths::GameTablesDir()) / (name + ".txt"));
        const CipherDecoded plain = Decode(cipher, key);
        EXPECT_TRUE(plain.success);
        EXPECT_EQ(plain.text, ReadWholeFile(std::filesystem::path(TovakTestPaths::GameTableSourcesDir()) / (name + ".txt")));
    }
}
