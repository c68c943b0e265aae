/*
 * Keeps one array per particle attribute and treats them as the columns of one table. Resizing,
 * moving and swapping go through ForEachArray, so an index means the same particle in every array
 * in use. The record copies, the bulk copy and the view functions name the arrays one by one, so a
 * new attribute must be added to each of them as well. The two flags decide which optional arrays
 * take part, so they must be set before a view buffer is measured with GetViewBufferSize and
 * handed to MakeViews.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Calls f on every array in use, in declaration order.
template <class F>
void ForEachArray(ParticleSystemParticles& p, F&& f)
{
    f(p.position);
    f(p.velocity);
    f(p.animatedVelocity);
    // While its flag is off, an optional array need not have the count's length, so indexing it
    // here could run past its end.
    if (p.usesAxisOfRotation)
        f(p.axisOfRotation);
    f(p.rotation);
    f(p.angularVelocity);
    f(p.size);
    f(p.color);
    f(p.randomValue);
    f(p.lifetime);
    f(p.startLifetime);
    if (p.usesEmitAccumulator)
        f(p.emitAccumulator);
}

template <class T>
void CopyArrayFrom(ParticleArray<T>& to, const ParticleArray<T>& from, int index, int count)
{
    // Copying raw bytes needs a trivially copyable T and a destination that already holds index +
    // count elements. An empty source is skipped because memcpy must not be given null pointers,
    // even for zero bytes.
    if (count > 0)
        std::memcpy(to.data() + index, from.data(), sizeof(T) * static_cast<std::size_t>(count));
}

template <class T>
void FillArray(ParticleArray<T>& array, int first, int end, const T& value)
{
    std::fill(array.data() + first, array.data() + end, value);
}

template <class T>
T* TakeView(ParticleArray<T>& array, std::uint8_t*& cursor, int count)
{
    T* elements = reinterpret_cast<T*>(cursor);
    array.SetView(elements, static_cast<std::size_t>(count));
    // Moving the cursor by exactly this array's bytes packs the arrays without gaps. The element
    // types used here are all multiples of four bytes long, so each array stays four-byte aligned
    // if the buffer is.
    cursor += sizeof(T) * static_cast<std::size_t>(count);
    return elements;
}
} // namespace

void ParticleSystemParticles::Resize(int count)
{
    // The clamp comes before the cast, since a negative int would turn into a huge size_t.
    const std::size_t n = static_cast<std::size_t>(std::clamp(count, 0, kMaxCount));
    // Every array in use has the count's length.
    if (n == position.size())
        return;
    ForEachArray(*this, [n](auto& array) { array.resize(n); });
}

void ParticleSystemParticles::MoveParticle(int to, int from)
{
    // This is a one-way copy: slot from keeps its values, so a caller filling a hole still has to
    // shrink the count.
    ForEachArray(*this, [to, from](auto& array) { array[to] = array[from]; });
}

void ParticleSystemParticles::SwapParticles(int a, int b)
{
    ForEachArray(*this, [a, b](auto& array) { std::swap(array[a], array[b]); });
}

void ParticleSystemParticles::CopyFromRecords(const ParticleSystemParticle* records, int count)
{
    // Nothing is resized here, so the arrays must already hold count elements; a count of zero or
    // less copies nothing.
    for (int i = 0; i < count; ++i)
    {
        const ParticleSystemParticle& r = records[i];
        position[i] = r.position;
        velocity[i] = r.velocity;
        animatedVelocity[i] = r.animatedVelocity;
        axisOfRotation[i] = r.axisOfRotation;
        rotation[i] = r.rotation;
        angularVelocity[i] = r.angularVelocity;
        size[i] = r.size;
        color[i] = r.color;
        randomValue[i] = r.randomValue;
        lifetime[i] = r.lifetime;
        startLifetime[i] = r.startLifetime;
        emitAccumulator[i] = r.emitAccumulator;
    }
}

void ParticleSystemParticles::CopyToRecords(ParticleSystemParticle* records, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        ParticleSystemParticle& r = records[i];
        r.position = position[i];
        r.velocity = velocity[i];
        r.animatedVelocity = animatedVelocity[i];
        r.axisOfRotation = axisOfRotation[i];
        r.rotation = rotation[i];
        r.angularVelocity = angularVelocity[i];
        r.size = size[i];
        r.color = color[i];
        r.randomValue = randomValue[i];
        r.lifetime = lifetime[i];
        r.startLifetime = startLifetime[i];
        r.emitAccumulator = emitAccumulator[i];
    }
}

void ParticleSystemParticles::CopyFrom(const ParticleSystemParticles& other, int index)
{
    const int count = other.GetCount();
    CopyArrayFrom(position, other.position, index, count);
    CopyArrayFrom(velocity, other.velocity, index, count);
    CopyArrayFrom(animatedVelocity, other.animatedVelocity, index, count);
    CopyArrayFrom(rotation, other.rotation, index, count);
    CopyArrayFrom(angularVelocity, other.angularVelocity, index, count);
    CopyArrayFrom(size, other.size, index, count);
    CopyArrayFrom(color, other.color, index, count);
    CopyArrayFrom(randomValue, other.randomValue, index, count);
    CopyArrayFrom(lifetime, other.lifetime, index, count);
    CopyArrayFrom(startLifetime, other.startLifetime, index, count);
    // This storage's flags alone decide what is written: an optional array that only other has is
    // dropped.
    if (usesAxisOfRotation)
    {
        if (other.usesAxisOfRotation)
            CopyArrayFrom(axisOfRotation, other.axisOfRotation, index, count);
        else
            FillArray(axisOfRotation, index, index + count, Vector3f(0.0f, 1.0f, 0.0f));
    }
    if (usesEmitAccumulator)
    {
        if (other.usesEmitAccumulator)
            CopyArrayFrom(emitAccumulator, other.emitAccumulator, index, count);
        else
            FillArray(emitAccumulator, index, index + count, 0.0f);
    }
}

std::size_t ParticleSystemParticles::GetViewBufferSize(int count) const
{
    // With the sizes asserted for the record this is 36 + 12 + 4 + 4 + 8 = 64 bytes; the axis
    // makes it 76 and the accumulator 80. It must add up the same arrays that MakeViews lays out,
    // or the views would run past the buffer.
    std::size_t perParticle = 3 * sizeof(Vector3f) + 3 * sizeof(float) + sizeof(ColorRGBA32) + sizeof(std::uint32_t) +
                              2 * sizeof(float);
    if (usesAxisOfRotation)
        perParticle += sizeof(Vector3f);
    if (usesEmitAccumulator)
        perParticle += sizeof(float);
    return perParticle * static_cast<std::size_t>(std::max(count, 0));
}

void ParticleSystemParticles::MakeViews(void* buffer, int count)
{
    count = std::clamp(count, 0, kMaxCount);
    auto* cursor = static_cast<std::uint8_t*>(buffer);
    TakeView(position, cursor, count);
    TakeView(velocity, cursor, count);
    TakeView(animatedVelocity, cursor, count);
    TakeView(rotation, cursor, count);
    TakeView(angularVelocity, cursor, count);
    TakeView(size, cursor, count);
    TakeView(color, cursor, count);
    TakeView(randomValue, cursor, count);
    TakeView(lifetime, cursor, count);
    TakeView(startLifetime, cursor, count);
    if (usesAxisOfRotation)
        TakeView(axisOfRotation, cursor, count);
    if (usesEmitAccumulator)
        TakeView(emitAccumulator, cursor, count);
}

void ParticleSystemParticles::CreateAxisOfRotation()
{
    // Calling this again resets axes that are already there, so callers test the flag first.
    usesAxisOfRotation = true;
    const int count = GetCount();
    axisOfRotation.resize(static_cast<std::size_t>(count));
    FillArray(axisOfRotation, 0, count, Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::CreateEmitAccumulator()
{
    usesEmitAccumulator = true;
    const int count = GetCount();
    emitAccumulator.resize(static_cast<std::size_t>(count));
    FillArray(emitAccumulator, 0, count, 0.0f);
}
