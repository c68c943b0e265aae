/*
 * Turns sample vectors into complete encoded files held in memory. EncodeAiff takes integers and
 * writes each header field itself, EncodeMp3 converts through ToPcm16 and hands LAME the whole
 * signal at once, and EncodeOgg feeds libvorbis in blocks and gathers the finished pages. Each
 * encoder call sets up and frees its own state, so calls do not affect one another.
 */
#pragma once

// Fixture encoders of the audio kit tests: AIFF by hand, MPEG through LAME and Ogg Vorbis through
// libvorbisenc, all from generated floats.

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Samples are interleaved and hold values already scaled to the given bit depth. The channel count
// must not be zero and the rate must be positive.
inline std::vector<uint8_t> EncodeAiff(const std::vector<int32_t>& samples, int channels, int rate, int bits)
{
    // AIFF stores numbers with the high byte first, so 0x1234 is written as 12 34.
    auto put16 = [](std::vector<uint8_t>& o, uint32_t v) {
        o.push_back(static_cast<uint8_t>(v >> 8));
        o.push_back(static_cast<uint8_t>(v));
    };
    auto put32 = [&](std::vector<uint8_t>& o, uint32_t v) {
        put16(o, v >> 16);
        put16(o, v & 0xFFFF);
    };
    const int bytes = bits / 8;
    const uint32_t frames = static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels));
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * static_cast<uint32_t>(bytes);
    std::vector<uint8_t> out{'F', 'O', 'R', 'M'};
    // The size covers all that follows it: the form type, the COMM chunk, the SSND header with its
    // two extra fields, and the samples. Two 16-bit mono samples give 46 + 4 = 50.
    put32(out, 4 + 8 + 18 + 8 + 8 + dataBytes);
    out.insert(out.end(), {'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'});
    put32(out, 18);
    put16(out, static_cast<uint32_t>(channels));
    put32(out, frames);
    put16(out, static_cast<uint32_t>(bits));
    // The rate is stored as an 80-bit extended float. Here log2 becomes the index of its highest
    // set bit: 15 for 44100, which gives the biased exponent 16398.
    int log2 = 0;
    while ((rate >> (log2 + 1)) != 0)
        ++log2;
    put16(out, static_cast<uint32_t>(16383 + log2));
    // This format keeps its leading one explicitly, so the highest set bit has to land on bit 63;
    // 44100 is shifted left by 48.
    const uint64_t mantissa = static_cast<uint64_t>(rate) << (63 - log2);
    for (int i = 7; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(mantissa >> (8 * i)));
    out.insert(out.end(), {'S', 'S', 'N', 'D'});
    put32(out, 8 + dataBytes);
    put32(out, 0);
    put32(out, 0);
    // Shifting as unsigned keeps the two's complement bytes: -2 at 16 bits is written as FF FE.
    for (int32_t s : samples)
        for (int b = bytes - 1; b >= 0; --b)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(s) >> (8 * b)));
    return out;
}

inline std::vector<int16_t> ToPcm16(const std::vector<float>& samples)
{
    std::vector<int16_t> out(samples.size());
    // Clamping before the scaling keeps the cast in range: 2.0 gives 32767, and -1.0 gives -32767.
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<int16_t>(std::lrint(std::fmax(-1.0f, std::fmin(1.0f, samples[i])) * 32767.0f));
    return out;
}

// Mono MPEG layer 3, without tags.
inline std::vector<uint8_t> EncodeMp3(const std::vector<float>& mono, int rate)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, 0);
    // The settings above take effect here, so they must all precede this call.
    lame_init_params(lame);
    std::vector<int16_t> pcm = ToPcm16(mono);
    // One buffer takes both the encoded data and the flush written right behind it. LAME's
    // documented worst case for an encode call is 1.25 times the samples plus 7200 bytes.
    std::vector<uint8_t> out(pcm.size() * 5 / 4 + 7200 + 16384);
    const int written = lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), out.data(), static_cast<int>(out.size()));
    const int flushed = lame_encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
    lame_close(lame);
    out.resize(static_cast<size_t>(written + flushed));
    return out;
}

inline std::vector<uint8_t> EncodeOgg(const std::vector<float>& mono, int rate)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, rate, 0.5f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::vector<uint8_t> out;
    ogg_page page;
    auto append = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header, commentPacket, code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &code);
    // Flushing emits even partly filled pages, so the audio starts on a fresh page after the three
    // headers, as Ogg Vorbis requires.
    while (ogg_stream_flush(&stream, &page))
        append(page);
    size_t at = 0;
    bool done = false;
    while (!done)
    {
        // 2500 samples go in as 1024, 1024 and 452; the next pass finds none left, and writing
        // zero samples tells libvorbis that the stream ends.
        const size_t count = std::min<size_t>(1024, mono.size() - at);
        if (count == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            std::memcpy(buffer[0], mono.data() + at, count * sizeof(float));
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            at += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                // Only pages that are full enough come out here; the rest wait in the stream.
                while (ogg_stream_pageout(&stream, &page))
                {
                    append(page);
                    if (ogg_page_eos(&page))
                        done = true;
                }
            }
        }
        if (count == 0)
            done = true;
    }
    while (ogg_stream_flush(&stream, &page))
        append(page);
    // Cleared in reverse order of set-up, since the block refers to the DSP state and that to the
    // info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
