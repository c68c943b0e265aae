/*
 * Packs shader property values in call order into one float array, with a record for each accepted
 * call, so a name added twice gets two records and two runs of values.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

void MaterialPropertyBlock::Clear()
{
    m_Properties.clear();
    m_Buffer.clear();
}

void MaterialPropertyBlock::AddProperty(FastPropertyName name, const float* data, int rows, int cols, int arraySize)
{
    if (rows <= 0 || cols <= 0 || arraySize <= 0 || rows > 255 || cols > 255)
        return;
    if (m_Properties.size() == m_Properties.capacity())
        m_Properties.reserve(m_Properties.empty() ? 1 : m_Properties.capacity() * 2);
    Property property;
    property.name = name;
    property.rows = static_cast<uint8_t>(rows);
    property.cols = static_cast<uint8_t>(cols);
    property.arraySize = arraySize;
    // Taken before the values are appended: after a single 4x4 matrix, the next record starts at
    // 16.
    property.offset = static_cast<int>(m_Buffer.size());
    m_Properties.push_back(property);

    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols) * static_cast<size_t>(arraySize);
    const size_t newSize = m_Buffer.size() + count;
    if (newSize > m_Buffer.capacity())
        m_Buffer.reserve(newSize);
    m_Buffer.insert(m_Buffer.end(), data, data + count);
}
