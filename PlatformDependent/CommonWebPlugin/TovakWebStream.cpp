#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamDiskCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr double kPollSeconds = 0.05;

LinkedList<TovakWebStream>& StreamList()
{
    static LinkedList<TovakWebStream> list;
    return list;
}

struct StreamBufferPool
{
    Mutex mutex;
    std::vector<uint8_t*> buffers;
};

StreamBufferPool& BufferPool()
{
    static StreamBufferPool pool;
    return pool;
}
} // namespace

Mutex& GetWebStreamMutex()
{
    static Mutex mutex;
    return mutex;
}

namespace
{
// A buffer for a stream that already counts it in flight: the most recently pooled one, else a new one.
uint8_t* TakePooledOrNewBuffer(std::atomic<int>& buffersInFlight)
{
    StreamBufferPool& pool = BufferPool();
    {
        MutexLock lock(pool.mutex);
        if (!pool.buffers.empty())
        {
            uint8_t* buffer = pool.buffers.back();
            pool.buffers.pop_back();
            return buffer;
        }
    }
    uint8_t* buffer = static_cast<uint8_t*>(
        AllocateWithLabel(TovakWebStream::kBufferSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory));
    if (buffer == nullptr)
        buffersInFlight.fetch_sub(1);
    return buffer;
}

bool ReserveBufferInFlight(std::atomic<int>& buffersInFlight)
{
    if (buffersInFlight.fetch_add(1) + 1 <= TovakWebStream::kMaxBuffersInFlight)
        return true;
    buffersInFlight.fetch_sub(1);
    return false;
}
} // namespace

uint8_t* AcquireStreamBuffer(TovakWebStream& stream)
{
    while (!ReserveBufferInFlight(stream.m_BuffersInFlight))
    {
        if (stream.HasError())
            return nullptr;
        Thread::SleepSeconds(kPollSeconds);
    }
    return TakePooledOrNewBuffer(stream.m_BuffersInFlight);
}

void ReleaseStreamBuffer(TovakWebStream& stream, uint8_t* buffer)
{
    stream.m_BuffersInFlight.fetch_sub(1);
    StreamBufferPool& pool = BufferPool();
    MutexLock lock(pool.mutex);
    if (pool.buffers.size() >= TovakWebStream::kMaxPooledBuffers)
        FreeWithLabel(buffer, kMemFile);
    else
        pool.buffers.push_back(buffer);
}

size_t GetPooledStreamBufferCount()
{
    StreamBufferPool& pool = BufferPool();
    MutexLock lock(pool.mutex);
    return pool.buffers.size();
}

TovakWebStream::TovakWebStream(const char* cacheUrl, int cacheVersion)
    : m_BuffersInFlight(0), m_CacheUrl(cacheUrl != nullptr ? cacheUrl : ""), m_CacheVersion(cacheVersion),
      m_LevelsComplete(0), m_RefCount(0), m_BytesProcessed(0), m_BytesFed(0), m_AssetBundleID(0),
      m_IntegrateWithPersistentManager(false), m_Ready(false), m_HeaderParsed(false), m_Abort(false),
      m_AllDataArrived(false), m_Finished(false), m_Error(false), m_StreamListNode(this), m_FileStream(nullptr)
{
    {
        MutexLock lock(GetWebStreamMutex());
        StreamList().PushBack(m_StreamListNode);
    }
    m_Thread.SetName("TovakWebStream");
    m_Thread.Start(&TovakWebStream::ThreadEntry, this);
}

TovakWebStream::~TovakWebStream()
{
    Destroy();
}

void TovakWebStream::Retain()
{
    MutexLock lock(GetWebStreamMutex());
    ++m_RefCount;
}

void TovakWebStream::Release()
{
    {
        MutexLock lock(GetWebStreamMutex());
        if (--m_RefCount > 0)
            return;
        // Out of the list first, so no update can reach it while it is torn down.
        m_StreamListNode.RemoveFromList();
    }
    // Torn down outside the mutex: the thread may be waiting for it to create its FileStream.
    delete this;
}

int TovakWebStream::GetRefCount()
{
    MutexLock lock(GetWebStreamMutex());
    return m_RefCount;
}

bool TovakWebStream::IsInStreamList()
{
    MutexLock lock(GetWebStreamMutex());
    return m_StreamListNode.IsInList();
}

std::deque<int> TovakWebStream::GetQueuedBufferFills()
{
    MutexLock lock(m_QueueMutex);
    std::deque<int> fills;
    for (const StreamBuffer& buffer : m_Queue)
        fills.push_back(buffer.used);
    return fills;
}

void TovakWebStream::Destroy()
{
    m_Abort = true;
    m_Wakeup.Wake();
    m_Thread.StopAndJoin(true);
    delete m_FileStream.exchange(nullptr);
    {
        MutexLock lock(m_QueueMutex);
        for (StreamBuffer& buffer : m_Queue)
            ReleaseStreamBuffer(*this, buffer.data);
        m_Queue.clear();
        m_Backlog.clear();
    }
    MutexLock lock(GetWebStreamMutex());
    m_StreamListNode.RemoveFromList();
}

bool TovakWebStream::StoreWholeStoredPayload(const uint8_t* bytes, size_t length)
{
    // Only the first feed, and only a stored payload kept in memory: the queue's buffers would
    // be copied once more into the blocks, and a coded payload or a cache file is work for the
    // thread. The header must fit the first buffer, as it must when the thread reads it.
    if (!m_CacheUrl.empty() || m_BytesFed.load(std::memory_order_relaxed) != 0 || HasError())
        return false;
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, bytes, bytes + std::min(length, kBufferSize)) != kWebStreamHeaderOk ||
        header.compressed)
        return false;
    m_BytesFed.store(static_cast<int64_t>(length), std::memory_order_relaxed);
    m_WholeFeed = true;
    // The thread waits for the last piece and touches nothing before it; on a failure it only
    // has to stop.
    if (!ProcessChunk(bytes, length))
        m_Abort = true;
    return true;
}

void TovakWebStream::FeedData(const uint8_t* bytes, size_t length, bool lastPiece)
{
    // All of a stored container at once: straight into the payload's blocks.
    if (lastPiece && length > 0 && StoreWholeStoredPayload(bytes, length))
        length = 0;
    while (length > 0)
    {
        StreamBuffer buffer;
        bool fresh = false;
        bool toBacklog = false;
        {
            MutexLock lock(m_QueueMutex);
            if (!m_Backlog.empty())
                toBacklog = true;
            else if (m_Queue.empty() || m_Queue.back().used == static_cast<int>(kBufferSize))
                fresh = true;
            else
            {
                // The partly filled buffer leaves the queue while it is filled, so the thread
                // never sees it change.
                buffer = m_Queue.back();
                m_Queue.pop_back();
            }
        }
        if (fresh)
        {
            // With every buffer in flight the feeder does not wait for the thread: the bytes
            // join the backlog, which keeps them in order behind the queue.
            if (ReserveBufferInFlight(m_BuffersInFlight))
            {
                buffer.data = TakePooledOrNewBuffer(m_BuffersInFlight);
                buffer.used = 0;
                if (buffer.data == nullptr)
                    break;
            }
            else
                toBacklog = true;
        }
        if (toBacklog)
        {
            // A stream with an error takes nothing more.
            if (HasError())
                break;
            MutexLock lock(m_QueueMutex);
            m_Backlog.emplace_back(bytes, bytes + length);
            m_BytesFed.fetch_add(static_cast<int64_t>(length), std::memory_order_relaxed);
            break;
        }
        const size_t piece = std::min(kBufferSize - static_cast<size_t>(buffer.used), length);
        std::memcpy(buffer.data + buffer.used, bytes, piece);
        buffer.used += static_cast<int>(piece);
        bytes += piece;
        length -= piece;
        m_BytesFed.fetch_add(static_cast<int64_t>(piece), std::memory_order_relaxed);
        MutexLock lock(m_QueueMutex);
        m_Queue.push_back(buffer);
    }
    if (lastPiece)
        m_AllDataArrived = true;
    m_Wakeup.Wake();
}

bool TovakWebStream::TakeNext(bool allDataArrived, StreamBuffer& buffer, std::vector<uint8_t>& piece)
{
    MutexLock lock(m_QueueMutex);
    if (!m_Queue.empty())
    {
        // A partly filled buffer gets no more bytes once others wait behind it.
        if (m_Queue.front().used != static_cast<int>(kBufferSize) && !allDataArrived && m_Backlog.empty())
            return false;
        buffer = m_Queue.front();
        m_Queue.pop_front();
        return true;
    }
    if (m_Backlog.empty())
        return false;
    piece.swap(m_Backlog.front());
    m_Backlog.pop_front();
    return true;
}

size_t TovakWebStream::GetBacklogSize()
{
    MutexLock lock(m_QueueMutex);
    size_t size = 0;
    for (const std::vector<uint8_t>& piece : m_Backlog)
        size += piece.size();
    return size;
}

void* TovakWebStream::ThreadEntry(void* self)
{
    TovakWebStream& stream = *static_cast<TovakWebStream*>(self);
    for (;;)
    {
        if (stream.m_Abort)
        {
            if (FileStream* fileStream = stream.GetFileStream())
                fileStream->Finish(false);
            return nullptr;
        }
        const bool allDataArrived = stream.m_AllDataArrived;
        bool wait = false;
        for (;;)
        {
            StreamBuffer buffer;
            std::vector<uint8_t> piece;
            if (!stream.TakeNext(allDataArrived, buffer, piece))
            {
                if (!allDataArrived)
                {
                    wait = true;
                    break;
                }
                if (stream.CheckFileLength())
                    stream.FinishStream();
                return nullptr;
            }
            bool processed = true;
            if (buffer.data != nullptr)
            {
                processed = stream.ProcessChunk(buffer.data, static_cast<size_t>(buffer.used));
                ReleaseStreamBuffer(stream, buffer.data);
            }
            else
            {
                // In buffer-sized steps, as the queue's bytes go, so a teardown stops as soon.
                for (size_t at = 0; at < piece.size() && processed && !stream.m_Abort; at += kBufferSize)
                    processed = stream.ProcessChunk(piece.data() + at, std::min(kBufferSize, piece.size() - at));
            }
            if (!processed)
                return nullptr;
            // A teardown need not wait for the rest of the queue.
            if (stream.m_Abort)
                break;
        }
        if (wait)
            stream.m_Wakeup.WaitFor(kPollSeconds);
    }
}

void TovakWebStream::SetErrorText(const std::string& text)
{
    if (m_Error.load(std::memory_order_relaxed))
        return;
    m_ErrorText = text;
    m_Error.store(true, std::memory_order_release);
}

const uint8_t* TovakWebStream::ParseHeaderChunk(const uint8_t* bytes, size_t& length)
{
    if (ParseWebStreamHeader(m_Header, bytes, bytes + length) != kWebStreamHeaderOk)
    {
        SetErrorText("Invalid Tovak Web File (Can't parse header).");
        m_Abort = true;
        return nullptr;
    }
    // A stored payload's block table is sized by the declared file size: when all data has
    // arrived and it is shorter, the length check's answer is known before anything is sized.
    const int64_t canFollow = PayloadBytesThatCanFollow();
    if (!m_Header.compressed && m_Header.version >= 2 && canFollow >= 0 &&
        static_cast<int64_t>(m_Header.completeFileSize) - static_cast<int64_t>(m_Header.headerSize) > canFollow)
    {
        SetErrorText("Bad file length.");
        m_Finished.store(true, std::memory_order_release);
        m_Abort = true;
        return nullptr;
    }
    bytes += m_Header.headerSize;
    length -= m_Header.headerSize;
    m_HeaderParsed.store(true, std::memory_order_release);
    return bytes;
}

int64_t TovakWebStream::PayloadBytesThatCanFollow() const
{
    // A version-1 header stores no file size; 0 in a later one tells nothing either.
    int64_t containerBytes = -1;
    if (m_Header.version >= 2 && m_Header.completeFileSize != 0)
        containerBytes = static_cast<int64_t>(static_cast<uint32_t>(m_Header.completeFileSize));
    if (m_WholeFeed || m_AllDataArrived.load(std::memory_order_acquire))
    {
        const int64_t fed = m_BytesFed.load(std::memory_order_relaxed);
        containerBytes = containerBytes < 0 ? fed : std::min(containerBytes, fed);
    }
    if (containerBytes < 0)
        return -1;
    return std::max<int64_t>(containerBytes - static_cast<int64_t>(m_Header.headerSize), 0);
}

void TovakWebStream::CreateFileStream()
{
    MutexLock lock(GetWebStreamMutex());
    if (!m_Header.valid || GetFileStream() != nullptr)
        return;
    const bool toCache = !m_CacheUrl.empty();
    const uint32_t version = static_cast<uint32_t>(m_CacheVersion);
    FileStream* fileStream = nullptr;
    if (m_Header.compressed)
    {
        CompressedFileStream* coded = nullptr;
        if (toCache)
            coded = new CompressedFileStreamDiskCache(m_CacheUrl, version);
        else
            coded = new CompressedFileStreamMemory();
        // An LZMA match codes at most 273 bytes and costs more than a quarter of a bit, so no
        // stream decodes to more than about 7,500 times its coded size.
        constexpr int64_t kMaxLzmaExpansion = 8192;
        const int64_t canFollow = PayloadBytesThatCanFollow();
        if (canFollow >= 0)
            coded->SetUncompressedSizeLimit(
                std::max<int64_t>(canFollow - static_cast<int64_t>(CompressedFileStream::kLzmaHeaderSize), 1) *
                kMaxLzmaExpansion);
        fileStream = coded;
    }
    else
    {
        UncompressedFileStream* stored = toCache ? new UncompressedFileStreamDiskCache(m_CacheUrl, version)
                                                 : new UncompressedFileStream();
        // In 64 bits: a declared size near the bottom of its range must not wrap to a large one.
        const int64_t expected =
            static_cast<int64_t>(m_Header.completeFileSize) - static_cast<int64_t>(m_Header.headerSize);
        stored->SetExpectedSize(static_cast<int32_t>(std::clamp<int64_t>(expected, INT32_MIN, INT32_MAX)));
        fileStream = stored;
    }
    m_FileStream.store(fileStream, std::memory_order_release);
}

bool TovakWebStream::ProcessChunk(const uint8_t* bytes, size_t length)
{
    if (!m_HeaderParsed.load(std::memory_order_relaxed))
    {
        bytes = ParseHeaderChunk(bytes, length);
        // Later buffers must not be taken for a header.
        if (bytes == nullptr)
            return false;
    }
    if (GetFileStream() == nullptr)
        CreateFileStream();
    FileStream* fileStream = GetFileStream();
    if (length > 0 && fileStream != nullptr)
    {
        fileStream->Write(bytes, length);
        if (fileStream->HasError())
        {
            SetErrorText(fileStream->GetError());
            fileStream->Finish(false);
            return false;
        }
    }
    m_BytesProcessed.fetch_add(static_cast<int>(length), std::memory_order_release);
    return true;
}

bool TovakWebStream::CheckFileLength()
{
    FileStream* fileStream = GetFileStream();
    if (fileStream != nullptr && fileStream->GetProcessedSize() == fileStream->GetExpectedSize())
        return true;
    if (m_Error)
        return true;
    SetErrorText("Bad file length.");
    m_Finished.store(true, std::memory_order_release);
    if (fileStream != nullptr)
        fileStream->Finish(false);
    return false;
}

void TovakWebStream::FinishStream()
{
    FileStream* fileStream = GetFileStream();
    if (fileStream != nullptr)
    {
        fileStream->Finish(true);
        if (fileStream->HasError())
            SetErrorText(fileStream->GetError());
    }
    m_Finished.store(true, std::memory_order_release);
}

float TovakWebStream::GetProgressForLevel(int level) const
{
    if (level < 0 || level >= static_cast<int>(m_Header.levels.size()))
    {
        ErrorString("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (level < m_LevelsComplete)
        return 1.0f;
    const uint32_t compressedEnd = m_Header.levels[static_cast<size_t>(level)].compressedEnd;
    // An empty level has nothing left to wait for.
    if (compressedEnd == 0)
        return 1.0f;
    const float progress = static_cast<float>(GetBytesProcessed()) / static_cast<float>(compressedEnd);
    return std::clamp(progress, 0.0f, 1.0f);
}

float TovakWebStream::GetProgress() const
{
    if (!IsHeaderParsed() || !m_Header.valid)
        return 0.0f;
    return GetProgressForLevel(static_cast<int>(m_Header.requiredLevelCount) - 1);
}

void TovakWebStream::UpdateProgress()
{
    FileStream* fileStream = GetFileStream();
    if (HasError() || fileStream == nullptr)
        return;
    const int levelCount = static_cast<int>(m_Header.levels.size());
    const int processed = fileStream->GetProcessedSize();
    int i = m_LevelsComplete;
    while (i < levelCount && static_cast<int64_t>(m_Header.levels[static_cast<size_t>(i)].uncompressedEnd) <= processed)
        ++i;
    if (i == m_LevelsComplete)
        return;

    const int kind = fileStream->GetKind();
    if (kind == kCompressedFileStreamMemory || kind == kUncompressedFileStream)
    {
        uint8_t** blocks = nullptr;
        bool directoryRead = false;
        if (kind == kCompressedFileStreamMemory)
        {
            CompressedFileStreamMemory* memory = static_cast<CompressedFileStreamMemory*>(fileStream);
            directoryRead = memory->UpdateDirectory(true);
            blocks = memory->GetBlocks();
        }
        else
        {
            UncompressedFileStream* memory = static_cast<UncompressedFileStream*>(fileStream);
            directoryRead = memory->UpdateDirectory(true);
            blocks = memory->GetBlocks();
        }
        if (!directoryRead)
            return;
        PersistentManager* manager = GetPersistentManagerPtr();
        if (m_IntegrateWithPersistentManager && manager != nullptr && blocks != nullptr)
        {
            manager->Lock();
            for (const FileStreamEntry& entry : fileStream->GetFiles())
                if (!manager->IsStreamLoaded(entry.name))
                    manager->LoadStreamFromMemory(entry.name, entry.blocks, entry.end, entry.start);
            manager->Unlock();
        }
        m_LevelsComplete = i;
    }
    else
    {
        // The cached files exist only once the download has been moved into place.
        if (!IsFinished())
            return;
        m_LevelsComplete = i;
    }

    m_Ready = m_LevelsComplete >= static_cast<int>(m_Header.requiredLevelCount);
    if (m_LevelsComplete >= levelCount)
    {
        MutexLock lock(GetWebStreamMutex());
        m_StreamListNode.RemoveFromList();
    }
}

void TovakWebStream::WaitUntilDone()
{
    m_Thread.StopAndJoin(false);
    UpdateProgress();
}

void UpdateAllWebStreams()
{
    MutexLock lock(GetWebStreamMutex());
    LinkedList<TovakWebStream>& list = StreamList();
    for (auto it = list.begin(); it != list.end();)
    {
        TovakWebStream* stream = *it;
        // The stream may leave the list during its update.
        ++it;
        stream->UpdateProgress();
    }
}

void StopAllWebStreams()
{
    std::vector<TovakWebStream*> streams;
    {
        MutexLock lock(GetWebStreamMutex());
        for (TovakWebStream* stream : StreamList())
        {
            stream->Retain();
            streams.push_back(stream);
        }
    }
    // Joined outside the mutex: a thread may be waiting for it to create its FileStream.
    for (TovakWebStream* stream : streams)
    {
        stream->m_Abort = true;
        stream->m_Wakeup.Wake();
        stream->m_Thread.StopAndJoin(true);
        stream->Release();
    }
}
