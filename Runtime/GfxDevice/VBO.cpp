#include "Runtime/GfxDevice/VBO.h"

void ChannelLayout::Rebase(void* base)
{
    std::uint8_t* address = static_cast<std::uint8_t*>(base);
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channels[channel] == nullptr)
            continue;
        channels[channel] = address;
        address += GetVertexChannelByteSize(channel);
    }
}
