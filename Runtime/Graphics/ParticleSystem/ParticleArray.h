#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Utilities/LabelledByteArray.h"

#include <cstddef>
#include <cstdint>

// One particle attribute: an owned, labelled, 16-byte aligned array of trivially copyable
// elements, or a view of elements owned elsewhere. Growing keeps the elements; new ones are
// left uninitialised.
template <class T>
class ParticleArray
{
public:
    ParticleArray() : m_Bytes(kMemParticles) {}
    ParticleArray(const ParticleArray&) = delete;
    ParticleArray& operator=(const ParticleArray&) = delete;

    std::size_t size() const { return m_Bytes.Size() / sizeof(T); }
    bool empty() const { return m_Bytes.Empty(); }
    void resize(std::size_t count) { m_Bytes.Resize(static_cast<std::uint32_t>(count * sizeof(T))); }
    // Frees owned storage; a view is dropped.
    void clear() { m_Bytes.FreeAndClear(); }
    void SetView(T* elements, std::size_t count)
    {
        m_Bytes.SetNotOwned(reinterpret_cast<const std::uint8_t*>(elements),
                            static_cast<std::uint32_t>(count * sizeof(T)));
    }
    bool OwnsStorage() const { return m_Bytes.Owns(); }

    T* data() { return reinterpret_cast<T*>(m_Bytes.Data()); }
    const T* data() const { return reinterpret_cast<const T*>(m_Bytes.Data()); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }

private:
    LabelledByteArray m_Bytes;
};
