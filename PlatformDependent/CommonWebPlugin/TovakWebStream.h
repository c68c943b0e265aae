#pragma once

#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/WakeupEvent.h"
#include "Runtime/Utilities/LinkedList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class FileStream;

// One filled (or filling) input buffer of a stream's queue.
struct StreamBuffer
{
    int used = 0;
    uint8_t* data = nullptr;
};

// The receiver of one web-stream container. The main thread feeds the container's bytes in
// pieces; a decompression thread per stream parses the header and passes the payload to the
// FileStream that stores it; the main thread tracks the complete levels once per frame. A stored
// container kept in memory and fed whole in one piece is stored by the feeder instead, its
// payload copied once, straight into the blocks. Reference counted under the global web-stream
// mutex.
class TovakWebStream
{
public:
    static constexpr size_t kBufferSize = 131072;
    static constexpr int kMaxBuffersInFlight = 9;
    static constexpr size_t kMaxPooledBuffers = 4;

    // Null or empty cacheUrl keeps the payload in memory. Starts the decompression thread and
    // joins the list of streams; the creator retains once.
    TovakWebStream(const char* cacheUrl, int cacheVersion);
    TovakWebStream(const TovakWebStream&) = delete;
    TovakWebStream& operator=(const TovakWebStream&) = delete;

    void Retain();
    // Destroys the stream when the last reference goes.
    void Release();

    // Main thread.
    void FeedData(const uint8_t* bytes, size_t length, bool lastPiece);
    void UpdateProgress();
    float GetProgress() const;
    float GetProgressForLevel(int level) const;
    // Joins the decompression thread (it ends once all data is processed, or on abort), then
    // updates the progress.
    void WaitUntilDone();
    void SetThreadPriority(int priority) { m_Thread.ApplyPriority(priority); }
    void SetIntegrateWithPersistentManager(bool integrate) { m_IntegrateWithPersistentManager = integrate; }

    // Null until the first payload bytes are processed.
    FileStream* GetFileStream() const { return m_FileStream.load(std::memory_order_acquire); }
    // Valid once IsHeaderParsed.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    bool IsReady() const { return m_Ready; }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    bool HasError() const { return m_Error.load(std::memory_order_acquire); }
    // Meaningful once HasError.
    const std::string& GetErrorText() const { return m_ErrorText; }
    int GetLevelsComplete() const { return m_LevelsComplete; }
    int GetBytesProcessed() const { return m_BytesProcessed.load(std::memory_order_acquire); }
    int GetAssetBundleID() const { return m_AssetBundleID; }
    void SetAssetBundleID(int instanceID) { m_AssetBundleID = instanceID; }
    const std::string& GetCacheUrl() const { return m_CacheUrl; }
    int GetCacheVersion() const { return m_CacheVersion; }
    int GetRefCount();
    bool IsInStreamList();
    // The fill of each queued buffer, first to last.
    std::deque<int> GetQueuedBufferFills();
    // Bytes fed and waiting behind the queue for the thread.
    size_t GetBacklogSize();
    int GetBuffersInFlight() const { return m_BuffersInFlight.load(); }

    // The buffer pool (shared by all streams).
    friend uint8_t* AcquireStreamBuffer(TovakWebStream& stream);
    friend void ReleaseStreamBuffer(TovakWebStream& stream, uint8_t* buffer);
    friend void StopAllWebStreams();

private:
    ~TovakWebStream();
    void Destroy();
    static void* ThreadEntry(void* self);
    bool ProcessChunk(const uint8_t* bytes, size_t length);
    // Main thread, the first feed being the last: a stored in-memory payload is processed here,
    // copied once into its blocks. False (nothing done) when the bytes are for the queue.
    bool StoreWholeStoredPayload(const uint8_t* bytes, size_t length);
    // The next bytes for the thread, in feeding order: a buffer of the queue, else a piece of the
    // backlog. False when there is nothing it may take yet.
    bool TakeNext(bool allDataArrived, StreamBuffer& buffer, std::vector<uint8_t>& piece);
    // The bytes after the header, or null (error and abort set).
    const uint8_t* ParseHeaderChunk(const uint8_t* bytes, size_t& length);
    void CreateFileStream();
    bool CheckFileLength();
    // The payload bytes that can follow the header: the declared file size less the header,
    // or fewer when all data has arrived; negative when neither is known.
    int64_t PayloadBytesThatCanFollow() const;
    void FinishStream();
    // The first error wins; the text is published before the flag.
    void SetErrorText(const std::string& text);

    std::atomic<int> m_BuffersInFlight;
    std::string m_CacheUrl;
    int m_CacheVersion;
    int m_LevelsComplete;
    int m_RefCount;
    std::atomic<int> m_BytesProcessed;
    // Container bytes queued by the feeder; final once allDataArrived is set.
    std::atomic<int64_t> m_BytesFed;
    int m_AssetBundleID;
    bool m_IntegrateWithPersistentManager;
    bool m_Ready;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_Abort;
    std::atomic<bool> m_AllDataArrived;
    std::atomic<bool> m_Finished;
    std::atomic<bool> m_Error;
    // The whole container came in the first feed and was processed by the feeder (before
    // m_AllDataArrived is published to the thread).
    bool m_WholeFeed = false;
    std::string m_ErrorText;
    WebStreamHeader m_Header;

    Thread m_Thread;
    LinkedListElement<TovakWebStream> m_StreamListNode;
    std::atomic<FileStream*> m_FileStream;
    std::deque<StreamBuffer> m_Queue;
    // Bytes fed while every buffer was in flight: the feeder does not wait for the thread to give
    // one back, and the thread takes these, in order, after the queue. Under the queue mutex.
    std::deque<std::vector<uint8_t>> m_Backlog;
    Mutex m_QueueMutex;
    // Ends the thread's wait for bytes when some are fed, the last piece arrives or it must stop.
    WakeupEvent m_Wakeup;
};

uint8_t* AcquireStreamBuffer(TovakWebStream& stream);
void ReleaseStreamBuffer(TovakWebStream& stream, uint8_t* buffer);
// Free buffers kept for reuse.
size_t GetPooledStreamBufferCount();

// Once per frame: updates every stream whose levels are not all complete.
void UpdateAllWebStreams();
// Shutdown: every stream still receiving stops its decompression thread, so nothing writes into
// the web cache any more (a download meant for it is discarded). The streams stay with whoever
// holds them and can still be released.
void StopAllWebStreams();
// The global web-stream mutex (recursive): the stream list, reference counts, FileStream creation.
Mutex& GetWebStreamMutex();
