/*
 * Carries a download from its first bytes to its release, leaving the transfer itself to a derived
 * class. That class hands its pieces to FeedWebStream, which looks for a container header at the
 * start of the data and, once one parses, creates a stream and passes the bytes on. From then on
 * the stream answers the done, progress and error queries first; before that they rest on
 * IsDownloadFinished and m_Error. Releases from other threads wait in a mutex-guarded queue that
 * the main thread empties through ReleaseQueuedWWW.
 */
#include "Runtime/Export/WWW.h"

#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr size_t kLongestSignature = 8;

struct QueuedRelease
{
    WWW* download;
    bool cancel;
};

struct ReleaseQueue
{
    Mutex mutex;
    std::vector<QueuedRelease> releases;
};

// Kept for the process: a finalizer may still run while the process exits.
ReleaseQueue& Queue()
{
    static ReleaseQueue* queue = new ReleaseQueue();
    return *queue;
}

// Cancel comes first because Release may delete the download.
void CancelAndRelease(WWW& download, bool cancel)
{
    if (cancel)
        download.Cancel();
    download.Release();
}
} // namespace

WWW::WWW(bool cached, int version)
    : m_WebStream(nullptr), m_Cached(cached), m_Version(version), m_Priority(kDefaultPriority), m_NotAStream(false),
      m_RefCount(0)
{
}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    m_WebStream = nullptr;
}

void WWW::Retain()
{
    ++m_RefCount;
}

// The count starts at 0, so a new download needs a Retain before its first Release; the Release
// that brings the count back to 0 deletes it.
void WWW::Release()
{
    if (--m_RefCount <= 0)
        delete this;
}

void WWW::CancelAndReleaseFromAnyThread(bool cancel)
{
    if (IsCurrentThread(Thread::mainThreadId))
    {
        CancelAndRelease(*this, cancel);
        return;
    }
    ReleaseQueue& queue = Queue();
    MutexLock lock(queue.mutex);
    queue.releases.push_back({this, cancel});
}

void WWW::ReleaseQueuedWWW()
{
    ReleaseQueue& queue = Queue();
    std::vector<QueuedRelease> releases;
    {
        MutexLock lock(queue.mutex);
        if (queue.releases.empty())
            return;
        // The swap empties the queue under the lock; the releases then run without it, so another
        // thread can queue more while destructors work.
        releases.swap(queue.releases);
    }
    for (const QueuedRelease& release : releases)
        CancelAndRelease(*release.download, release.cancel);
}

float WWW::GetETA() const
{
    return IsDone() ? 0.0f : -1.0f;
}

bool WWW::IsDone() const
{
    if (m_WebStream != nullptr)
        return m_WebStream->IsReady() || m_WebStream->HasError();
    return IsDownloadFinished();
}

float WWW::GetProgress() const
{
    if (m_WebStream != nullptr)
        return m_WebStream->GetProgress();
    return IsDownloadFinished() ? 1.0f : 0.0f;
}

const char* WWW::GetError() const
{
    if (m_WebStream != nullptr && m_WebStream->HasError())
        return m_WebStream->GetErrorText().c_str();
    return m_Error.empty() ? nullptr : m_Error.c_str();
}

void WWW::BlockUntilDone()
{
    if (m_WebStream != nullptr)
        m_WebStream->WaitUntilDone();
}

void WWW::SetThreadPriority(int priority)
{
    m_Priority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->SetThreadPriority(priority);
}

void WWW::FeedWebStream(const uint8_t* received, size_t receivedLength, size_t pieceLength, bool lastPiece)
{
    if (m_NotAStream)
        return;
    if (m_WebStream != nullptr)
    {
        // The piece lies at the end of the buffer: with 100 bytes received and a piece of 30,
        // bytes 70 to 99 go on.
        m_WebStream->FeedData(received + receivedLength - pieceLength, pieceLength, lastPiece);
        return;
    }
    // The signature is the first string and no signature is longer than 8 characters: without
    // its end in the first 9 bytes this is no container, so a long text never gets rescanned
    // from its start on every packet.
    if (receivedLength >= kLongestSignature + 1 && std::memchr(received, 0, kLongestSignature + 1) == nullptr)
    {
        m_NotAStream = true;
        return;
    }
    LockPartialData();
    WebStreamHeader header;
    const int result = ParseWebStreamHeader(header, received, received + receivedLength);
    UnlockPartialData();
    if (result == kWebStreamHeaderInvalid)
    {
        m_NotAStream = true;
        return;
    }
    // An incomplete header leaves both the stream and the flag unset, so the next piece parses
    // again from the first byte.
    if (result != kWebStreamHeaderOk)
        return;
    m_WebStream = new TovakWebStream(m_Cached ? GetUrl() : nullptr, m_Cached ? m_Version : 0);
    m_WebStream->SetThreadPriority(m_Priority);
    m_WebStream->Retain();
    m_WebStream->FeedData(received, receivedLength, lastPiece);
}
