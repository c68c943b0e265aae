/*
 * Translates the engine's compare, blend and stencil numbers into GL constants by table lookup.
 * The four public functions share one bounds-checked helper and differ in their table and
 * fallback. The tables are indexed by enumerator value, so their order must match the enumerations
 * in GfxDeviceTypes.h.
 */
#include "Runtime/GfxDevice/GfxDeviceGLTables.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace
{
// Disabled and Never both map to GL_NEVER; what Disabled means is the device's business.
constexpr unsigned kCompareFunctions[kFuncCount] = {
    GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

constexpr unsigned kBlendModes[kBlendCount] = {
    GL_ZERO,          GL_ONE,       GL_DST_COLOR,           GL_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};

constexpr unsigned kBlendOperations[kBlendOpCount] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT, GL_MAX_EXT,
};

constexpr unsigned kStencilOps[kStencilOpCount] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};

// N comes from the table itself, so the bound follows its size. The fallback is not checked and
// must be a valid index. Blend mode 42, for example, fails 42 < 11 and reads entry 1, GL_ONE.
template <int N>
unsigned Lookup(const unsigned (&table)[N], int index, int fallback)
{
    return table[index >= 0 && index < N ? index : fallback];
}
} // namespace

unsigned GetGLCompareFunction(int compareFunction)
{
    return Lookup(kCompareFunctions, compareFunction, kFuncAlways);
}

unsigned GetGLBlendMode(int blendMode)
{
    return Lookup(kBlendModes, blendMode, kBlendOne);
}

unsigned GetGLBlendOperation(int blendOperation)
{
    return Lookup(kBlendOperations, blendOperation, kBlendOpAdd);
}

unsigned GetGLStencilOp(int stencilOp)
{
    return Lookup(kStencilOps, stencilOp, kStencilOpKeep);
}
