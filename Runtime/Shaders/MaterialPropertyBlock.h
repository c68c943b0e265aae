#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Per-renderer property overrides handed to the device on top of a material's sheet. Values of
// every property share one float buffer; each record says where its values start.
class MaterialPropertyBlock
{
public:
    struct Property
    {
        FastPropertyName name;
        uint8_t rows = 0;
        uint8_t cols = 0;
        int arraySize = 0;
        // Index of the first float in the buffer.
        int offset = 0;
    };

    // Both arrays emptied; their storage is kept for the next frame's overrides.
    void Clear();
    // Appends rows x cols x arraySize floats taken from data.
    void AddProperty(FastPropertyName name, const float* data, int rows, int cols, int arraySize);
    void AddFloat(FastPropertyName name, float value) { AddProperty(name, &value, 1, 1, 1); }
    // Colours go through here too.
    void AddVector(FastPropertyName name, const Vector4f& value) { AddProperty(name, &value.x, 1, 4, 1); }
    void AddMatrix(FastPropertyName name, const Matrix4x4f& value) { AddProperty(name, value.m_Data, 4, 4, 1); }

    const std::vector<Property>& GetProperties() const { return m_Properties; }
    const float* GetBuffer() const { return m_Buffer.data(); }
    size_t GetBufferSize() const { return m_Buffer.size(); }
    bool IsEmpty() const { return m_Properties.empty(); }

private:
    std::vector<Property> m_Properties;
    std::vector<float> m_Buffer;
};
