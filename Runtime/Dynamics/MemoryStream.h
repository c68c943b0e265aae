#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"
#include "Runtime/Utilities/ShortCopy.h"

#include <cstdint>
#include <cstring>

// The in-memory stream every cooking writes into and the kit's mesh creation reads back.
// Typed values are stored in machine byte order.
class MemoryStream : public NxStream
{
public:
    // Over a borrowed buffer of size bytes (read from, never freed), or, for a null buffer, over
    // an owned one of that size.
    MemoryStream(uint8_t* buffer, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t readByte() const override;
    uint16_t readWord() const override;
    uint32_t readDword() const override;
    float readFloat() const override;
    double readDouble() const override;
    // Refused (nothing copied, position kept) unless the bytes were written.
    void readBuffer(void* buffer, uint32_t size) const override;
    NxStream& storeByte(uint8_t b) override { return StoreValue(b); }
    NxStream& storeWord(uint16_t w) override { return StoreValue(w); }
    NxStream& storeDword(uint32_t d) override { return StoreValue(d); }
    NxStream& storeFloat(float f) override { return StoreValue(f); }
    NxStream& storeDouble(double f) override { return StoreValue(f); }
    // Cookers write many small values: a store that fits stays inline and copies short runs
    // without a library call; only growing goes out of line.
    NxStream& storeBuffer(const void* buffer, uint32_t size) override
    {
        if (static_cast<uint64_t>(m_WritePosition) + size >= m_Capacity) [[unlikely]]
            Grow(size);
        ShortCopy(m_Buffer + m_WritePosition, buffer, size);
        m_WritePosition += size;
        return *this;
    }
    uint32_t getRemainingBytes() const override { return m_WritePosition - m_ReadPosition; }

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetBuffer() const { return m_Buffer; }

    // Growth when a store reaches the capacity: the fixed step alone (4096 for small stores,
    // twice the store for large ones) or at least doubling. Doubling keeps long writes linear.
    enum class Growth
    {
        kFixedStep,
        kDoubling,
    };
    void SetGrowth(Growth growth) { m_Growth = growth; }

private:
    template <class T>
    T ReadValue() const;
    template <class T>
    NxStream& StoreValue(T value)
    {
        return MemoryStream::storeBuffer(&value, sizeof(T));
    }
    // Makes room for size more bytes (the buffer becomes owned).
    void Grow(uint32_t size);

    bool m_OwnsBuffer;
    mutable uint32_t m_ReadPosition;
    uint32_t m_WritePosition;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
    Growth m_Growth = Growth::kDoubling;
};
