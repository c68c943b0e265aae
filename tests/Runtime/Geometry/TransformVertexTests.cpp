/*
 * Tests the code that transforms interleaved vertex streams by a matrix, on two levels. First each
 * kernel of the member list runs in NEON and scalar form on one fixed source layout, and the
 * outputs must match bit for bit. Then the strided entry point, which takes one optional pointer
 * per channel, is compared with its general scalar path: on layouts the kernels cannot take, byte
 * for byte, and on layouts they can, within a small tolerance for transformed floats. Guarded
 * output buffers reveal writes past the last vertex.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/Geometry/KernelTestSupport.h"

namespace
{
struct TransformMember
{
    const char* name;
    TransformVerticesFunction vector;
    TransformVerticesFunction scalar;
    int channels; // 1 position, 2 + normal, 3 + tangent
    int copy;

    // The output is packed whatever the source stride is: 3 channels with 20 copy bytes give 12 +
    // 12 + 20 + 16 = 60.
    int DestinationStride() const { return 12 + (channels >= 2 ? 12 : 0) + copy + (channels == 3 ? 16 : 0); }
};

// One list entry yields one table row; the name serves as text, with NEON appended as the vector
// function, and plain as the scalar one.
#define TOVAK_TRANSFORM_MEMBER(name, channels, copy) {#name, name##NEON, name, channels, copy},
const TransformMember kTransformMembers[] = {
#include "Runtime/Filters/Mesh/TransformVertexMembers.inc"
};
#undef TOVAK_TRANSFORM_MEMBER

// Source stream: position 0, normal 12, copy run 24-43, tangent 44-59, 4 bytes of other data.
constexpr int kSourceStride = 64;
constexpr int kCopyOffset = 24;
constexpr int kTangentOffset = 44;

std::vector<std::uint8_t> MakeSource(int vertices, KernelRandom& random)
{
    // The 16 extra bytes leave room for a kernel that loads a full register at the last vertex.
    std::vector<std::uint8_t> source(static_cast<std::size_t>(vertices * kSourceStride + 16));
    for (int v = 0; v < vertices; ++v)
    {
        std::uint8_t* vertex = source.data() + v * kSourceStride;
        // Six floats fill the position and the normal in one go.
        random.Floats(vertex, 6);
        // Five words are the whole 20-byte run from 24 to 43. They are copied and not calculated
        // with, so every bit has to survive.
        random.FragileWords(vertex + kCopyOffset, 5);
        random.Floats(vertex + kTangentOffset, 3);
        random.FragileWords(vertex + kTangentOffset + 12, 1);
        // Bytes 60 to 63 belong to no channel. They differ from vertex to vertex, so a kernel that
        // copied them by mistake would be noticed.
        random.FragileWords(vertex + 60, 1);
    }
    return source;
}

TEST(TransformKernels, EveryMemberMatchesItsScalarTwinBitForBit)
{
    KernelRandom random(99);
    const Matrix4x4f m = random.Matrix();
    for (const TransformMember& k : kTransformMembers)
    {
        SCOPED_TRACE(k.name);
        for (int vertices : {0, 1, 29})
        {
            const std::vector<std::uint8_t> source = MakeSource(vertices, random);
            const std::size_t bytes = static_cast<std::size_t>(vertices * k.DestinationStride());
            std::vector<std::uint8_t> vector = GuardedKernelBuffer(bytes);
            std::vector<std::uint8_t> scalar = GuardedKernelBuffer(bytes);
            const std::uint8_t* end = source.data() + vertices * kSourceStride;
            // The copy run and the tangent have pointers of their own and advance by the same
            // stride as the position. They are passed to every member, including those without a
            // tangent.
            k.vector(source.data(), end, source.data() + kCopyOffset, m, vector.data(), kSourceStride,
                     source.data() + kTangentOffset);
            k.scalar(source.data(), end, source.data() + kCopyOffset, m, scalar.data(), kSourceStride,
                     source.data() + kTangentOffset);
            ASSERT_EQ(0, std::memcmp(vector.data(), scalar.data(), bytes)) << vertices << " vertices";
            EXPECT_TRUE(CanaryIntact(vector, bytes));
            for (int v = 0; v < vertices; ++v)
            {
                const std::uint8_t* out = vector.data() + v * k.DestinationStride();
                const std::uint8_t* in = source.data() + v * kSourceStride;
                // In the output the copy run moves up to byte 12 when the member writes no normal,
                // although it stays at 24 in the source.
                const int copyAt = k.channels >= 2 ? 24 : 12;
                EXPECT_EQ(0, std::memcmp(out + copyAt, in + kCopyOffset, static_cast<std::size_t>(k.copy)));
                if (k.channels == 3)
                {
                    EXPECT_EQ(0, std::memcmp(out + copyAt + k.copy + 12, in + kTangentOffset + 12, 4));
                }
                // Translation first, then the x, y and z terms.
                float p[3];
                std::memcpy(p, in, 12);
                float x;
                std::memcpy(&x, out, 4);
                // The matrix is stored by columns, so elements 0, 4, 8 and 12 form the x row. The
                // brackets fix the order of the additions, because another order may round
                // differently and the comparison is exact.
                EXPECT_EQ(((m.m_Data[12] + m.m_Data[0] * p[0]) + m.m_Data[4] * p[1]) + m.m_Data[8] * p[2], x);
            }
        }
    }
}

struct Stream
{
    std::vector<std::uint8_t> bytes;
    int stride;
    // A negative offset turns into a null pointer, which is how an absent channel is passed on.
    const std::uint8_t* At(int offset) const { return offset < 0 ? nullptr : bytes.data() + offset; }
};

struct Channels
{
    int position, normal, color, uv0, uv1, tangent; // offsets in the stream, -1 when absent
};

// Runs either the general path or the dispatching entry point with the same arguments.
// destinationBytes may be larger than count vertices need, so that the caller can check that the
// rest stays untouched.
std::vector<std::uint8_t> Transform(bool general, const Stream& s, const Channels& c, const Matrix4x4f& m,
                                    int count, std::size_t destinationBytes)
{
    std::vector<std::uint8_t> out = GuardedKernelBuffer(destinationBytes);
    (general ? TransformVerticesStridedScalar : TransformVerticesStrided)(
        s.At(c.position), s.At(c.normal), s.At(c.color), s.At(c.uv0), s.At(c.uv1), s.At(c.tangent), out.data(), m,
        count, s.stride);
    return out;
}

// One source layout: stream stride, channel offsets, packed destination stride.
struct LayoutCase
{
    const char* name;
    int stride;
    Channels channels;
    int destinationStride;
};

Stream RandomStream(int stride, int vertices, KernelRandom& random)
{
    Stream s{std::vector<std::uint8_t>(static_cast<std::size_t>(stride * vertices + 16)), stride};
    // Every word is a valid float, so any offset that is a multiple of 4 can serve as any channel.
    random.Floats(s.bytes.data(), static_cast<int>(s.bytes.size() / 4));
    return s;
}

TEST(TransformVerticesStrided, LayoutsTheKernelsCannotTakeGoThroughTheGeneralPath)
{
    KernelRandom random(5);
    const Matrix4x4f m = random.Matrix();
    constexpr int kVertices = 7;
    const LayoutCase cases[] = {
        // Colour and uv1 without uv0: colour's 4 bytes directly followed by uv1's 8.
        {"colour and uv1", 24, {0, -1, 12, -1, 16, -1}, 24},
        // Tangent without normal: the tangent directly after the position.
        {"tangent only", 28, {0, -1, -1, -1, -1, 12}, 28},
        // Normal in a second stream, not at the position + 12.
        {"normal elsewhere", 32, {0, 20, -1, 12, -1, -1}, 32},
        // Colour, uv0 and uv1 not contiguous.
        {"copy run with a gap", 40, {0, 12, 24, 32, -1, -1}, 36},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stream s = RandomStream(c.stride, kVertices, random);
        const std::size_t bytes = static_cast<std::size_t>(c.destinationStride * kVertices);
        const std::vector<std::uint8_t> dispatched = Transform(false, s, c.channels, m, kVertices, bytes);
        const std::vector<std::uint8_t> general = Transform(true, s, c.channels, m, kVertices, bytes);
        // The whole buffers are compared, guard bytes included. Exact equality is expected because
        // these layouts must end up in the general path either way.
        EXPECT_EQ(dispatched, general);
        EXPECT_TRUE(CanaryIntact(general, bytes));

        // The packed layout: position by MultiplyPoint3, then each present channel in order.
        for (int v = 0; v < kVertices; ++v)
        {
            const std::uint8_t* in = s.bytes.data() + v * c.stride;
            const std::uint8_t* out = general.data() + v * c.destinationStride;
            Vector3f p;
            std::memcpy(&p, in + c.channels.position, 12);
            Vector3f written;
            std::memcpy(&written, out, 12);
            EXPECT_EQ(m.MultiplyPoint3(p), written);
            // at walks through the packed output and advances only for channels that are present.
            int at = 12;
            if (c.channels.normal >= 0)
            {
                Vector3f n;
                std::memcpy(&n, in + c.channels.normal, 12);
                std::memcpy(&written, out + at, 12);
                // A normal is a direction, so it goes through the vector product, which unlike the
                // point product adds no translation.
                EXPECT_EQ(m.MultiplyVector3(n), written);
                at += 12;
            }
            // A colour takes 4 bytes and each uv set 8, in this fixed output order whatever their
            // order in the source.
            const int copies[3][2] = {{c.channels.color, 4}, {c.channels.uv0, 8}, {c.channels.uv1, 8}};
            for (const auto& copy : copies)
            {
                if (copy[0] < 0)
                    continue;
                EXPECT_EQ(0, std::memcmp(out + at, in + copy[0], static_cast<std::size_t>(copy[1])));
                at += copy[1];
            }
            if (c.channels.tangent >= 0)
            {
                // The first 12 bytes of the tangent are transformed; the last 4 are w and must
                // come through unchanged.
                EXPECT_EQ(0, std::memcmp(out + at + 12, in + c.channels.tangent + 12, 4));
                at += 16;
            }
            // Confirms that the channels fill the stride exactly, for example 12 + 4 + 8 = 24 for
            // colour and uv1.
            EXPECT_EQ(c.destinationStride, at);
        }
    }
}

TEST(TransformVerticesStrided, FastPathAgreesWithTheGeneralPath)
{
    KernelRandom random(17);
    const Matrix4x4f m = random.Matrix();
    constexpr int kVertices = 11;
    const LayoutCase cases[] = {
        // n = 5: position, normal, colour, uv0, uv1 in one stream; 44 destination bytes.
        {"n = 5", 44, {0, 12, 24, 28, 36, -1}, 44},
        {"all six", 60, {0, 12, 24, 28, 36, 44}, 60},
        {"position only", 12, {0, -1, -1, -1, -1, -1}, 12},
        {"uv1 only", 20, {0, -1, -1, -1, 12, -1}, 20},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stream s = RandomStream(c.stride, kVertices, random);
        // RandomStream filled the colours with ordinary floats. They are replaced by words that a
        // detour through float arithmetic could alter.
        if (c.channels.color >= 0)
            for (int v = 0; v < kVertices; ++v)
                random.FragileWords(s.bytes.data() + v * c.stride + c.channels.color, 1);
        const std::size_t bytes = static_cast<std::size_t>(c.destinationStride * kVertices);
        for (int count : {0, 1, kVertices})
        {
            // The buffer always has room for 11 vertices, so with a count of 1 the canary check
            // also covers the space of the 10 that must not be written.
            const std::size_t written = static_cast<std::size_t>(c.destinationStride * count);
            const std::vector<std::uint8_t> fast = Transform(false, s, c.channels, m, count, bytes);
            const std::vector<std::uint8_t> general = Transform(true, s, c.channels, m, count, bytes);
            EXPECT_TRUE(CanaryIntact(fast, written));
            for (std::size_t word = 0; word < written / 4; ++word)
            {
                // Floats of the position, normal and tangent xyz within float precision, every
                // other word exact.
                const int inVertex = static_cast<int>(word * 4 % static_cast<std::size_t>(c.destinationStride));
                // 44 to 55 is the tangent's xyz in the one layout here that has a tangent; its w
                // at 56 counts as copied. A new case with the tangent elsewhere would need this
                // range adapted.
                const bool transformed = inVertex < (c.channels.normal >= 0 ? 24 : 12) ||
                                         (c.channels.tangent >= 0 && inVertex >= 44 && inVertex < 56);
                if (!transformed)
                {
                    // Compared as bytes because a copied word may be a NaN when read as a float,
                    // and a NaN is not equal to itself.
                    EXPECT_EQ(0, std::memcmp(fast.data() + 4 * word, general.data() + 4 * word, 4)) << word;
                    continue;
                }
                float a, b;
                std::memcpy(&a, fast.data() + 4 * word, 4);
                std::memcpy(&b, general.data() + 4 * word, 4);
                // The tolerance grows with the value but never falls below 1e-5, so results near
                // zero still pass: for b = 99 it is 0.001.
                EXPECT_NEAR(a, b, 1e-5f * (1.0f + std::fabs(b))) << word;
            }
        }
    }
}
} // namespace
