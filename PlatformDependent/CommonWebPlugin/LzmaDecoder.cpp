#include "PlatformDependent/CommonWebPlugin/LzmaDecoder.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <lzma.h>

#include <algorithm>

#include <new>

namespace
{
void* LabelledLzmaAlloc(void*, size_t count, size_t size)
{
    return AllocateWithLabel(count * size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory);
}

void LabelledLzmaFree(void*, void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, kMemFile);
}

const lzma_allocator kLabelledAllocator = {&LabelledLzmaAlloc, &LabelledLzmaFree, nullptr};
} // namespace

struct LzmaDecoder::State
{
    lzma_stream stream = LZMA_STREAM_INIT;
};

LzmaDecoder::LzmaDecoder() : m_State(nullptr), m_AtEnd(false) {}

LzmaDecoder::~LzmaDecoder()
{
    Free();
}

int LzmaDecoder::Allocate(const uint8_t properties[kPropertiesSize], uint64_t uncompressedSize)
{
    Free();
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    filters[0].options = nullptr;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    lzma_ret result = lzma_properties_decode(&filters[0], &kLabelledAllocator, properties, kPropertiesSize);
    if (result != LZMA_OK)
        return static_cast<int>(result);

    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // Encoders may or may not end the data with a marker; both are accepted at the known size.
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(*options, uncompressedSize);
    // No match reaches further back than the output goes, so a dictionary larger than the data
    // (which the header may declare up to 4 GB) decodes the same and only costs memory.
    const uint64_t neededDictionary = std::max<uint64_t>(uncompressedSize, LZMA_DICT_SIZE_MIN);
    if (options->dict_size > neededDictionary)
        options->dict_size = static_cast<uint32_t>(neededDictionary);

    void* memory = AllocateWithLabel(sizeof(State), 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory);
    if (memory == nullptr)
    {
        LabelledLzmaFree(nullptr, options);
        return static_cast<int>(LZMA_MEM_ERROR);
    }
    State* state = new (memory) State();
    state->stream.allocator = &kLabelledAllocator;
    result = lzma_raw_decoder(&state->stream, filters);
    // The decoder keeps its own copy of the options.
    LabelledLzmaFree(nullptr, options);
    if (result != LZMA_OK)
    {
        lzma_end(&state->stream);
        state->~State();
        FreeWithLabel(memory, kMemFile);
        return static_cast<int>(result);
    }
    m_State = state;
    m_AtEnd = false;
    return 0;
}

int LzmaDecoder::Decode(uint8_t* destination, size_t& destinationLength, const uint8_t* source, size_t& sourceLength,
                        bool /*finishAtEnd*/)
{
    if (m_State == nullptr)
    {
        destinationLength = 0;
        sourceLength = 0;
        return static_cast<int>(LZMA_PROG_ERROR);
    }
    if (m_AtEnd)
    {
        destinationLength = 0;
        sourceLength = 0;
        return 0;
    }
    lzma_stream& stream = m_State->stream;
    stream.next_in = source;
    stream.avail_in = sourceLength;
    stream.next_out = destination;
    stream.avail_out = destinationLength;
    const lzma_ret result = lzma_code(&stream, LZMA_RUN);
    sourceLength -= stream.avail_in;
    destinationLength -= stream.avail_out;
    if (result == LZMA_STREAM_END)
    {
        m_AtEnd = true;
        return 0;
    }
    // No progress with room on both sides is not an error here; the caller ends its loop.
    if (result == LZMA_OK || result == LZMA_BUF_ERROR)
        return 0;
    return static_cast<int>(result);
}

void LzmaDecoder::Free()
{
    if (m_State == nullptr)
        return;
    lzma_end(&m_State->stream);
    m_State->~State();
    FreeWithLabel(m_State, kMemFile);
    m_State = nullptr;
    m_AtEnd = false;
}
