// The game's table decoder on outside bytes, through the game assembly in the embedded runtime:
// the bytes as UTF-16 text through TextAssetCipher.Decode with the table key give the empty text
// with false or a text with true, and never raise; bytes that are valid UTF-8 come back exactly
// from Decode(Encode(text)).

#include "tests/fuzz/FuzzTarget.h"

#include "tests/fuzz/FuzzManagedString.h"
#include "tests/TestSupport/MonoTestRuntime.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct CipherMethods
{
    MonoMethod* encode = nullptr;
    MonoMethod* decode = nullptr;
    MonoString* key = nullptr;
};

const CipherMethods& Cipher()
{
    static const CipherMethods methods = [] {
        TovakFuzz::QuietEngineOutput();
        CipherMethods found;
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        TOVAK_FUZZ_CHECK(runtime.Error().empty());
        TOVAK_FUZZ_CHECK(runtime.Game() != nullptr);
        found.encode = runtime.FindGameMethod("TextAssetCipher:Encode(string,string)");
        found.decode = runtime.FindGameMethod("TextAssetCipher:Decode(string,string,bool&)");
        TOVAK_FUZZ_CHECK(found.encode && found.decode);
        MonoClass* literals = mono_class_from_name(runtime.Game(), "", "GameLiterals");
        TOVAK_FUZZ_CHECK(literals != nullptr);
        MonoClassField* field = mono_class_get_field_from_name(literals, "TableKey");
        TOVAK_FUZZ_CHECK(field != nullptr);
        mono_field_static_get_value(mono_class_vtable(runtime.Domain(), literals), field, &found.key);
        TOVAK_FUZZ_CHECK(found.key != nullptr);
        // Kept for the process: a static root the collector may not take.
        mono_gchandle_new(reinterpret_cast<MonoObject*>(found.key), 1);
        return found;
    }();
    return methods;
}

// Well-formed UTF-8 the runtime turns into a string unchanged: no overlong forms, surrogates or
// code points past U+10FFFF, and no NUL.
bool IsStrictUtf8(const uint8_t* data, size_t size)
{
    size_t i = 0;
    while (i < size)
    {
        const uint8_t lead = data[i];
        size_t extra = 0;
        uint32_t point = 0;
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3;
        else
            return false;
        point = lead & (0x3F >> extra);
        if (i + extra >= size)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (data[i + k] & 0x3F);
        }
        if ((extra == 2 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
            (extra == 3 && (point < 0x10000 || point > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

MonoObject* InvokeCipher(MonoMethod* method, void** args)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    TovakFuzz::CheckNoManagedException(exception);
    TOVAK_FUZZ_CHECK(result != nullptr);
    return result;
}
} // namespace

TOVAK_FUZZ_TARGET(game_cipher)
{
    const CipherMethods& cipher = Cipher();
    MonoDomain* domain = MonoTestRuntime::Get().Domain();

    std::vector<mono_unichar2> units(size / 2);
    // An empty vector's data may be null, which memcpy must not be given even for 0 bytes.
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    MonoString* text = mono_string_new_utf16(domain, units.data(), static_cast<int32_t>(units.size()));
    MonoBoolean success = 1;
    void* decodeArgs[] = {text, cipher.key, &success};
    auto* plain = reinterpret_cast<MonoString*>(InvokeCipher(cipher.decode, decodeArgs));
    if (!success)
        TOVAK_FUZZ_CHECK(mono_string_length(plain) == 0);

    if (!IsStrictUtf8(data, size))
        return 0;
    MonoString* original = mono_string_new_len(domain, reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    void* encodeArgs[] = {original, cipher.key};
    MonoObject* encoded = InvokeCipher(cipher.encode, encodeArgs);
    success = 0;
    void* backArgs[] = {encoded, cipher.key, &success};
    auto* back = reinterpret_cast<MonoString*>(InvokeCipher(cipher.decode, backArgs));
    TOVAK_FUZZ_CHECK(success);
    TOVAK_FUZZ_CHECK(mono_string_equal(back, original));
    return 0;
}

TOVAK_FUZZ_PREPARE(game_cipher)
{
    (void)Cipher();
}
