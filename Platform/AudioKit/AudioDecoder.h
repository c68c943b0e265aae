#pragma once

// Byte sources and decoders of the kit. Every decoder reads untrusted bytes: a header or chunk
// that does not fit the bytes given, or data the libraries cannot decode, is kResultFormat.

#include "Platform/AudioKit/AudioKit.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace audiokit
{
// A range of bytes: memory, a file range, or the user file callbacks. Read answers kResultOk
// (all bytes), kResultEndOfFile (a short read at the end) or kResultNotReady (the callbacks
// have no more yet; `got` bytes are still data).
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual Result Read(void* buffer, size_t bytes, size_t* got) = 0;
    virtual Result Seek(uint64_t position) = 0;
    virtual uint64_t Size() const = 0;
    // True when reads may answer kResultNotReady (the user file callbacks).
    virtual bool MayStall() const { return false; }
    uint64_t Tell() const { return m_Position; }

protected:
    uint64_t m_Position = 0;
};

std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size);
// Takes ownership of `file`; offset and length select the range (length 0: to the end).
// kResultBadFileRange when the range reaches past the file.
Result MakeFileSource(std::FILE* file, uint64_t offset, uint64_t length, std::unique_ptr<ByteSource>* out);

struct FileCallbacks
{
    FileOpenCallback open = nullptr;
    FileCloseCallback close = nullptr;
    FileReadCallback read = nullptr;
    FileSeekCallback seek = nullptr;
};
// Opens through the callbacks; their open's result (54 included) is returned as is.
Result MakeCallbackSource(const FileCallbacks& callbacks, const char* name, uint64_t offset, uint64_t length,
                          std::unique_ptr<ByteSource>* out);

struct PcmFormat
{
    int type = 0;
    int format = 0;
    int channels = 0;
    int frequency = 0;
    uint64_t frames = 0; // kUnknownFrames when the data does not say
};
constexpr uint64_t kUnknownFrames = ~0ull;

class Decoder
{
public:
    virtual ~Decoder() = default;
    const PcmFormat& Format() const { return m_Format; }
    int FrameBytes() const;
    // Up to `frames` frames of interleaved samples in Format().format. kResultEndOfFile once the
    // data ended, kResultNotReady when the source has no more bytes yet.
    virtual Result Read(void* buffer, unsigned frames, unsigned* got) = 0;
    virtual Result SeekFrame(uint64_t frame) = 0;

protected:
    PcmFormat m_Format;
};

struct RawLayout
{
    int format = 0;
    int channels = 0;
    int frequency = 0;
};

// The suggested type first, then the content: "RIFF"/"WAVE" WAV, "FORM"/"AIFF" AIFF, "OggS" Ogg
// Vorbis, "ID3" MPEG; an untagged MPEG stream only with `mpegSearch` or a suggested type 13 or
// 24. `raw` (non-null) reads the bytes as raw PCM of that layout.
Result OpenDecoder(std::unique_ptr<ByteSource> source, int suggestedType, bool mpegSearch, const RawLayout* raw,
                   std::unique_ptr<Decoder>* out);

// Decodes everything (at most `maxFrames`) into `samples`.
Result DecodeAll(Decoder& decoder, std::vector<uint8_t>& samples, uint64_t maxFrames = kUnknownFrames);

// Converts interleaved samples of a kit format to floats.
void ConvertToFloat(const void* samples, int format, size_t count, float* out);
float SampleToFloat(const uint8_t* sample, int format);
} // namespace audiokit
