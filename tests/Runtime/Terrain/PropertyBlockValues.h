#pragma once

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <vector>

// The floats a property block holds under a name; empty when the block or the name is missing.
inline std::vector<float> BlockProperty(const MaterialPropertyBlock* block, const char* name)
{
    FastPropertyName id;
    id.Init(name);
    if (block == nullptr)
        return {};
    for (const MaterialPropertyBlock::Property& property : block->GetProperties())
        if (property.name == id)
            return std::vector<float>(block->GetBuffer() + property.offset,
                                      block->GetBuffer() + property.offset + property.rows * property.cols);
    return {};
}
