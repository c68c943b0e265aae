// The web-stream and asset-bundle container on outside bytes: header, LZMA payload and file
// table, fed in pieces as a download delivers them, every stored file read back.

#include "tests/fuzz/FuzzTarget.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"

#include <algorithm>

TOVAK_FUZZ_TARGET(web_stream)
{
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    // The first byte picks the piece size, so the fuzzer also varies how the bytes arrive.
    const size_t piece = size > 0 ? 1 + static_cast<size_t>(data[0]) * 61 : 1;
    TovakWebStream* stream = new TovakWebStream(nullptr, 0);
    stream->Retain();
    stream->SetIntegrateWithPersistentManager(false);
    size_t at = 0;
    do
    {
        const size_t length = std::min(piece, size - at);
        stream->FeedData(data + at, length, at + length == size);
        at += length;
    } while (at < size);
    stream->WaitUntilDone();
    stream->UpdateProgress();
    stream->GetProgressForLevel(0);
    unsigned checksum = 0;
    if (!stream->HasError() && stream->IsReady())
    {
        if (FileStream* files = stream->GetFileStream())
        {
            for (const FileStreamEntry& entry : files->GetFiles())
            {
                TOVAK_FUZZ_CHECK(entry.start <= entry.end);
                if (entry.blocks == nullptr)
                    continue;
                for (size_t byte = entry.start; byte < entry.end; ++byte)
                    checksum += entry.blocks[byte / kFileStreamBlockSize][byte % kFileStreamBlockSize];
            }
        }
    }
    stream->Release();
    volatile unsigned sink = checksum;
    (void)sink;
    return 0;
}
