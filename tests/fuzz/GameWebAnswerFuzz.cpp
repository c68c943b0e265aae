// The game's web answer readers on outside bytes, through the game assembly in the embedded
// runtime: the bytes (one character each) as the body of an upload answer, a ranking page and a
// server time. Each reader succeeds or fails; nothing may raise, and a page's columns hold exactly
// its row count (checked on the managed side).

#include "tests/fuzz/GameFuzzSupport.h"

TOVAK_FUZZ_TARGET(game_web_answer)
{
    static MonoMethod* const reader = TovakFuzz::GameFuzzSupportMethod("ReadWebAnswer", 1);
    TovakFuzz::InvokeWithText(reader, data, size);
    return 0;
}

TOVAK_FUZZ_PREPARE(game_web_answer)
{
    const uint8_t none = 0;
    (void)TovakFuzzEntry_game_web_answer(&none, 0);
}
