// The managed web-request text readers on outside bytes, through the embedded runtime: URL and
// quoted-printable decoding of any bytes, and response-header text of any UTF-16 units. Nothing
// may raise, decoding never grows its input, and encoding then decoding gives the bytes back.
//
// Layout: one byte choosing the reader (0 URL, 1 quoted-printable, 2 header text), the rest its input.

#include "tests/fuzz/FuzzTarget.h"

#include "tests/fuzz/FuzzManagedString.h"
#include "tests/TestSupport/MonoTestRuntime.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Readers
{
    MonoMethod* urlEncode = nullptr;
    MonoMethod* urlDecode = nullptr;
    MonoMethod* qpEncode = nullptr;
    MonoMethod* qpDecode = nullptr;
    MonoMethod* headers = nullptr;
};

const Readers& Methods()
{
    static const Readers readers = [] {
        TovakFuzz::QuietEngineOutput();
        Readers found;
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        TOVAK_FUZZ_CHECK(runtime.Error().empty());
        found.urlEncode = runtime.FindMethod("TovakEngine.WWWTextCodec:UrlEncode(byte[])");
        found.urlDecode = runtime.FindMethod("TovakEngine.WWWTextCodec:UrlDecode(byte[])");
        found.qpEncode = runtime.FindMethod("TovakEngine.WWWTextCodec:QpEncode(byte[])");
        found.qpDecode = runtime.FindMethod("TovakEngine.WWWTextCodec:QpDecode(byte[])");
        found.headers = runtime.FindMethod("TovakEngine.WWW:ParseResponseHeaderText(string)");
        TOVAK_FUZZ_CHECK(found.urlEncode && found.urlDecode && found.qpEncode && found.qpDecode && found.headers);
        return found;
    }();
    return readers;
}

MonoArray* Bytes(const uint8_t* data, size_t size)
{
    MonoArray* array = mono_array_new(MonoTestRuntime::Get().Domain(), mono_get_byte_class(), size);
    if (size > 0)
        std::memcpy(mono_array_addr_with_size(array, 1, 0), data, size);
    return array;
}

std::string Call(MonoMethod* method, void* argument)
{
    void* args[] = {argument};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    TovakFuzz::CheckNoManagedException(exception);
    TOVAK_FUZZ_CHECK(result != nullptr);
    if (mono_object_get_class(result) != mono_array_class_get(mono_get_byte_class(), 1))
        return std::string();
    auto* array = reinterpret_cast<MonoArray*>(result);
    const size_t length = mono_array_length(array);
    return length > 0 ? std::string(mono_array_addr_with_size(array, 1, 0), length) : std::string();
}
} // namespace

TOVAK_FUZZ_TARGET(www_text)
{
    if (size == 0)
        return 0;
    const Readers& readers = Methods();
    const uint8_t* input = data + 1;
    const size_t length = size - 1;
    const std::string original(reinterpret_cast<const char*>(input), length);
    switch (data[0] % 3)
    {
    case 0:
    case 1:
    {
        MonoMethod* encode = data[0] % 3 == 0 ? readers.urlEncode : readers.qpEncode;
        MonoMethod* decode = data[0] % 3 == 0 ? readers.urlDecode : readers.qpDecode;
        TOVAK_FUZZ_CHECK(Call(decode, Bytes(input, length)).size() <= length);
        const std::string encoded = Call(encode, Bytes(input, length));
        for (char c : encoded)
            TOVAK_FUZZ_CHECK(c >= 32 && c <= 126 && c != ' ');
        const std::string back = Call(decode, Bytes(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()));
        TOVAK_FUZZ_CHECK(back == original);
        break;
    }
    default:
    {
        std::vector<mono_unichar2> units(length / 2);
        // An empty vector's data may be null, which memcpy must not be given even for 0 bytes.
        if (!units.empty())
            std::memcpy(units.data(), input, units.size() * 2);
        MonoString* text = mono_string_new_utf16(MonoTestRuntime::Get().Domain(), units.data(),
                                                 static_cast<int32_t>(units.size()));
        Call(readers.headers, text);
        break;
    }
    }
    return 0;
}

TOVAK_FUZZ_PREPARE(www_text)
{
    (void)Methods();
}
