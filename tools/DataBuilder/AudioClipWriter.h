#pragma once

#include "Platform/AudioKit/WavWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Header-only, beside SerializedFileWriter: audio clips with generated WAV bytes. A clip that
// streams from its file (m_Stream 2) has its bytes appended to the file's ".resS" image and
// "ri_size" / "ri_offset" written in place of the array.
namespace AudioClipWriter
{
// A mono 16-bit WAV tone.
inline std::vector<uint8_t> GenerateWav(int frames, int rate, float frequency, float amplitude = 0.5f)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frequency * i / rate));
    return audiokit::EncodeWavFromFloat(samples.data(), samples.size(), 1, rate, audiokit::kFormatPcm16);
}

// Adds the clip with `wav` as its data; for m_Stream 2 the bytes go to `streamedImage`.
inline void AddClip(SerializedFileWriter& writer, int64_t pathID, AudioClip& clip, const std::vector<uint8_t>& wav,
                    std::vector<uint8_t>& streamedImage)
{
    clip.m_Type = audiokit::kSoundTypeWav;
    if (clip.m_Stream != AudioClip::kStreamFromDisc)
    {
        clip.m_AudioData.Assign(wav.data(), wav.data() + wav.size());
        writer.AddObject(pathID, clip);
        return;
    }
    clip.m_AudioData.FreeAndClear();
    std::vector<uint8_t> bytes = SerializedFileWriter::ObjectBytes(clip);
    bytes.resize(bytes.size() - 4); // the empty array's count
    const auto offset = static_cast<uint32_t>(streamedImage.size());
    for (uint32_t word : {static_cast<uint32_t>(wav.size()), offset})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    streamedImage.insert(streamedImage.end(), wav.begin(), wav.end());
    writer.AddObject(pathID, static_cast<int16_t>(clip.GetClassID()), std::move(bytes));
}
} // namespace AudioClipWriter
