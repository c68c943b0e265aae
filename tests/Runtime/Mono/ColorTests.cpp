// TovakEngine.Color and Color32 inside the embedded runtime: named colours, channel arithmetic,
// truncating byte conversions and the colour-space properties.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <cmath>

namespace
{
using namespace ManagedMath;

// The scripted conversion operators share one name, so the parameter type in the descriptor picks
// the direction: Color gives bytes, Color32 gives floats.
class Colors : public ManagedMathTest
{
protected:
    Col32 ToBytes(Col c) { return Call<Col32>("Color32:op_Implicit(Color)", c); }
    Col ToColor(Col32 c) { return Call<Col>("Color32:op_Implicit(Color32)", c); }
};

#define EXPECT_COL_BITS(er, eg, eb, ea, c) \
    do                                     \
    {                                      \
        EXPECT_BITS_EQ((er), (c).r);       \
        EXPECT_BITS_EQ((eg), (c).g);       \
        EXPECT_BITS_EQ((eb), (c).b);       \
        EXPECT_BITS_EQ((ea), (c).a);       \
    } while (0)

// The last argument is expanded four times, so a call passed here, such as ToBytes(c.in), runs
// once per channel and must give the same answer each time. The int casts make failures print as
// numbers.
#define EXPECT_BYTES(er, eg, eb, ea, c) \
    do                                  \
    {                                   \
        EXPECT_EQ((er), int((c).r));    \
        EXPECT_EQ((eg), int((c).g));    \
        EXPECT_EQ((eb), int((c).b));    \
        EXPECT_EQ((ea), int((c).a));    \
    } while (0)

TEST_F(Colors, NamedColours)
{
    struct Case
    {
        const char* name;
        Col value;
    } cases[] = {
        {"red", {1, 0, 0, 1}},      {"green", {0, 1, 0, 1}},   {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},    {"black", {0, 0, 0, 1}},   {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},  {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"clear", {0, 0, 0, 0}},
        {"yellow", {1, FromBits(0x3F6BEBEC), FromBits(0x3C808081), 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The getter's name is built from the row, so "red" calls Color:get_red().
        Col got = Call<Col>(std::string("Color:get_") + c.name + "()");
        EXPECT_COL_BITS(c.value.r, c.value.g, c.value.b, c.value.a, got);
    }
    // The yellow channels are the floats nearest 235/255 and 4/255.
    EXPECT_BITS_EQ(235.0f / 255.0f, FromBits(0x3F6BEBEC));
    EXPECT_BITS_EQ(4.0f / 255.0f, FromBits(0x3C808081));
    // The constructor without an alpha must fill it in as 1.
    Col rgb = Construct<Col>("Color:.ctor(single,single,single)", 0.1f, 0.2f, 0.3f);
    EXPECT_COL_BITS(0.1f, 0.2f, 0.3f, 1.0f, rgb);
}

TEST_F(Colors, ArithmeticIncludesAlphaAndNeverClamps)
{
    // Blue is zero so that the division below meets 0/0 as well as 0.5/0. The values here and in
    // the operands are sums of powers of two, so the results are exact and can be compared bit for
    // bit.
    Col c{0.5f, 0.25f, 0, 0.75f};
    Col doubled = Call<Col>("Color:op_Multiply(Color,single)", c, 2.0f);
    EXPECT_COL_BITS(1.0f, 0.5f, 0.0f, 1.5f, doubled);
    Col doubledFirst = Call<Col>("Color:op_Multiply(single,Color)", 2.0f, c);
    EXPECT_COL_BITS(1.0f, 0.5f, 0.0f, 1.5f, doubledFirst);
    // Dividing by zero raises nothing: red becomes infinity and blue NaN.
    Col byZero = Call<Col>("Color:op_Division(Color,single)", c, 0.0f);
    EXPECT_EQ(kInf, byZero.r);
    EXPECT_TRUE(std::isnan(byZero.b));
    Col sum = Call<Col>("Color:op_Addition(Color,Color)", c, Col{0.75f, 1, 1, 0.5f});
    EXPECT_COL_BITS(1.25f, 1.25f, 1.0f, 1.25f, sum);
    Col difference = Call<Col>("Color:op_Subtraction(Color,Color)", c, Col{1, 1, 1, 1});
    EXPECT_COL_BITS(-0.5f, -0.75f, -1.0f, -0.25f, difference);
    Col product = Call<Col>("Color:op_Multiply(Color,Color)", c, Col{2, 4, 8, 2});
    EXPECT_COL_BITS(1.0f, 1.0f, 0.0f, 1.5f, product);

    // Unlike the operators, Lerp clamps its factor: 2 gives the end colour and -1, below, the
    // start colour.
    Col past = Call<Col>("Color:Lerp(Color,Color,single)", Col{0, 0, 0, 0}, Col{1, 0.5f, 0.25f, 1}, 2.0f);
    EXPECT_COL_BITS(1.0f, 0.5f, 0.25f, 1.0f, past);
    Col before = Call<Col>("Color:Lerp(Color,Color,single)", Col{0, 0, 0, 0}, Col{1, 1, 1, 1}, -1.0f);
    EXPECT_COL_BITS(0.0f, 0.0f, 0.0f, 0.0f, before);
    Col half = Call<Col>("Color:Lerp(Color,Color,single)", Col{0, 0, 0, 0}, Col{1, 1, 1, 1}, 0.5f);
    EXPECT_BITS_EQ(0.5f, half.a);
}

TEST_F(Colors, GrayscaleWeighsTheChannelsAndIgnoresAlpha)
{
    Col white{1, 1, 1, 0};
    EXPECT_BITS_EQ(1.0f, CallOn<float>("Color:get_grayscale()", white));
    Col red{1, 0, 0, 0};
    EXPECT_BITS_EQ(0.299f, CallOn<float>("Color:get_grayscale()", red));
    Col mixed{0.2f, 0.4f, 0.6f, 1};
    // The weighted sum is formed in double and rounded to float once. Summing in float would round
    // at each step and could differ in the last bit.
    const float expected = float(double(0.299f) * 0.2f + double(0.587f) * 0.4f + double(0.114f) * 0.6f);
    EXPECT_BITS_EQ(expected, CallOn<float>("Color:get_grayscale()", mixed));
}

TEST_F(Colors, LinearAndGammaConvertRgbOnly)
{
    Col c{0.5f, 0.0f, 1.0f, 0.3f};
    Col linear = CallOn<Col>("Color:get_linear()", c);
    // The expected value comes from Mathf, so this pins that the channel goes through the same
    // curve, not what the curve yields. 0 and 1 are its fixed points, and alpha is copied.
    EXPECT_BITS_EQ(Call<float>("Mathf:GammaToLinearSpace(single)", 0.5f), linear.r);
    EXPECT_BITS_EQ(0.0f, linear.g);
    EXPECT_BITS_EQ(1.0f, linear.b);
    EXPECT_BITS_EQ(0.3f, linear.a);
    Col gamma = CallOn<Col>("Color:get_gamma()", c);
    EXPECT_BITS_EQ(Call<float>("Mathf:LinearToGammaSpace(single)", 0.5f), gamma.r);
    EXPECT_BITS_EQ(0.3f, gamma.a);
    // Full white stays full white through the gamma curve and the byte conversion.
    Col white{1, 1, 1, 1};
    Col32 bytes = ToBytes(CallOn<Col>("Color:get_gamma()", white));
    EXPECT_BYTES(255, 255, 255, 255, bytes);
}

TEST_F(Colors, ColourToBytesTruncatesAfterClamping)
{
    // Channels are clamped to 0..1, scaled by 255 and truncated: 0.5 gives 127.5 and so 127, 0.999
    // gives 254.745 and so 254, 0.0039 gives 0.9945 and so 0. NaN becomes 0, and the infinities go
    // to the ends of the range.
    struct Case
    {
        Col in;
        int r, g, b, a;
    } cases[] = {
        {{1.5f, -0.2f, 0.5f, 1}, 255, 0, 127, 255},
        {{kNaN, 1, 0, kNaN}, 0, 255, 0, 0},
        {{254.745f / 255.0f, 0.999f, 1.0f / 255.0f, 0.0039f}, 254, 254, 1, 0},
        {{-kInf, kInf, 0.25f, 0.75f}, 0, 255, 63, 191},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.in.r) + " " + std::to_string(c.in.g));
        EXPECT_BYTES(c.r, c.g, c.b, c.a, ToBytes(c.in));
    }
    Col back = ToColor(Col32{255, 128, 0, 255});
    EXPECT_COL_BITS(1.0f, 0.5019608f, 0.0f, 1.0f, back);
}

TEST_F(Colors, EveryByteSurvivesTheRoundTrip)
{
    // Because the way back truncates, a byte whose float scaled to just under its own value would
    // come back one lower. Trying all 256 values rules that out.
    for (int value = 0; value < 256; ++value)
    {
        const auto byte = static_cast<std::uint8_t>(value);
        Col32 bytes = ToBytes(ToColor(Col32{byte, byte, byte, byte}));
        ASSERT_EQ(value, int(bytes.r));
        ASSERT_EQ(value, int(bytes.a));
    }
}

TEST_F(Colors, ByteLerpClampsAndTruncatesBothWays)
{
    const char* desc = "Color32:Lerp(Color32,Color32,single)";
    // The factor is clamped and the result truncated, whichever way the channel moves: 0 to 255
    // and 255 to 0 both reach 127.5 at one half and give 127. In the last row 1.5 gives 1, 100.5
    // gives 100 and 0.5 gives 0. A NaN factor gives zeros rather than either end.
    struct Case
    {
        Col32 a, b;
        float t;
        Col32 expected;
    } cases[] = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 0.5f, {127, 127, 127, 127}},
        {{255, 255, 255, 255}, {0, 0, 0, 0}, 0.5f, {127, 127, 127, 127}},
        {{10, 20, 30, 40}, {200, 100, 0, 255}, 2.0f, {200, 100, 0, 255}},
        {{10, 20, 30, 40}, {200, 100, 0, 255}, -1.0f, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, {200, 100, 0, 255}, kNaN, {0, 0, 0, 0}},
        {{0, 255, 100, 1}, {3, 0, 101, 0}, 0.5f, {1, 127, 100, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        Col32 got = Call<Col32>(desc, c.a, c.b, c.t);
        EXPECT_BYTES(int(c.expected.r), int(c.expected.g), int(c.expected.b), int(c.expected.a), got);
    }
}

TEST_F(Colors, ConvertsToAndFromVector4)
{
    Col c{0.1f, 0.2f, 0.3f, 0.4f};
    V4 v = Call<V4>("Color:op_Implicit(Color)", c);
    EXPECT_BITS_EQ(0.1f, v.x);
    EXPECT_BITS_EQ(0.4f, v.w);
    // Components above 1 pass through unclamped, with w becoming alpha.
    Col back = Call<Col>("Color:op_Implicit(Vector4)", V4{1, 2, 3, 4});
    EXPECT_COL_BITS(1.0f, 2.0f, 3.0f, 4.0f, back);
}
} // namespace
