#pragma once

namespace ShaderLang
{
// A float given either literally or by a shader property (name ID; -1 when literal).
struct FloatVal
{
    float val = 0.0f;
    int name = -1;

    FloatVal() = default;
    FloatVal(float value, int nameID) : val(value), name(nameID) {}
};

// Four components, each literal or named, or one property naming the whole vector.
struct VectorVal
{
    FloatVal val[4];
    int name = -1;

    VectorVal() = default;
    VectorVal(float x, float y, float z, float w)
    {
        val[0] = FloatVal(x, -1);
        val[1] = FloatVal(y, -1);
        val[2] = FloatVal(z, -1);
        val[3] = FloatVal(w, -1);
    }
};
} // namespace ShaderLang
