/*
 * Builds WAV data behind a fixed 44-byte header, either whole in memory or streamed to a file. The
 * in-memory path turns floats into samples one by one, then puts the header in front.
 * WavFileWriter produces 16-bit samples: Open writes a provisional header, WriteFloat appends and
 * counts bytes, and Finish goes back to patch the two size fields, which Close also does before
 * closing. The first failure fills m_Error, and from then on WriteFloat and Finish return early
 * until Open clears it.
 */
#include "Platform/AudioKit/WavWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace audiokit
{
namespace
{
// Low byte first whatever the host's byte order; bits above 16 are dropped, so 0x1234 gives 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Sizes of a stream whose length cannot be written back (a pipe): readers take them as "until
// the end".
constexpr uint32_t kStreamedSize = 0xFFFFFFFFu;

// The RIFF size leaves out its own first 8 bytes, hence 36 header bytes plus the data. Finish
// patches offsets 4 and 40, so this layout must not shift.
std::vector<uint8_t> Header(int channels, int rate, int format, uint32_t dataBytes)
{
    const int bytes = BytesPerSample(format);
    std::vector<uint8_t> out;
    out.reserve(44);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, dataBytes == kStreamedSize ? kStreamedSize : 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, format == 5 ? 3 : 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    // Byte rate, then block size: 16-bit stereo at 44100 gives 176400 and 4.
    Put32(out, static_cast<uint32_t>(rate * channels * bytes));
    Put16(out, static_cast<uint32_t>(channels * bytes));
    Put16(out, static_cast<uint32_t>(bytes * 8));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    return out;
}
} // namespace

int BytesPerSample(int format)
{
    switch (format)
    {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 4;
    default: return 0;
    }
}

int16_t FloatToPcm16(float value)
{
    // Clamping first keeps the result inside int16_t. The scale is symmetric, so -1 gives -32767,
    // where FloatToSample gives -32768 in format 2.
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lrint(clamped * 32767.0f));
}

std::vector<uint8_t> EncodeWav(const void* samples, size_t frames, int channels, int rate, int format)
{
    const int bytes = BytesPerSample(format);
    if (bytes == 0 || channels < 1 || channels > 8 || rate <= 0)
        return {};
    const size_t dataBytes = frames * static_cast<size_t>(channels * bytes);
    std::vector<uint8_t> out = Header(channels, rate, format, static_cast<uint32_t>(dataBytes));
    const uint8_t* data = static_cast<const uint8_t*>(samples);
    const size_t start = out.size();
    out.insert(out.end(), data, data + dataBytes);
    // Flipping the top bit adds 128: signed -128..127 becomes 0..255, and silence becomes 0x80.
    if (format == 1)
        for (size_t i = start; i < out.size(); ++i)
            out[i] ^= 0x80;
    return out;
}

void FloatToSample(float value, int format, uint8_t* out)
{
    const int bytes = BytesPerSample(format);
    if (format == 5)
    {
        std::memcpy(out, &value, 4);
        return;
    }
    if (bytes == 0)
        return;
    const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
    // Full scale is 2^(bits-1). In 16 bits 1.0 scales to 32768, which does not fit and is clamped
    // to 32767, while -1.0 reaches -32768.
    const double scale = std::ldexp(1.0, bytes * 8 - 1);
    const int64_t maxValue = static_cast<int64_t>(scale) - 1;
    const int64_t q = std::clamp<int64_t>(static_cast<int64_t>(std::llround(v * scale)), -maxValue - 1, maxValue);
    for (int b = 0; b < bytes; ++b)
        out[b] = static_cast<uint8_t>(static_cast<uint64_t>(q) >> (8 * b));
}

std::vector<uint8_t> EncodeWavFromFloat(const float* samples, size_t frames, int channels, int rate, int format)
{
    const int bytes = BytesPerSample(format);
    if (bytes == 0)
        return {};
    const size_t count = frames * static_cast<size_t>(channels);
    std::vector<uint8_t> pcm(count * static_cast<size_t>(bytes));
    for (size_t i = 0; i < count; ++i)
        FloatToSample(samples[i], format, pcm.data() + i * static_cast<size_t>(bytes));
    return EncodeWav(pcm.data(), frames, channels, rate, format);
}

WavFileWriter::~WavFileWriter()
{
    Close();
}

void WavFileWriter::Fail()
{
    if (!m_Error.empty())
        return;
    // Taken before the string work below, which may change errno. The stream calls zero it
    // beforehand, so 0 here means no reason was given.
    const int error = errno;
    m_Error = "cannot write audio file '" + m_Path + "': " + (error != 0 ? std::strerror(error) : "write failed");
    if (m_OnFailure)
        m_OnFailure(m_Error.c_str());
}

bool WavFileWriter::Open(const std::string& path, int channels, int rate)
{
    // Must come before the path and error are replaced, so the previous file is finished and
    // reported under its own name.
    Close();
    m_Path = path;
    m_Error.clear();
    m_File = std::fopen(path.c_str(), "wb");
    if (!m_File)
    {
        Fail();
        return false;
    }
    struct stat info;
    // Sizes can be patched later only in a regular file; anything else gets the streamed header.
    m_Seekable = fstat(fileno(m_File), &info) == 0 && S_ISREG(info.st_mode);
    m_Channels = channels;
    m_DataBytes = 0;
    const std::vector<uint8_t> header = Header(channels, rate, 2, m_Seekable ? 0 : kStreamedSize);
    errno = 0;
    if (std::fwrite(header.data(), 1, header.size(), m_File) != header.size())
        Fail();
    return true;
}

void WavFileWriter::WriteFloat(const float* samples, size_t frames)
{
    if (!m_File || HasFailed())
        return;
    const size_t count = frames * static_cast<size_t>(m_Channels);
    if (m_Buffer.size() < count)
        m_Buffer.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_Buffer[i] = FloatToPcm16(samples[i]);
    errno = 0;
    if (std::fwrite(m_Buffer.data(), sizeof(int16_t), count, m_File) != count)
    {
        Fail();
        return;
    }
    m_DataBytes += count * sizeof(int16_t);
}

void WavFileWriter::Finish()
{
    if (!m_File || HasFailed())
        return;
    errno = 0;
    if (m_Seekable)
    {
        // The cap lets 36 + data fit in 32 bits: at most 4294967259 data bytes, for a RIFF size of
        // 0xFFFFFFFF.
        const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(m_DataBytes, 0xFFFFFFFFu - 36));
        std::vector<uint8_t> riff;
        Put32(riff, 36 + data);
        std::vector<uint8_t> size;
        Put32(size, data);
        // The last seek returns to the end, so later frames append instead of overwriting samples.
        if (std::fseek(m_File, 4, SEEK_SET) != 0 || std::fwrite(riff.data(), 1, 4, m_File) != 4 ||
            std::fseek(m_File, 40, SEEK_SET) != 0 || std::fwrite(size.data(), 1, 4, m_File) != 4 ||
            std::fseek(m_File, 0, SEEK_END) != 0)
        {
            Fail();
            return;
        }
    }
    if (std::fflush(m_File) != 0)
        Fail();
}

void WavFileWriter::Close()
{
    if (!m_File)
        return;
    Finish();
    errno = 0;
    const bool closed = std::fclose(m_File) == 0;
    // Cleared even when fclose fails, since the stream is gone either way; a second Close then
    // does nothing.
    m_File = nullptr;
    if (!closed)
        Fail();
}
} // namespace audiokit
