#pragma once

#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class iPhoneWWW;
namespace WWWReceiveMemory
{
class Populator;
}

// All state of one connection. It belongs to the connection and outlives the download while the
// connection runs; www is cleared when the download goes.
class ConnectionDelegate : public UrlConnectionDelegate
{
public:
    ConnectionDelegate();
    ~ConnectionDelegate() override;
    ConnectionDelegate(const ConnectionDelegate&) = delete;
    ConnectionDelegate& operator=(const ConnectionDelegate&) = delete;

    // Takes the user-info out of the URL into user and passwd; returns the URL without it.
    std::string ParseUserAndPassword(const std::string& url);

    void OnResponse(int64_t expectedLength) override;
    void OnData(UrlConnection& connection, const uint8_t* bytes, size_t length) override;
    void OnFinished() override;
    void OnFailed(const std::string& description) override;
    bool IsAbandoned() const override { return www.load() == nullptr; }

    std::atomic<bool> finished{false};
    std::atomic<bool> uploadFinished{false};
    std::atomic<bool> aborted{false};
    uint8_t* data;
    // Set once, before finished.
    std::string error;
    char user[256] = {};
    char passwd[256] = {};
    std::atomic<double> eta;
    std::atomic<uint64_t> estimated_size{0};
    uint64_t alloc_size;
    std::atomic<uint64_t> size{0};
    double startTime;
    std::atomic<iPhoneWWW*> www{nullptr};

    // The connection failed (error set), as opposed to finishing.
    std::atomic<bool> failed{false};
    // No message will come any more: finished, failed or cancelled.
    std::atomic<bool> ended{false};
    // How often data was reallocated (the benchmarks report it).
    int reallocCount = 0;
    // Guards every field above: the audio kit's stream thread copies partial data, and the tests'
    // scripted connections deliver from a thread of their own.
    Mutex partialDataMutex;

private:
    void Fail(const std::string& text);
    // Makes room for capacity bytes, keeping the first current ones; false when no memory could
    // be had (the bytes stay where they were).
    bool GrowTo(uint64_t current, uint64_t capacity, uint64_t expected, uint64_t limit);
    // Takes the pages of a reserved body a stretch past needed, within the capacity.
    void PopulateAhead(uint64_t needed);
    void ReleaseData();

    // Non-zero while data is a reservation of this size rather than a heap block.
    uint64_t m_ReservedSize = 0;
    // The pages of a reservation are taken by its populator, or here up to m_PopulatedSize
    // when it has no thread.
    std::unique_ptr<WWWReceiveMemory::Populator> m_Populator;
    uint64_t m_PopulatedSize = 0;
};

// The platform download over the URL loading layer. Create starts the request; every answer
// arrives from the layer's pump on the main thread.
class iPhoneWWW : public WWW
{
public:
    static constexpr size_t kMaxUserInfoLength = 255;

    iPhoneWWW(const char* url, const uint8_t* body, size_t bodyLength, const HeaderMap& headers, bool cached,
              int version);

    void LockPartialData() override { m_Delegate->partialDataMutex.Lock(); }
    void UnlockPartialData() override { m_Delegate->partialDataMutex.Unlock(); }
    void Cancel() override;
    bool IsDone() const override;
    float GetProgress() const override;
    float GetETA() const override;
    const char* GetError() const override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    // Every reader of the connection's state takes the lock its writer holds.
    bool IsDownloadFinished() const override;
    void BlockUntilDone() override;
    // The pointer moves while bytes arrive: read through it under LockPartialData.
    const uint8_t* GetData() override;
    size_t GetSize() override;
    float GetUploadProgress() const override;
    int GetKind() const override { return kWWWNetworkDownload; }
    // The server's length, else the attached web stream's complete size once its header is read.
    virtual uint64_t GetExpectedSize() const;

    // What went out, as handed to the layer.
    const UrlRequest& GetRequest() const { return m_Request; }
    const ConnectionDelegate& GetDelegate() const { return *m_Delegate; }

    // Test hooks: the clock of the time estimate and the receive buffer's reallocation.
    using Clock = double (*)();
    using Reallocate = void* (*)(void* block, size_t size);
    static void SetClockForTests(Clock clock);
    static void SetReallocateForTests(Reallocate reallocate);
    static double Now();
    static void* ReallocateBuffer(void* block, size_t size);

    // The size limit: a download that would hold more fails with an error naming it. 0 restores
    // the default, 256 MiB.
    static void SetMaxDownloadSize(uint64_t bytes);
    static uint64_t GetMaxDownloadSize();

protected:
    ~iPhoneWWW() override;

private:
    friend class ConnectionDelegate;
    void FeedFromDelegate(size_t pieceLength, bool lastPiece);
    bool HasEnded() const;

    std::shared_ptr<ConnectionDelegate> m_Delegate;
    std::string m_Url;
    UrlRequest m_Request;
};

// Seconds left at the current rate; see iPhoneWWW.cpp.
double ComputeDownloadETA(uint64_t received, uint64_t expected, double startTime, double now);
// The capacity the receive buffer grows to for a packet, 0 when it cannot (an overflow or past
// the engine's limit).
uint64_t ComputeDownloadCapacity(uint64_t allocSize, uint64_t size, uint64_t packetLength, uint64_t expectedSize);
