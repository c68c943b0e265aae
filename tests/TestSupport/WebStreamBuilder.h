#pragma once

#include <lzma.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes web-stream containers in memory: the "TovakWeb" / "TovakRaw" header with its level
// table, the payload directory and files, and LZMA-alone coding with the true size in the
// 13-byte header. Every field can be set, so malformed variants are one assignment away.
class WebStreamBuilder
{
public:
    using Bytes = std::vector<uint8_t>;
    struct File
    {
        std::string name;
        Bytes bytes;
    };
    struct Level
    {
        uint32_t compressedEnd = 0;
        uint32_t uncompressedEnd = 0;
    };

    std::string signature = "TovakRaw";
    uint32_t version = 3;
    std::string playerVersion = "player";
    std::string engineVersion = "3.5.6f4";
    uint32_t reserved = 0;
    uint32_t requiredLevelCount = 1;
    // Empty: one level covering the whole payload.
    std::vector<Level> levels;
    uint32_t directorySize = 0;
    // Extra bytes between the last field and the payload.
    size_t headerPadding = 0;
    // When set, written instead of the real values.
    int64_t headerSizeOverride = -1;
    int64_t completeFileSizeOverride = -1;

    static void PutU32(Bytes& out, uint32_t value)
    {
        out.push_back(static_cast<uint8_t>(value >> 24));
        out.push_back(static_cast<uint8_t>(value >> 16));
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
    }
    static void PutString(Bytes& out, const std::string& text)
    {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }

    // The uncompressed payload: directory, then the files in order, each starting at a multiple
    // of 16 (serialized files align their fields relative to where they are read from).
    static Bytes Payload(const std::vector<File>& files)
    {
        size_t directory = 4;
        for (const File& file : files)
            directory += file.name.size() + 1 + 8;
        std::vector<uint32_t> offsets;
        size_t offset = directory;
        for (const File& file : files)
        {
            offset = (offset + 15) & ~size_t(15);
            offsets.push_back(static_cast<uint32_t>(offset));
            offset += file.bytes.size();
        }
        Bytes out;
        PutU32(out, static_cast<uint32_t>(files.size()));
        for (size_t i = 0; i < files.size(); ++i)
        {
            PutString(out, files[i].name);
            PutU32(out, offsets[i]);
            PutU32(out, static_cast<uint32_t>(files[i].bytes.size()));
        }
        for (size_t i = 0; i < files.size(); ++i)
        {
            out.resize(offsets[i], 0);
            out.insert(out.end(), files[i].bytes.begin(), files[i].bytes.end());
        }
        return out;
    }

    // LZMA-alone coding of data with the real size in header bytes 5-12 (the encoder writes
    // "unknown" there and ends the data with a marker, which the reader accepts).
    static Bytes LzmaAlone(const Bytes& data, uint32_t preset = 1)
    {
        lzma_options_lzma options;
        lzma_lzma_preset(&options, preset);
        lzma_stream stream = LZMA_STREAM_INIT;
        Bytes out;
        if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
            return out;
        out.resize(data.size() + data.size() / 2 + 1024);
        stream.next_in = data.data();
        stream.avail_in = data.size();
        stream.next_out = out.data();
        stream.avail_out = out.size();
        lzma_ret result = LZMA_OK;
        while (result == LZMA_OK)
        {
            if (stream.avail_out == 0)
            {
                const size_t used = out.size();
                out.resize(used * 2);
                stream.next_out = out.data() + used;
                stream.avail_out = out.size() - used;
            }
            result = lzma_code(&stream, LZMA_FINISH);
        }
        out.resize(out.size() - stream.avail_out);
        lzma_end(&stream);
        const uint64_t size = data.size();
        for (int i = 0; i < 8; ++i)
            out[5 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        return out;
    }

    // The whole container around a payload as transmitted (already coded for "TovakWeb").
    Bytes Container(const Bytes& transmitted, uint32_t uncompressedSize) const
    {
        std::vector<Level> table = levels;
        if (table.empty())
            table.push_back({static_cast<uint32_t>(transmitted.size()), uncompressedSize});
        Bytes head;
        PutString(head, signature);
        PutU32(head, version);
        PutString(head, playerVersion);
        PutString(head, engineVersion);
        PutU32(head, reserved);
        size_t sizeField = head.size();
        PutU32(head, 0);
        PutU32(head, requiredLevelCount);
        PutU32(head, static_cast<uint32_t>(table.size()));
        for (const Level& level : table)
        {
            PutU32(head, level.compressedEnd);
            PutU32(head, level.uncompressedEnd);
        }
        size_t completeField = 0;
        if (version >= 2)
        {
            completeField = head.size();
            PutU32(head, 0);
        }
        if (version >= 3)
            PutU32(head, directorySize);
        head.resize(head.size() + headerPadding, 0);
        const uint32_t headerSize = static_cast<uint32_t>(headerSizeOverride >= 0 ? headerSizeOverride : head.size());
        const uint32_t completeSize = static_cast<uint32_t>(
            completeFileSizeOverride >= 0 ? completeFileSizeOverride : head.size() + transmitted.size());
        Patch(head, sizeField, headerSize);
        if (version >= 2)
            Patch(head, completeField, completeSize);
        head.insert(head.end(), transmitted.begin(), transmitted.end());
        return head;
    }

    // A stored container of the files.
    Bytes Raw(const std::vector<File>& files)
    {
        signature = "TovakRaw";
        const Bytes payload = Payload(files);
        return Container(payload, static_cast<uint32_t>(payload.size()));
    }
    // An LZMA container of the files.
    Bytes Compressed(const std::vector<File>& files)
    {
        signature = "TovakWeb";
        const Bytes payload = Payload(files);
        return Container(LzmaAlone(payload), static_cast<uint32_t>(payload.size()));
    }

private:
    static void Patch(Bytes& out, size_t at, uint32_t value)
    {
        out[at] = static_cast<uint8_t>(value >> 24);
        out[at + 1] = static_cast<uint8_t>(value >> 16);
        out[at + 2] = static_cast<uint8_t>(value >> 8);
        out[at + 3] = static_cast<uint8_t>(value);
    }
};
