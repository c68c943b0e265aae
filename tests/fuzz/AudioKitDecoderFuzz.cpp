// Fuzz target of the audio kit's decoders: the bytes as a memory sound under every way the kit
// opens one (content detection, each suggested type, the MPEG search, raw PCM), decoded to the end.

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/AudioKit/AudioDecoder.h"
#include "Platform/AudioKit/WavWriter.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <vector>

namespace
{
// The bytes as the user file callbacks of a download give them: every other read has nothing yet.
class StallingSource final : public audiokit::ByteSource
{
public:
    StallingSource(const uint8_t* data, size_t size) : m_Inner(audiokit::MakeMemorySource(data, size)) {}
    audiokit::Result Read(void* buffer, size_t bytes, size_t* got) override
    {
        if ((m_Reads++ & 1) == 1)
        {
            *got = 0;
            return audiokit::kResultNotReady;
        }
        const audiokit::Result result = m_Inner->Read(buffer, std::min<size_t>(bytes, 777), got);
        m_Position = m_Inner->Tell();
        return *got < bytes && result == audiokit::kResultOk ? audiokit::kResultOk : result;
    }
    audiokit::Result Seek(uint64_t position) override
    {
        const audiokit::Result result = m_Inner->Seek(position);
        m_Position = m_Inner->Tell();
        return result;
    }
    uint64_t Size() const override { return m_Inner->Size(); }
    bool MayStall() const override { return true; }

private:
    std::unique_ptr<audiokit::ByteSource> m_Inner;
    unsigned m_Reads = 0;
};
} // namespace

TOVAK_FUZZ_TARGET(audiokit_decoders)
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
    // Through a stalling source, as a download streams: retried until it ends.
    for (int type : {kSoundTypeMpeg, kSoundTypeWav, kSoundTypeOggVorbis})
    {
        std::unique_ptr<Decoder> decoder;
        Result opened = kResultNotReady;
        for (int attempt = 0; attempt < 4 && opened == kResultNotReady; ++attempt)
            opened = OpenDecoder(std::make_unique<StallingSource>(data, size), type, true, nullptr, &decoder);
        if (opened != kResultOk)
            continue;
        std::vector<uint8_t> block(static_cast<size_t>(decoder->FrameBytes()) * 1024);
        for (int reads = 0; reads < 4096; ++reads)
        {
            unsigned got = 0;
            const Result result = decoder->Read(block.data(), 1024, &got);
            if (result != kResultOk && result != kResultNotReady)
                break;
        }
    }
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
