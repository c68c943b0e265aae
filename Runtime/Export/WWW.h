#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class AudioClip;
class TovakWebStream;

enum WWWKind
{
    kWWWNetworkDownload = 1,
    kWWWCachedDownload = 2,
};

// A download. When its bytes turn out to be a web-stream container, a TovakWebStream receives
// them as they arrive (FeedWebStream). Reference counted; the caller of Create retains.
class WWW
{
public:
    using HeaderMap = std::map<std::string, std::string>;
    static constexpr int kDefaultPriority = 2;

    WWW(bool cached, int version);
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // A platform download, started at once.
    static WWW* Create(const char* url, const uint8_t* body, size_t bodyLength, const HeaderMap& headers, bool cached,
                       int version);

    virtual void Retain();
    virtual void Release();
    virtual float GetETA() const;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    // With a web stream: when the stream is ready or has an error.
    virtual bool IsDone() const;
    virtual float GetProgress() const;
    // Null when there is none.
    virtual const char* GetError() const;
    virtual const char* GetUrl() const = 0;
    virtual bool IsDownloadFinished() const = 0;
    virtual void BlockUntilDone();
    // The bytes received so far (all of them once IsDownloadFinished); none by default.
    virtual const uint8_t* GetData() { return nullptr; }
    virtual size_t GetSize() { return 0; }
    // 1 once the request has been sent, else 0.
    virtual float GetUploadProgress() const { return 0.0f; }
    // The raw response-header text; empty where the platform gives none.
    virtual const char* GetResponseHeaders() const { return ""; }
    // 1 when the data may be handed to scripts; every download of this platform may.
    virtual int GetSecurityPolicy() const { return 1; }
    virtual int GetKind() const { return kWWWNetworkDownload; }
    virtual TovakWebStream* GetWebStream() const { return m_WebStream; }
    virtual void SetThreadPriority(int priority);

    // Drops a reference, cancelling first when asked, from any thread: off the main thread (the
    // runtime's finalizer) both wait for the main thread's next ReleaseQueuedWWW.
    void CancelAndReleaseFromAnyThread(bool cancel);
    static void ReleaseQueuedWWW();

    bool IsCached() const { return m_Cached; }
    int GetVersion() const { return m_Version; }
    int GetPriority() const { return m_Priority; }
    // The bytes were not a container.
    bool IsNotAStream() const { return m_NotAStream; }
    // The audio clip that streams from this download; the clip sets and clears it.
    AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }

protected:
    // Releases the web stream.
    virtual ~WWW();

    // Called by the platform download for every piece that arrives; received/receivedLength is
    // all partial data so far (the piece at its end). Until a stream exists the header is looked
    // for in everything received; once it parses the stream gets all bytes so far, then each
    // later piece.
    void FeedWebStream(const uint8_t* received, size_t receivedLength, size_t pieceLength, bool lastPiece);

    TovakWebStream* m_WebStream;
    bool m_Cached;
    int m_Version;
    int m_Priority;
    bool m_NotAStream;
    std::string m_Error;
    AudioClip* m_AudioClip = nullptr;

private:
    // The last release can come from the runtime's finalizer thread.
    std::atomic<int> m_RefCount;
};
