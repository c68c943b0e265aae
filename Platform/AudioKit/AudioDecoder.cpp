/*
 * Turns WAV, AIFF, raw, MPEG and Ogg Vorbis bytes into interleaved samples, and samples into
 * floats. A byte source over memory, a file range or user callbacks feeds one decoder, which
 * OpenDecoder picks from the caller's suggestion or from the first bytes. DecodeAll drains a
 * decoder into a buffer. kResultNotReady travels from a callback source up through every layer, so
 * data still arriving is told apart from the end. Sources and decoders keep a read position
 * without locking, so one pair serves one thread at a time.
 */
#include "Platform/AudioKit/AudioDecoder.h"

#include "Platform/AudioKit/WavWriter.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace audiokit
{
namespace
{
// A range of known size: reads stop at its end and seeks stay inside it.
class RangeSource : public ByteSource
{
public:
    explicit RangeSource(uint64_t size) : m_Size(size) {}
    Result Read(void* buffer, size_t bytes, size_t* got) override
    {
        // The subtraction cannot wrap, since Seek and Read both keep m_Position within m_Size. The
        // minimum is taken in 64 bits before narrowing.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(bytes, m_Size - m_Position));
        const size_t count = want ? ReadAt(m_Position, buffer, want) : 0;
        m_Position += count;
        *got = count;
        // A short count reads as end of file, also when ReadAt failed: 10 bytes asked with 4 left
        // give 4 bytes and kResultEndOfFile.
        return count < bytes ? kResultEndOfFile : kResultOk;
    }
    Result Seek(uint64_t position) override
    {
        // The position just past the last byte is allowed; the next read there returns end of
        // file.
        if (position > m_Size)
            return kResultSeekFailed;
        m_Position = position;
        return kResultOk;
    }
    uint64_t Size() const override { return m_Size; }

protected:
    // Called with at least one byte to read and inside the range; returns how many bytes it
    // delivered.
    virtual size_t ReadAt(uint64_t position, void* buffer, size_t bytes) = 0;
    uint64_t m_Size;
};

// Borrows the bytes, so the caller's buffer has to outlive the source and any decoder built on it.
class MemorySource final : public RangeSource
{
public:
    MemorySource(const uint8_t* data, size_t size) : RangeSource(size), m_Data(data) {}

private:
    size_t ReadAt(uint64_t position, void* buffer, size_t bytes) override
    {
        std::memcpy(buffer, m_Data + position, bytes);
        return bytes;
    }
    const uint8_t* m_Data;
};

// Owns the FILE and closes it. Each read seeks first, so it does not depend on where the file
// position was left.
class FileSource final : public RangeSource
{
public:
    FileSource(std::FILE* file, uint64_t offset, uint64_t size) : RangeSource(size), m_File(file), m_Offset(offset) {}
    ~FileSource() override { std::fclose(m_File); }

private:
    size_t ReadAt(uint64_t position, void* buffer, size_t bytes) override
    {
        if (std::fseek(m_File, static_cast<long>(m_Offset + position), SEEK_SET) != 0)
            return 0;
        return std::fread(buffer, 1, bytes, m_File);
    }
    std::FILE* m_File;
    uint64_t m_Offset;
};

// Reads through user callbacks. Seek only records the new position; the seek callback runs at the
// next Read, so its failure shows up there.
class CallbackSource final : public ByteSource
{
public:
    CallbackSource(const FileCallbacks& callbacks, void* handle, void* userdata, uint64_t offset, uint64_t size)
        : m_Callbacks(callbacks), m_Handle(handle), m_UserData(userdata), m_Offset(offset), m_Size(size),
          m_NeedSeek(offset != 0)
    {
        // A file just opened is at its start: a range from there reads without a seek, so a
        // source that cannot seek (a download still arriving) can still be read in order.
    }
    ~CallbackSource() override
    {
        if (m_Callbacks.close)
            m_Callbacks.close(m_Handle, m_UserData);
    }
    Result Read(void* buffer, size_t bytes, size_t* got) override
    {
        *got = 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(bytes, m_Size - m_Position));
        if (want == 0)
            return bytes ? kResultEndOfFile : kResultOk;
        if (m_NeedSeek)
        {
            // m_NeedSeek stays set after a failed seek, so the next Read tries again instead of
            // reading from the wrong place.
            if (!m_Callbacks.seek || m_Callbacks.seek(m_Handle, static_cast<unsigned>(m_Offset + m_Position), m_UserData) != kResultOk)
                return kResultEndOfFile;
            m_NeedSeek = false;
        }
        unsigned count = 0;
        const Result result = m_Callbacks.read(m_Handle, buffer, static_cast<unsigned>(want), &count, m_UserData);
        // A callback reporting more than was asked must not push the position past the range.
        count = std::min<unsigned>(count, static_cast<unsigned>(want));
        m_Position += count;
        *got = count;
        // The count is already stored: bytes may come together with kResultNotReady, and callers
        // have to use them.
        if (result == kResultNotReady)
            return kResultNotReady;
        // Other read errors end the data like an end of file, after the bytes that did arrive.
        if (result != kResultOk && result != kResultEndOfFile)
            return kResultEndOfFile;
        // A short read answering 0 is data; only the callbacks' end of file ends the source.
        if (result == kResultEndOfFile)
            m_Size = m_Position;
        // The caller sees end of file for any short count, but after a plain short read m_Size is
        // unchanged, so another Read asks the callback again.
        return count < bytes ? kResultEndOfFile : kResultOk;
    }
    Result Seek(uint64_t position) override
    {
        if (position > m_Size)
            return kResultSeekFailed;
        // Seeking to the current position asks for nothing, which keeps sources without a seek
        // callback readable in order.
        if (position != m_Position)
            m_NeedSeek = true;
        m_Position = position;
        return kResultOk;
    }
    uint64_t Size() const override { return m_Size; }
    // Makes MpegDecoder feed the library by hand instead of letting it pull bytes.
    bool MayStall() const override { return true; }

private:
    FileCallbacks m_Callbacks;
    void* m_Handle;
    void* m_UserData;
    uint64_t m_Offset;
    uint64_t m_Size;
    bool m_NeedSeek;
};

// Reads exactly `bytes`; the result says why it could not.
Result ReadExact(ByteSource& source, void* buffer, size_t bytes)
{
    size_t got = 0;
    const Result result = source.Read(buffer, bytes, &got);
    if (got == bytes)
        return kResultOk;
    return result == kResultNotReady ? kResultNotReady : kResultFormat;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24 would
// not fit an int. Bytes 2C 01 00 00 give 300.
uint32_t Le32(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | static_cast<uint32_t>((p[1] << 16) | (p[2] << 8) | p[3]); }

// WAV, AIFF and raw data: a byte range of interleaved integer or float samples.
class PcmDecoder final : public Decoder
{
public:
    PcmDecoder(std::unique_ptr<ByteSource> source, const PcmFormat& format, uint64_t dataStart, uint64_t dataBytes,
               bool bigEndian, bool unsigned8)
        : m_Source(std::move(source)), m_DataStart(dataStart), m_DataBytes(dataBytes), m_BigEndian(bigEndian),
          m_Unsigned8(unsigned8)
    {
        m_Format = format;
        // m_Format has to be assigned first, as FrameBytes reads it. A trailing partial frame is
        // dropped: 10 bytes of 16-bit stereo make 2 frames, and m_DataBytes becomes 8.
        m_Format.frames = dataBytes / static_cast<uint64_t>(FrameBytes());
        m_DataBytes = m_Format.frames * static_cast<uint64_t>(FrameBytes());
    }

    Result Read(void* buffer, unsigned frames, unsigned* got) override
    {
        *got = 0;
        const int frameBytes = FrameBytes();
        uint8_t* out = static_cast<uint8_t*>(buffer);
        const uint64_t left = m_DataBytes - m_Consumed;
        // Bytes carried over from the last call were already counted in m_Consumed, so they are
        // added back to what can be had.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(frames) * frameBytes, left + m_Carry));
        size_t have = m_Carry;
        // A stalling source can stop inside a frame. If 10 bytes of 16-bit stereo arrive, 2 frames
        // go out and 2 bytes are carried to the front of the next read.
        std::memcpy(out, m_CarryBytes, m_Carry);
        Result result = kResultOk;
        if (want > have)
        {
            // Seeks only when the source stands elsewhere, for instance after OpenAiff has skipped
            // past the samples, so plain sequential reading needs no seek.
            if (m_Source->Tell() != m_DataStart + m_Consumed)
                m_Source->Seek(m_DataStart + m_Consumed);
            size_t count = 0;
            result = m_Source->Read(out + have, want - have, &count);
            m_Consumed += count;
            have += count;
        }
        const size_t whole = have / static_cast<size_t>(frameBytes) * static_cast<size_t>(frameBytes);
        m_Carry = have - whole;
        // The tail is saved before Normalise runs, so each byte is converted once, when its frame
        // is complete.
        std::memcpy(m_CarryBytes, out + whole, m_Carry);
        Normalise(out, whole);
        *got = static_cast<unsigned>(whole / static_cast<size_t>(frameBytes));
        if (result == kResultNotReady)
            return kResultNotReady;
        // Taking exactly the last frames returns kResultOk; the following call returns no frames
        // and the end.
        if (m_Consumed >= m_DataBytes || result == kResultEndOfFile)
            return *got < frames ? kResultEndOfFile : kResultOk;
        return kResultOk;
    }

    Result SeekFrame(uint64_t frame) override
    {
        const uint64_t bytes = frame * static_cast<uint64_t>(FrameBytes());
        // Seeking to the frame count itself is allowed and leaves nothing to read.
        if (bytes > m_DataBytes)
            return kResultSeekFailed;
        m_Consumed = bytes;
        // The carried bytes belong to the old position and would shift the samples after the seek.
        m_Carry = 0;
        return m_Source->Seek(m_DataStart + bytes) == kResultOk ? kResultOk : kResultSeekFailed;
    }

private:
    // Brings samples to signed, little-endian form in place; bytes holds whole frames.
    void Normalise(uint8_t* data, size_t bytes) const
    {
        const int sampleBytes = BytesPerSample(m_Format.format);
        // Flipping the top bit moves unsigned to signed: 0 becomes -128, 128 becomes 0 and 255
        // becomes 127.
        if (m_Unsigned8 && sampleBytes == 1)
            for (size_t i = 0; i < bytes; ++i)
                data[i] ^= 0x80;
        if (m_BigEndian && sampleBytes > 1)
            for (size_t i = 0; i + static_cast<size_t>(sampleBytes) <= bytes; i += static_cast<size_t>(sampleBytes))
                std::reverse(data + i, data + i + sampleBytes);
    }

    std::unique_ptr<ByteSource> m_Source;
    uint64_t m_DataStart;
    uint64_t m_DataBytes;
    uint64_t m_Consumed = 0;
    bool m_BigEndian;
    bool m_Unsigned8;
    // Holds less than one frame; 8 channels of 32-bit samples make a frame of 32 bytes.
    uint8_t m_CarryBytes[64] = {};
    size_t m_Carry = 0;
};

// At least one channel keeps the frame size above zero, which PcmDecoder divides by; the upper
// limit keeps a partial frame within its carry buffer.
bool ValidLayout(int channels, int frequency)
{
    return channels >= 1 && channels <= 8 && frequency > 0 && frequency <= 1000000;
}

// Walks the chunks up to "data" and builds a PcmDecoder over that range. The source is moved out
// only on success, and nothing after the data chunk is looked at, so a file still arriving can
// open early.
Result OpenWav(std::unique_ptr<ByteSource>& source, std::unique_ptr<Decoder>* out)
{
    ByteSource& src = *source;
    uint8_t header[12];
    if (Result r = ReadExact(src, header, 12); r != kResultOk)
        return r;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return kResultFormat;
    PcmFormat format;
    format.type = kSoundTypeWav;
    bool haveFormat = false;
    for (;;)
    {
        uint8_t chunk[8];
        if (Result r = ReadExact(src, chunk, 8); r != kResultOk)
            return r;
        const uint32_t size = Le32(chunk + 4);
        const uint64_t start = src.Tell();
        // The sum is made in 64 bits, so a size near 4 GiB cannot wrap past the check.
        if (start + size > src.Size())
            return kResultFormat;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // The fields read below end at byte 16; the upper limit is the size of the buffer.
            if (size < 16 || size > 1024)
                return kResultFormat;
            uint8_t fmt[1024];
            if (Result r = ReadExact(src, fmt, size); r != kResultOk)
                return r;
            uint16_t tag = Le16(fmt);
            const int channels = Le16(fmt + 2);
            // Clamped so the cast cannot turn negative; ValidLayout then refuses such a rate.
            const int rate = static_cast<int>(std::min<uint32_t>(Le32(fmt + 4), 0x7FFFFFFF));
            const int bits = Le16(fmt + 14);
            // In this extensible form the real sample type is the first two bytes of the
            // sub-format field at offset 24.
            if (tag == 0xFFFE)
            {
                if (size < 40)
                    return kResultFormat;
                tag = Le16(fmt + 24);
            }
            // Integer formats are numbered by their bytes per sample, so 16 bits give 2. Float is
            // taken at 32 bits only.
            if (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                format.format = bits / 8;
            else if (tag == 3 && bits == 32)
                format.format = kFormatPcmFloat;
            else
                return kResultFormat;
            if (!ValidLayout(channels, rate))
                return kResultFormat;
            format.channels = channels;
            format.frequency = rate;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return kResultFormat;
            *out = std::make_unique<PcmDecoder>(std::move(source), format, start, size, false, format.format == 1);
            return kResultOk;
        }
        // Chunks are padded to an even length: 5 bytes starting at 20 put the next chunk at 26.
        // The clamp below allows for a last chunk without its pad byte.
        const uint64_t next = start + size + (size & 1);
        if (src.Seek(std::min<uint64_t>(next, src.Size())) != kResultOk)
            return kResultFormat;
    }
}

// Reads a big-endian 80-bit extended float: a sign bit, a 15-bit exponent biased by 16383 and a
// 64-bit mantissa with its integer bit stored, hence the further 63. For 40 0E AC 44 and zeros the
// exponent is 15 and the mantissa 44100 * 2^48, which gives 44100.
double Extended80(const uint8_t* p)
{
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | p[2 + i];
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) ? -value : value;
}

Result OpenAiff(std::unique_ptr<ByteSource>& source, std::unique_ptr<Decoder>* out)
{
    ByteSource& src = *source;
    uint8_t header[12];
    if (Result r = ReadExact(src, header, 12); r != kResultOk)
        return r;
    if (std::memcmp(header, "FORM", 4) != 0 || std::memcmp(header + 8, "AIFF", 4) != 0)
        return kResultFormat;
    PcmFormat format;
    format.type = kSoundTypeAiff;
    bool haveFormat = false;
    uint64_t commFrames = 0;
    uint64_t dataStart = 0, dataBytes = 0;
    bool haveData = false;
    // COMM and SSND may come in either order, so the sample range is only remembered here and
    // checked against the frame count afterwards.
    while (!(haveFormat && haveData))
    {
        uint8_t chunk[8];
        if (Result r = ReadExact(src, chunk, 8); r != kResultOk)
            return r;
        const uint32_t size = Be32(chunk + 4);
        const uint64_t start = src.Tell();
        if (start + size > src.Size())
            return kResultFormat;
        if (std::memcmp(chunk, "COMM", 4) == 0)
        {
            uint8_t comm[18];
            if (size < 18)
                return kResultFormat;
            // Only the first 18 bytes matter; the seek at the end of the loop skips whatever
            // follows them.
            if (Result r = ReadExact(src, comm, 18); r != kResultOk)
                return r;
            const int channels = Be16(comm);
            commFrames = Be32(comm + 2);
            const int bits = Be16(comm + 6);
            const double rate = Extended80(comm + 8);
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return kResultFormat;
            // The range test comes before the cast, so a huge or infinite rate never reaches the
            // conversion to int.
            if (!(rate >= 1.0 && rate <= 1000000.0) || !ValidLayout(channels, static_cast<int>(rate)))
                return kResultFormat;
            format.format = bits / 8;
            format.channels = channels;
            format.frequency = static_cast<int>(rate);
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "SSND", 4) == 0)
        {
            uint8_t ssnd[8];
            if (size < 8)
                return kResultFormat;
            if (Result r = ReadExact(src, ssnd, 8); r != kResultOk)
                return r;
            const uint32_t offset = Be32(ssnd);
            // Added in 64 bits so a large offset cannot wrap; once it passes, the subtraction for
            // dataBytes cannot go below zero.
            if (static_cast<uint64_t>(offset) + 8 > size)
                return kResultFormat;
            dataStart = start + 8 + offset;
            dataBytes = size - 8 - offset;
            haveData = true;
        }
        const uint64_t next = start + size + (size & 1);
        if (src.Seek(std::min<uint64_t>(next, src.Size())) != kResultOk)
            return kResultFormat;
    }
    const uint64_t frameBytes = static_cast<uint64_t>(format.channels * BytesPerSample(format.format));
    // COMM decides the length: surplus bytes in SSND are ignored, too few are an error. A 32-bit
    // count times a small frame size fits in 64 bits.
    if (commFrames * frameBytes > dataBytes)
        return kResultFormat;
    *out = std::make_unique<PcmDecoder>(std::move(source), format, dataStart, commFrames * frameBytes, true, false);
    return kResultOk;
}

// MPEG audio through libmpg123, reading the source through its reader callbacks.
class MpegDecoder final : public Decoder
{
public:
    explicit MpegDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~MpegDecoder() override
    {
        // The handle is null when Open was not called or could not create one.
        if (m_Handle)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }

    Result Open()
    {
        // The library is set up once per process, whichever decoder opens first.
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int error = 0;
        m_Handle = mpg123_new(nullptr, &error);
        if (!m_Handle)
            return kResultFormat;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Limits the search for a frame header, so data that is not MPEG fails soon instead of
        // being scanned to its end.
        mpg123_param(m_Handle, MPG123_RESYNC_LIMIT, 2048, 0);
        // Clears the accepted output formats, then allows signed 16-bit at every supported rate.
        // The stream keeps its own rate, and the output matches the kFormatPcm16 set below.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        long rate = 0;
        int channels = 0, encoding = 0;
        // Bytes that may arrive later (a download) are fed as they come; others are read.
        m_Feed = m_Source->MayStall();
        if (m_Feed)
        {
            if (mpg123_open_feed(m_Handle) != MPG123_OK)
                return kResultFormat;
            // Feeds up to 4096 bytes at a time until the first header is understood. Past
            // kMaxProbeBytes without one, the data is refused.
            for (;;)
            {
                const int result = mpg123_getformat(m_Handle, &rate, &channels, &encoding);
                if (result == MPG123_OK)
                    break;
                if (result != MPG123_NEED_MORE || m_Fed > kMaxProbeBytes)
                    return kResultFormat;
                if (const Result fed = Feed(); fed != kResultOk)
                    return fed == kResultNotReady ? kResultNotReady : kResultFormat;
            }
        }
        else
        {
            // No cleanup callback is given because m_Source stays owned by this object. The
            // library keeps this pointer, so the decoder must stay at its address.
            if (mpg123_replace_reader_handle(m_Handle, &MpegDecoder::ReadCallback, &MpegDecoder::SeekCallback, nullptr) != MPG123_OK)
                return kResultFormat;
            if (mpg123_open_handle(m_Handle, this) != MPG123_OK)
                return kResultFormat;
            if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK)
                return kResultFormat;
        }
        if (!ValidLayout(channels, static_cast<int>(rate)) || channels > 2)
            return kResultFormat;
        m_Format.type = kSoundTypeMpeg;
        m_Format.format = kFormatPcm16;
        m_Format.channels = channels;
        m_Format.frequency = static_cast<int>(rate);
        m_Format.frames = kUnknownFrames;
        // The scan walks the whole stream to count its frames, so it is followed by a seek back to
        // the start. In feed mode the bytes may not be there yet, and the length stays
        // kUnknownFrames.
        if (!m_Feed && mpg123_scan(m_Handle) == MPG123_OK)
        {
            const off_t length = mpg123_length(m_Handle);
            if (length > 0)
                m_Format.frames = static_cast<uint64_t>(length);
            mpg123_seek(m_Handle, 0, SEEK_SET);
        }
        return kResultOk;
    }

    Result Read(void* buffer, unsigned frames, unsigned* got) override
    {
        *got = 0;
        const size_t frameBytes = static_cast<size_t>(FrameBytes());
        uint8_t* out = static_cast<uint8_t*>(buffer);
        size_t have = 0;
        const size_t want = frames * frameBytes;
        while (have < want && !m_Ended)
        {
            size_t done = 0;
            const int result = mpg123_read(m_Handle, out + have, want - have, &done);
            have += done;
            // A format notice is no error. kResultOk's counterpart with nothing decoded is not
            // treated as progress, since looping on it might never finish.
            if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && done > 0))
                continue;
            if (result == MPG123_NEED_MORE && m_Feed)
            {
                const Result fed = Feed();
                if (fed == kResultOk)
                    continue;
                // m_Ended stays false, so a later Read carries on from here once more bytes have
                // come.
                if (fed == kResultNotReady)
                {
                    *got = static_cast<unsigned>(have / frameBytes);
                    return kResultNotReady;
                }
            }
            // The end of the stream and decoding errors both stop here, and further reads return
            // nothing until SeekFrame clears the flag.
            m_Ended = true;
        }
        *got = static_cast<unsigned>(have / frameBytes);
        return *got < frames ? kResultEndOfFile : kResultOk;
    }

    Result SeekFrame(uint64_t frame) override
    {
        m_Ended = false;
        if (!m_Feed)
            return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0 ? kResultOk : kResultSeekFailed;
        off_t input = 0;
        // In feed mode the library cannot move the source; it answers with the input offset to
        // resume from, and the source is moved there.
        if (mpg123_feedseek(m_Handle, static_cast<off_t>(frame), SEEK_SET, &input) < 0 || input < 0)
            return kResultSeekFailed;
        return m_Source->Seek(static_cast<uint64_t>(input)) == kResultOk ? kResultOk : kResultSeekFailed;
    }

private:
    // Passes on only the count, so a failure looks like a short read. Sources that may stall take
    // the feed path and do not come here.
    static mpg123_ssize_t ReadCallback(void* handle, void* buffer, size_t bytes)
    {
        MpegDecoder* self = static_cast<MpegDecoder*>(handle);
        size_t got = 0;
        self->m_Source->Read(buffer, bytes, &got);
        return static_cast<mpg123_ssize_t>(got);
    }
    // Returns the new position, as lseek does, or -1 when the target lies outside the source.
    static off_t SeekCallback(void* handle, off_t offset, int whence)
    {
        MpegDecoder* self = static_cast<MpegDecoder*>(handle);
        ByteSource& src = *self->m_Source;
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(src.Tell()) : static_cast<int64_t>(src.Size());
        const int64_t target = base + static_cast<int64_t>(offset);
        if (target < 0 || src.Seek(static_cast<uint64_t>(target)) != kResultOk)
            return -1;
        return static_cast<off_t>(target);
    }

    // Gives the decoder the next bytes of the source: kResultOk when some came.
    Result Feed()
    {
        uint8_t chunk[4096];
        size_t got = 0;
        const Result result = m_Source->Read(chunk, sizeof(chunk), &got);
        // Bytes are used whatever result came with them, so data arriving together with a stall or
        // the end is not lost.
        if (got > 0)
        {
            m_Fed += got;
            return mpg123_feed(m_Handle, chunk, got) == MPG123_OK ? kResultOk : kResultFormat;
        }
        return result == kResultNotReady ? kResultNotReady : kResultEndOfFile;
    }

    // 1 MiB, checked before each feed, so the total may pass it by up to one chunk.
    static constexpr size_t kMaxProbeBytes = 1 << 20;
    std::unique_ptr<ByteSource> m_Source;
    mpg123_handle* m_Handle = nullptr;
    bool m_Ended = false;
    bool m_Feed = false;
    size_t m_Fed = 0;
};

// Ogg Vorbis through libvorbisfile's callbacks.
class OggDecoder final : public Decoder
{
public:
    explicit OggDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~OggDecoder() override
    {
        if (m_Open)
            ov_clear(&m_File);
    }

    Result Open()
    {
        // The close callback is null because m_Source owns the bytes; ov_clear frees only the
        // library's own state.
        ov_callbacks callbacks = {&OggDecoder::ReadCallback, &OggDecoder::SeekCallback, nullptr, &OggDecoder::TellCallback};
        if (ov_open_callbacks(this, &m_File, nullptr, 0, callbacks) != 0)
            return kResultFormat;
        // Set only after a successful open, so the destructor does not clear a file that never
        // opened.
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        if (!info || !ValidLayout(info->channels, static_cast<int>(info->rate)))
            return kResultFormat;
        m_Format.type = kSoundTypeOggVorbis;
        m_Format.format = kFormatPcm16;
        m_Format.channels = info->channels;
        m_Format.frequency = static_cast<int>(info->rate);
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        // A total that is zero or an error code counts as unknown.
        m_Format.frames = total > 0 ? static_cast<uint64_t>(total) : kUnknownFrames;
        return kResultOk;
    }

    Result Read(void* buffer, unsigned frames, unsigned* got) override
    {
        *got = 0;
        const size_t frameBytes = static_cast<size_t>(FrameBytes());
        char* out = static_cast<char*>(buffer);
        size_t have = 0;
        const size_t want = frames * frameBytes;
        // Gaps in the stream are skipped, but the 64th within one call ends the decoding, so a
        // badly broken file cannot hold the loop.
        int errors = 0;
        while (have < want && !m_Ended)
        {
            int section = 0;
            // The arguments 0, 2, 1 ask for little-endian, 2-byte, signed samples, matching
            // kFormatPcm16. The size is capped because the parameter is an int.
            const long result = ov_read(&m_File, out + have, static_cast<int>(std::min<size_t>(want - have, 1 << 20)), 0, 2, 1, &section);
            if (result > 0)
            {
                const vorbis_info* info = ov_info(&m_File, section);
                // Checked before have moves, so samples with another channel count are left out of
                // the result.
                if (!info || info->channels != m_Format.channels)
                {
                    m_Ended = true; // a chained stream of another layout ends this one
                    break;
                }
                have += static_cast<size_t>(result);
            }
            else if (result == OV_HOLE && ++errors < 64)
                continue;
            else
                m_Ended = true;
        }
        *got = static_cast<unsigned>(have / frameBytes);
        return *got < frames ? kResultEndOfFile : kResultOk;
    }

    Result SeekFrame(uint64_t frame) override
    {
        m_Ended = false;
        return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0 ? kResultOk : kResultSeekFailed;
    }

private:
    // Follows fread: the answer is in whole items, not bytes, and an item size of 0 would divide
    // by zero.
    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* handle)
    {
        OggDecoder* self = static_cast<OggDecoder*>(handle);
        if (size == 0)
            return 0;
        size_t got = 0;
        self->m_Source->Read(buffer, size * count, &got);
        return got / size;
    }
    // Unlike the MPEG callback this returns 0 on success, as fseek does.
    static int SeekCallback(void* handle, ogg_int64_t offset, int whence)
    {
        OggDecoder* self = static_cast<OggDecoder*>(handle);
        ByteSource& src = *self->m_Source;
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(src.Tell()) : static_cast<int64_t>(src.Size());
        const int64_t target = base + offset;
        if (target < 0 || src.Seek(static_cast<uint64_t>(target)) != kResultOk)
            return -1;
        return 0;
    }
    static long TellCallback(void* handle)
    {
        return static_cast<long>(static_cast<OggDecoder*>(handle)->m_Source->Tell());
    }

    std::unique_ptr<ByteSource> m_Source;
    OggVorbis_File m_File{};
    bool m_Open = false;
    bool m_Ended = false;
};

// The MPEG and Ogg cases consume the source even when they fail, while WAV and AIFF take it only
// on success. OpenDecoder therefore makes its first try through a borrowed view.
Result OpenOfType(int type, std::unique_ptr<ByteSource>& source, std::unique_ptr<Decoder>* out)
{
    switch (type)
    {
    case kSoundTypeWav: return OpenWav(source, out);
    case kSoundTypeAiff: return OpenAiff(source, out);
    case kSoundTypeMpeg:
    case kSoundTypeAudioQueue:
    {
        auto decoder = std::make_unique<MpegDecoder>(std::move(source));
        const Result result = decoder->Open();
        if (result == kResultOk)
            *out = std::move(decoder);
        return result;
    }
    case kSoundTypeOggVorbis:
    {
        auto decoder = std::make_unique<OggDecoder>(std::move(source));
        const Result result = decoder->Open();
        if (result == kResultOk)
            *out = std::move(decoder);
        return result;
    }
    default: return kResultFormat;
    }
}

bool IsDecodableType(int type)
{
    return type == kSoundTypeWav || type == kSoundTypeAiff || type == kSoundTypeMpeg || type == kSoundTypeAudioQueue ||
           type == kSoundTypeOggVorbis;
}
} // namespace

int Decoder::FrameBytes() const
{
    return m_Format.channels * BytesPerSample(m_Format.format);
}

std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size)
{
    return std::make_unique<MemorySource>(data, size);
}

// Takes over the FILE in every case: it is closed here on failure and by the source otherwise. A
// length of 0 means up to the end, so offset 100 in a 1000-byte file gives 900 bytes.
Result MakeFileSource(std::FILE* file, uint64_t offset, uint64_t length, std::unique_ptr<ByteSource>* out)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
    {
        std::fclose(file);
        return kResultFileNotFound;
    }
    const long end = std::ftell(file);
    const uint64_t fileSize = end < 0 ? 0 : static_cast<uint64_t>(end);
    // An offset equal to the file size passes when length is 0 and gives an empty source.
    if (offset > fileSize || (length && offset + length > fileSize))
    {
        std::fclose(file);
        return kResultBadFileRange;
    }
    *out = std::make_unique<FileSource>(file, offset, length ? length : fileSize - offset);
    return kResultOk;
}

Result MakeCallbackSource(const FileCallbacks& callbacks, const char* name, uint64_t offset, uint64_t length,
                          std::unique_ptr<ByteSource>* out)
{
    // Only open and read are required; without seek the source can still be read in order from
    // offset 0.
    if (!callbacks.open || !callbacks.read)
        return kResultInvalidParam;
    unsigned size = 0;
    void* handle = nullptr;
    void* userdata = nullptr;
    const Result result = callbacks.open(name, 0, &size, &handle, &userdata);
    if (result != kResultOk)
        return result;
    // No source exists yet to close the handle, so it has to be closed here.
    if (offset > size || (length && offset + length > size))
    {
        if (callbacks.close)
            callbacks.close(handle, userdata);
        return kResultBadFileRange;
    }
    *out = std::make_unique<CallbackSource>(callbacks, handle, userdata, offset, length ? length : size - offset);
    return kResultOk;
}

// Takes the source by value: on any failure, kResultNotReady included, it is destroyed, and the
// caller needs a new one to try again.
Result OpenDecoder(std::unique_ptr<ByteSource> source, int suggestedType, bool mpegSearch, const RawLayout* raw,
                   std::unique_ptr<Decoder>* out)
{
    // A raw layout overrides the suggested type, and the whole source is taken as samples without
    // a look at its content.
    if (raw)
    {
        if (BytesPerSample(raw->format) == 0 || !ValidLayout(raw->channels, raw->frequency))
            return kResultFormat;
        // The frame count of 0 is replaced by PcmDecoder, which derives it from the byte size.
        PcmFormat format{kSoundTypeRaw, raw->format, raw->channels, raw->frequency, 0};
        const uint64_t size = source->Size();
        *out = std::make_unique<PcmDecoder>(std::move(source), format, 0, size, false, false);
        return kResultOk;
    }
    // The suggested type first; its failure leaves the content to decide.
    if (IsDecodableType(suggestedType))
    {
        // The first try reads through a borrowed view, so a failure leaves the source for the content pass.
        const uint64_t start = source->Tell();
        std::unique_ptr<ByteSource> keep = std::move(source);
        struct Borrowed final : ByteSource
        {
            explicit Borrowed(ByteSource& inner) : m_Inner(inner) {}
            Result Read(void* buffer, size_t bytes, size_t* got) override
            {
                const Result r = m_Inner.Read(buffer, bytes, got);
                // The view keeps its own position equal to the inner source's, because decoders
                // ask the view where it stands.
                m_Position = m_Inner.Tell();
                return r;
            }
            Result Seek(uint64_t position) override
            {
                const Result r = m_Inner.Seek(position);
                m_Position = m_Inner.Tell();
                return r;
            }
            uint64_t Size() const override { return m_Inner.Size(); }
            bool MayStall() const override { return m_Inner.MayStall(); }
            ByteSource& m_Inner;
        };
        std::unique_ptr<ByteSource> borrowed = std::make_unique<Borrowed>(*keep);
        std::unique_ptr<Decoder> decoder;
        const Result result = OpenOfType(suggestedType, borrowed, &decoder);
        // A stall does not show the suggestion to be wrong, so the content is not tried.
        if (result == kResultNotReady)
            return result;
        if (result == kResultOk)
        {
            // The decoder reads through the borrowed view; hand it the real source's lifetime.
            struct Owning final : Decoder
            {
                Owning(std::unique_ptr<ByteSource> owned, std::unique_ptr<Decoder> inner)
                    : m_Owned(std::move(owned)), m_Inner(std::move(inner))
                {
                    // Copied because FrameBytes works on the outer decoder's own m_Format.
                    m_Format = m_Inner->Format();
                }
                // The inner decoder holds the view onto m_Owned, so it has to go before the source
                // does.
                ~Owning() override { m_Inner.reset(); }
                Result Read(void* buffer, unsigned frames, unsigned* got) override { return m_Inner->Read(buffer, frames, got); }
                Result SeekFrame(uint64_t frame) override { return m_Inner->SeekFrame(frame); }
                std::unique_ptr<ByteSource> m_Owned;
                std::unique_ptr<Decoder> m_Inner;
            };
            *out = std::make_unique<Owning>(std::move(keep), std::move(decoder));
            return kResultOk;
        }
        // The decoder and the view refer to the source and are released before it is reused. The
        // failed try has moved its position, hence the seek back.
        decoder.reset();
        borrowed.reset();
        source = std::move(keep);
        if (source->Seek(start) != kResultOk)
            return kResultFormat;
    }
    uint8_t magic[12] = {};
    size_t got = 0;
    const uint64_t start = source->Tell();
    const Result read = source->Read(magic, sizeof(magic), &got);
    // Too few bytes to judge while more may come; a source that really ended this early still goes
    // through the checks below.
    if (got < sizeof(magic) && read == kResultNotReady)
        return kResultNotReady;
    // The decoders parse from the first byte, so the probe has to be undone.
    if (source->Seek(start) != kResultOk)
        return kResultFormat;
    // MPEG data need not begin with a fixed signature, so without an ID3 tag it is tried only when
    // the caller allowed the search or suggested it.
    int type = kSoundTypeUnknown;
    if (got >= 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0)
        type = kSoundTypeWav;
    else if (got >= 12 && std::memcmp(magic, "FORM", 4) == 0 && std::memcmp(magic + 8, "AIFF", 4) == 0)
        type = kSoundTypeAiff;
    else if (got >= 4 && std::memcmp(magic, "OggS", 4) == 0)
        type = kSoundTypeOggVorbis;
    else if (got >= 3 && std::memcmp(magic, "ID3", 3) == 0)
        type = kSoundTypeMpeg;
    else if (mpegSearch || suggestedType == kSoundTypeMpeg || suggestedType == kSoundTypeAudioQueue)
        type = kSoundTypeMpeg;
    if (type == kSoundTypeUnknown)
        return kResultFormat;
    return OpenOfType(type, source, out);
}

// Appends up to maxFrames to samples. On kResultNotReady the frames decoded so far stay there, so
// another call can add the rest; the limit counts per call. A decoding error ends the data like a
// normal end and returns kResultOk.
Result DecodeAll(Decoder& decoder, std::vector<uint8_t>& samples, uint64_t maxFrames)
{
    const size_t frameBytes = static_cast<size_t>(decoder.FrameBytes());
    const uint64_t known = decoder.Format().frames;
    // Reserving is only a saving of reallocations, so it is skipped for unknown lengths and above
    // 2 GiB.
    if (known != kUnknownFrames && known <= maxFrames && known * frameBytes <= (1ull << 31))
        samples.reserve(static_cast<size_t>(known * frameBytes));
    uint64_t frames = 0;
    constexpr unsigned kChunk = 4096;
    while (frames < maxFrames)
    {
        const size_t at = samples.size();
        // Grows by a full chunk and is cut back to what arrived: 10000 frames come as 4096, 4096
        // and 1808.
        samples.resize(at + kChunk * frameBytes);
        unsigned got = 0;
        const unsigned want = static_cast<unsigned>(std::min<uint64_t>(kChunk, maxFrames - frames));
        const Result result = decoder.Read(samples.data() + at, want, &got);
        samples.resize(at + got * frameBytes);
        frames += got;
        if (result == kResultNotReady)
            return kResultNotReady;
        // A read that yields nothing also stops the loop, which would otherwise not advance.
        if (result != kResultOk || got == 0)
            break;
    }
    return kResultOk;
}

// Scales integers by their full range, so results run from -1 to just below 1: 16-bit -32768 gives
// -1.0 and 16384 gives 0.5. An unknown format gives silence.
float SampleToFloat(const uint8_t* p, int format)
{
    switch (format)
    {
    case 1: return static_cast<float>(static_cast<int8_t>(p[0])) * (1.0f / 128.0f);
    case 2: return static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8))) * (1.0f / 32768.0f);
    case 3:
    {
        // Bit 23 is the sign and is copied into the top byte: 00 00 80 becomes -8388608, which
        // scales to -1.0.
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
                                         ((p[2] & 0x80) ? 0xFF000000u : 0u));
        return static_cast<float>(v) * (1.0f / 8388608.0f);
    }
    case 4:
    {
        int32_t v;
        // The copy allows an unaligned p and reads in the machine's byte order.
        std::memcpy(&v, p, 4);
        return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
    }
    case 5:
    {
        float v;
        std::memcpy(&v, p, 4);
        // NaN and infinity become silence, so they cannot spread through later sums.
        return std::isfinite(v) ? v : 0.0f;
    }
    default: return 0.0f;
    }
}

// count is in samples, not frames: one second of stereo at 44100 Hz needs 88200.
void ConvertToFloat(const void* samples, int format, size_t count, float* out)
{
    const uint8_t* p = static_cast<const uint8_t*>(samples);
    const int bytes = BytesPerSample(format);
    // 16-bit samples take a direct loop without a switch per sample; its formula has to stay the
    // same as in SampleToFloat.
    if (format == 2)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8))) * (1.0f / 32768.0f);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = SampleToFloat(p + i * static_cast<size_t>(bytes), format);
}
} // namespace audiokit
