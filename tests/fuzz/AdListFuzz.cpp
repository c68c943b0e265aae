// The promotion service's answer readers on outside bytes, through the game assembly in the
// embedded runtime: the bytes (one character each) deciphered under the test key and as plain
// text, through the list reader and the report comparison. Nothing may raise, and every record
// read has its id and no separator in its values (checked on the managed side).

#include "tests/fuzz/GameFuzzSupport.h"

TOVAK_FUZZ_TARGET(ad_list)
{
    static MonoMethod* const reader = TovakFuzz::GameFuzzSupportMethod("ReadAdAnswer", 1);
    TovakFuzz::InvokeWithText(reader, data, size);
    return 0;
}

TOVAK_FUZZ_PREPARE(ad_list)
{
    const uint8_t none = 0;
    (void)TovakFuzzEntry_ad_list(&none, 0);
}
