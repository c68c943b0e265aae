/*
 * Checks how a property block packs values of different shapes into one float array: an added
 * property records the offset where its floats begin, and the buffer grows by its size. Further
 * tests show that clearing restarts the offsets while the storage stays in place, and that a shape
 * with a zero or negative dimension adds nothing.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <gtest/gtest.h>

namespace
{
FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}
} // namespace

TEST(MaterialPropertyBlock, FloatVectorMatrixShareOneBuffer)
{
    MaterialPropertyBlock block;
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = 100.0f + static_cast<float>(i);
    block.AddFloat(Name("_Shininess"), 0.5f);
    block.AddVector(Name("_Color"), Vector4f(1, 2, 3, 4));
    block.AddMatrix(Name("_Proj"), matrix);

    const auto& properties = block.GetProperties();
    ASSERT_EQ(properties.size(), 3u);
    EXPECT_EQ(properties[0].offset, 0);
    EXPECT_EQ(properties[1].offset, 1);
    // One float and then four for the vector put the matrix at 1 + 4 = 5; its 16 floats end the
    // buffer at 21.
    EXPECT_EQ(properties[2].offset, 5);
    EXPECT_EQ(properties[1].rows, 1);
    EXPECT_EQ(properties[1].cols, 4);
    EXPECT_EQ(properties[2].rows, 4);
    EXPECT_EQ(properties[2].cols, 4);
    EXPECT_EQ(properties[2].arraySize, 1);
    EXPECT_EQ(properties[1].name, Name("_Color"));
    ASSERT_EQ(block.GetBufferSize(), 21u);
    const float* buffer = block.GetBuffer();
    EXPECT_EQ(buffer[0], 0.5f);
    EXPECT_EQ(buffer[1], 1.0f);
    EXPECT_EQ(buffer[4], 4.0f);
    EXPECT_EQ(buffer[5], 100.0f);
    EXPECT_EQ(buffer[20], 115.0f);
}

TEST(MaterialPropertyBlock, ClearKeepsStorageAndRestartsOffsets)
{
    MaterialPropertyBlock block;
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    block.AddProperty(Name("_Array"), values, 1, 4, 2);
    EXPECT_EQ(block.GetBufferSize(), 8u);
    const float* storage = block.GetBuffer();
    block.Clear();
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.GetBufferSize(), 0u);
    block.AddFloat(Name("_A"), 9.0f);
    EXPECT_EQ(block.GetProperties()[0].offset, 0);
    // The pointer taken before the clear still matches, so this add reused the storage made for
    // eight floats.
    EXPECT_EQ(block.GetBuffer(), storage);
    EXPECT_EQ(block.GetBuffer()[0], 9.0f);
}

TEST(MaterialPropertyBlock, NonPositiveShapesAddNothing)
{
    MaterialPropertyBlock block;
    const float value = 1.0f;
    block.AddProperty(Name("_A"), &value, 0, 1, 1);
    // A negative array size must not shrink the buffer or record a property.
    block.AddProperty(Name("_A"), &value, 1, 1, -3);
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.GetBufferSize(), 0u);
}
