// Fuzz target of the audio kit's decoders: the bytes as a memory sound under every way the kit
// opens one (content detection, each suggested type, the MPEG search, raw PCM), decoded to the end.

#include "Platform/AudioKit/AudioDecoder.h"
#include "Platform/AudioKit/WavWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace audiokit;
    struct Way
    {
        int suggestedType;
        bool mpegSearch;
        bool raw;
    };
    static const Way ways[] = {
        {kSoundTypeUnknown, false, false}, {kSoundTypeUnknown, true, false}, {kSoundTypeWav, false, false},
        {kSoundTypeAiff, false, false},    {kSoundTypeOggVorbis, false, false}, {kSoundTypeMpeg, false, false},
        {kSoundTypeUnknown, false, true},
    };
    // A small cap keeps one input fast; the decoders' bounds checks do not depend on it.
    constexpr uint64_t kMaxFrames = 1u << 18;
    for (const Way& way : ways)
    {
        const RawLayout raw{size > 0 ? 1 + data[0] % 5 : 2, size > 1 ? 1 + data[1] % 8 : 1, 22050};
        std::unique_ptr<Decoder> decoder;
        if (OpenDecoder(MakeMemorySource(data, size), way.suggestedType, way.mpegSearch, way.raw ? &raw : nullptr, &decoder) != kResultOk)
            continue;
        std::vector<uint8_t> samples;
        DecodeAll(*decoder, samples, kMaxFrames);
        std::vector<float> floats(samples.size() / static_cast<size_t>(BytesPerSample(decoder->Format().format)));
        ConvertToFloat(samples.data(), decoder->Format().format, floats.size(), floats.data());
        if (decoder->SeekFrame(0) == kResultOk)
        {
            unsigned got = 0;
            std::vector<uint8_t> again(static_cast<size_t>(decoder->FrameBytes()) * 64);
            decoder->Read(again.data(), 64, &got);
        }
    }
    return 0;
}
