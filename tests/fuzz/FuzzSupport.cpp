/*
 * Discards engine console output in libFuzzer builds; in other builds the call does nothing.
 */
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/Utilities/LogAssert.h"

namespace TovakFuzz
{
#if defined(TOVAK_LIBFUZZER)
namespace
{
void DropText(const char*, size_t)
{
}
} // namespace
#endif

void QuietEngineOutput()
{
#if defined(TOVAK_LIBFUZZER)
    SetConsoleWriter(&DropText);
#endif
}
} // namespace TovakFuzz
