#pragma once

// The one WAV writer: whole files in memory (tests, the data builder) and a file written as it
// goes whose sizes are completed on Finish (the WAV sink).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace audiokit
{
// Bytes per sample of a kit sample format 1..5; 0 for any other.
int BytesPerSample(int format);

// A WAV file of interleaved samples already in `format` (1 8-bit signed, 2 16-bit, 3 24-bit,
// 4 32-bit integer, 5 float; little-endian as the kit keeps them). 8-bit data is stored unsigned
// as WAV wants it. Empty on a bad format or channel count (1..8).
std::vector<uint8_t> EncodeWav(const void* samples, size_t frames, int channels, int rate, int format);
// Converts floats (clamped to -1..1) into `format`, then encodes.
std::vector<uint8_t> EncodeWavFromFloat(const float* samples, size_t frames, int channels, int rate, int format);

// One float (clamped to -1..1) as a sample of `format` in the kit's little-endian layout
// (8-bit signed); writes BytesPerSample(format) bytes.
void FloatToSample(float value, int format, uint8_t* out);

// Floats to 16-bit PCM as the WAV sink writes them.
int16_t FloatToPcm16(float value);

// Every write, seek, flush and close is checked: the first failure stops the file (nothing more
// is written) and is kept as one message naming the path, handed once to the failure callback.
class WavFileWriter
{
public:
    using FailureCallback = void (*)(const char* message);

    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Called from the thread that hits the failure (the mixer's, or the caller of Finish/Close).
    void SetFailureCallback(FailureCallback callback) { m_OnFailure = callback; }
    bool Open(const std::string& path, int channels, int rate);
    bool IsOpen() const { return m_File != nullptr; }
    void WriteFloat(const float* samples, size_t frames);
    // Writes the sizes so far; the file stays open for more frames. An output that cannot seek
    // (a FIFO) keeps the header it started with.
    void Finish();
    void Close();

    bool HasFailed() const { return !m_Error.empty(); }
    // "cannot write audio file 'PATH': reason", empty while nothing failed.
    const std::string& GetError() const { return m_Error; }

private:
    void Fail();

    std::FILE* m_File = nullptr;
    std::string m_Path;
    bool m_Seekable = false;
    int m_Channels = 0;
    uint64_t m_DataBytes = 0;
    std::vector<int16_t> m_Buffer;
    std::string m_Error;
    FailureCallback m_OnFailure = nullptr;
};
} // namespace audiokit
