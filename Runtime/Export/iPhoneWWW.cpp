/*
 * Runs one HTTP download: builds the request, collects the body in a growing buffer and reports
 * its state. The constructor fills the request and starts a connection, whose callbacks reach the
 * shared ConnectionDelegate. OnData grows the buffer, copies the packet and passes it on to the
 * web-stream detection; OnFinished and Fail mark the end. The iPhoneWWW getters read the delegate
 * under partialDataMutex, which also guards the buffer when it moves. The delegate can outlive the
 * download, so the destructor clears its www pointer and the callbacks test it.
 */
#include "Runtime/Export/iPhoneWWW.h"

#include "Runtime/Export/WWWReceiveMemory.h"

#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Utilities/UTF8Conversion.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace
{
// The most a buffer could ever be asked to hold: the bound of the size arithmetic, far past any
// size limit.
constexpr uint64_t kMaxDownloadSize = static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max());
// Well above any bundle the game loads; an endless body stops here.
constexpr uint64_t kDefaultDownloadSizeLimit = 256ull * 1024 * 1024;
std::atomic<uint64_t> s_DownloadSizeLimit{kDefaultDownloadSizeLimit};
// A length announced by the server (or a stream header) is trusted only this far ahead of what
// arrived, so a lying "Content-Length: 4000000000" costs no 4 GB block.
constexpr uint64_t kAnnouncedGrowthMinimum = 1024 * 1024;
constexpr int kBlockPumpMilliseconds = 50;
// How far past the bytes that arrived a reserved body's pages are taken at once.
constexpr uint64_t kPopulateAhead = 4 * 1024 * 1024;
constexpr const char* kOutOfMemory = "WWW: out of memory";

iPhoneWWW::Clock s_Clock = nullptr;
iPhoneWWW::Reallocate s_Reallocate = nullptr;

// Converts only for the result code. UTF-16 needs no more units than the text has bytes, so the
// buffer cannot run short.
bool IsValidUTF8(const std::string& text)
{
    std::vector<uint16_t> units(text.size() + 1);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    uint16_t* target = units.data();
    return ConvertUTF8ToUTF16(&source, source + text.size(), &target, target + units.size(), false) ==
           kUTF8ConversionOK;
}

bool IsTokenCharacter(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsHeaderName(const std::string& name)
{
    // NUL is refused before the token test because strchr would match it with the end of its list.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
               return c != '\0' && IsTokenCharacter(static_cast<unsigned char>(c));
           });
}

bool IsHeaderValue(const std::string& value)
{
    // The explicit length 3 puts NUL into the set. CR or LF would end the header line and let the
    // value add headers of its own.
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Control bytes of a script's text must not reach the log as line breaks.
std::string Printable(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown;
}

void CopyCut(char (&target)[256], const std::string& text)
{
    const size_t length = std::min(text.size(), iPhoneWWW::kMaxUserInfoLength);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// A POST carries the body's length and the script's headers; a GET carries none of them.
void BuildRequest(UrlRequest& request, const uint8_t* body, size_t bodyLength, const WWW::HeaderMap& headers)
{
    request.headers.clear();
    if (body == nullptr || bodyLength == 0)
    {
        request.method = "GET";
        request.body.clear();
        return;
    }
    request.method = "POST";
    request.body.assign(body, body + bodyLength);
    const std::string computedLength = FormatString("%d", static_cast<int>(bodyLength));
    std::map<std::string, std::string> fields{{"Content-Length", computedLength}};
    for (const auto& [givenName, givenValue] : headers)
    {
        // Text that is not valid UTF-8 becomes empty: an empty name is skipped below, while an
        // empty value passes and is sent empty.
        const std::string name = IsValidUTF8(givenName) ? givenName : std::string();
        const std::string value = IsValidUTF8(givenValue) ? givenValue : std::string();
        if (!IsHeaderName(name))
        {
            WarningString(FormatString("WWW: skipping header with the invalid name \"%s\"", Printable(name).c_str()).c_str());
            continue;
        }
        if (!IsHeaderValue(value))
        {
            WarningString(
                FormatString("WWW: skipping header %s, its value holds CR, LF or NUL", name.c_str()).c_str());
            continue;
        }
        if (ToLowerCopy(name) == "content-length")
        {
            // Another length would leave surplus body bytes to start the next request.
            if (value != computedLength)
            {
                WarningString(FormatString("WWW: ignoring Content-Length header %s, body is %d bytes",
                                           Printable(value).c_str(), static_cast<int>(bodyLength))
                                  .c_str());
                continue;
            }
            // The map tells names apart by case, so a script's "content-length" would stand beside
            // the computed field; erasing that one leaves the script's spelling.
            fields.erase("Content-Length");
        }
        fields[name] = value;
    }
    request.headers.assign(fields.begin(), fields.end());
}
} // namespace

WWW* WWW::Create(const char* url, const uint8_t* body, size_t bodyLength, const HeaderMap& headers, bool cached,
                 int version)
{
    return new iPhoneWWW(url, body, bodyLength, headers, cached, version);
}

double ComputeDownloadETA(uint64_t received, uint64_t expected, double startTime, double now)
{
    int64_t remaining = static_cast<int64_t>(std::min(expected, kMaxDownloadSize)) -
                        static_cast<int64_t>(std::min(received, kMaxDownloadSize));
    remaining = std::clamp<int64_t>(remaining, 0, std::numeric_limits<int32_t>::max());
    const double elapsed = std::max(now - startTime, 0.1);
    const float rate = static_cast<float>(static_cast<double>(received) / elapsed);
    return static_cast<double>(static_cast<float>(remaining) / rate);
}

// Returns 0 when the sums would pass kMaxDownloadSize, which OnData treats as out of memory. With
// 2 bytes allocated and a packet of 1000, an announced 10,000,000 gives 2 * 524,288 + 1000 =
// 1,049,576; with nothing announced the result is 1000 + 1.5 * 2 = 1003.
uint64_t ComputeDownloadCapacity(uint64_t allocSize, uint64_t size, uint64_t packetLength, uint64_t expectedSize)
{
    if (packetLength > kMaxDownloadSize || size > kMaxDownloadSize - packetLength ||
        allocSize > kMaxDownloadSize - packetLength)
        return 0;
    const uint64_t needed = size + packetLength;
    uint64_t capacity;
    if (expectedSize >= allocSize + packetLength)
    {
        const uint64_t step = std::max<uint64_t>(allocSize, kAnnouncedGrowthMinimum / 2);
        const uint64_t cap = step > (kMaxDownloadSize - packetLength) / 2 ? kMaxDownloadSize : 2 * step + packetLength;
        capacity = std::min(expectedSize, cap);
    }
    else
    {
        const double grown = static_cast<double>(packetLength) + 1.5 * static_cast<double>(allocSize);
        capacity = grown >= static_cast<double>(kMaxDownloadSize) ? kMaxDownloadSize : static_cast<uint64_t>(grown);
    }
    return std::max(capacity, needed);
}

ConnectionDelegate::ConnectionDelegate()
    : data(static_cast<uint8_t*>(std::calloc(2, 1))), eta(std::numeric_limits<double>::infinity()), alloc_size(2),
      startTime(iPhoneWWW::Now())
{
}

ConnectionDelegate::~ConnectionDelegate()
{
    www = nullptr;
    ReleaseData();
}

// The populator goes first: its destructor joins the thread that may still work on the
// reservation. m_ReservedSize tells whether data came from a reservation or the heap, so the two
// must change together. alloc_size stays as it is; GrowTo sets it for the new block.
void ConnectionDelegate::ReleaseData()
{
    m_Populator.reset();
    if (m_ReservedSize != 0)
        WWWReceiveMemory::Release(data, m_ReservedSize);
    else
        std::free(data);
    data = nullptr;
    m_ReservedSize = 0;
    m_PopulatedSize = 0;
}

// Makes room for capacity bytes, keeping the first current bytes, in one of three ways: inside the
// present reservation, in a new reservation, or on the heap. OnData calls it with partialDataMutex
// held, since data may move. On false the old buffer and its sizes are unchanged.
bool ConnectionDelegate::GrowTo(uint64_t current, uint64_t capacity, uint64_t expected, uint64_t limit)
{
    if (capacity <= m_ReservedSize)
    {
        alloc_size = capacity;
        return true;
    }
    if (capacity >= WWWReceiveMemory::kReserveThreshold)
    {
        // The announced length, or the limit once there is none or the body outgrew it: only the
        // address space is taken, and pages only as far as the capacity rules let the buffer grow.
        uint64_t reserved = expected >= capacity ? std::min(expected, limit) : limit;
        // An announced 10,000,000 bytes reserve 10,485,760, five large pages, so growth up to
        // there only raises alloc_size and copies nothing. A refused reservation falls through to
        // the heap.
        if (uint8_t* block = WWWReceiveMemory::Reserve(reserved))
        {
            std::memcpy(block, data, static_cast<size_t>(current));
            ReleaseData();
            data = block;
            m_ReservedSize = reserved;
            alloc_size = capacity;
            ++reallocCount;
            m_Populator = std::make_unique<WWWReceiveMemory::Populator>(block);
            if (!m_Populator->IsRunning())
                m_Populator.reset();
            return true;
        }
    }
    void* block = nullptr;
    // realloc can move a heap block but not a reservation, whose bytes are copied into a fresh
    // block before it is unmapped.
    if (m_ReservedSize == 0)
        block = iPhoneWWW::ReallocateBuffer(data, static_cast<size_t>(capacity));
    else if ((block = iPhoneWWW::ReallocateBuffer(nullptr, static_cast<size_t>(capacity))) != nullptr)
    {
        std::memcpy(block, data, static_cast<size_t>(current));
        ReleaseData();
    }
    if (block == nullptr)
        return false;
    data = static_cast<uint8_t*>(block);
    alloc_size = capacity;
    ++reallocCount;
    return true;
}

// Runs after the buffer has grown. Without a populator thread, pages are taken up to 4 MiB past
// the packet but not past alloc_size, so the following packets return early until they pass
// m_PopulatedSize.
void ConnectionDelegate::PopulateAhead(uint64_t needed)
{
    if (m_Populator != nullptr)
    {
        // Off this thread the pages can be taken as far as the capacity rules let the buffer grow.
        m_Populator->Request(alloc_size);
        return;
    }
    if (m_ReservedSize == 0 || needed <= m_PopulatedSize)
        return;
    const uint64_t populated = std::min(alloc_size, needed + kPopulateAhead);
    WWWReceiveMemory::Populate(data, m_PopulatedSize, populated);
    m_PopulatedSize = populated;
}

std::string ConnectionDelegate::ParseUserAndPassword(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("@/?#", start);
    // The user name ends at the first colon: name:pass:word@host/a gives the user name, the
    // password pass:word and the result host/a. In host/a@b the slash comes before the @, so the
    // text returns unchanged.
    if (end == std::string::npos || url[end] != '@')
        return url;
    const std::string userInfo = url.substr(start, end - start);
    const size_t colon = userInfo.find(':');
    CopyCut(user, userInfo.substr(0, colon));
    CopyCut(passwd, colon == std::string::npos ? std::string() : userInfo.substr(colon + 1));
    return url.substr(0, start) + url.substr(end + 1);
}

std::string DownloadSizeLimitError(uint64_t limit)
{
    if (limit % (1024 * 1024) == 0)
        return FormatString("WWW: download exceeds the size limit of %llu MiB (%llu bytes)",
                            static_cast<unsigned long long>(limit / (1024 * 1024)),
                            static_cast<unsigned long long>(limit));
    return FormatString("WWW: download exceeds the size limit of %llu bytes", static_cast<unsigned long long>(limit));
}

// A length of 0 or less leaves estimated_size alone, where 0 stands for unknown. A response
// implies that the request has gone out, which is what GetUploadProgress reports.
void ConnectionDelegate::OnResponse(int64_t expectedLength)
{
    MutexLock lock(partialDataMutex);
    if (expectedLength > 0)
        estimated_size = static_cast<uint64_t>(expectedLength);
    uploadFinished = true;
}

void ConnectionDelegate::OnData(UrlConnection& connection, const uint8_t* bytes, size_t length)
{
    iPhoneWWW* download = www;
    if (download == nullptr)
    {
        connection.Cancel();
        ended = true;
        return;
    }
    if (bytes == nullptr || length == 0)
        return;
    const uint64_t expected = download->GetExpectedSize();
    const uint64_t limit = iPhoneWWW::GetMaxDownloadSize();
    bool grown = true;
    bool tooLarge = false;
    {
        MutexLock lock(partialDataMutex);
        // The stored size is compared with limit - length because a sum could overflow: with a
        // limit of 100, 60 bytes stored and 50 arriving, 60 is more than 50 and the packet is
        // refused.
        const uint64_t current = size;
        // A length announced past the limit fails at once, before its bytes are taken.
        tooLarge = length > limit || current > limit - length || estimated_size > limit;
        if (tooLarge)
            grown = false;
        else if (current + length > alloc_size)
        {
            const uint64_t capacity =
                std::min(ComputeDownloadCapacity(alloc_size, current, length, expected), limit);
            grown = capacity != 0 && GrowTo(current, capacity, expected, limit);
        }
        if (grown)
        {
            PopulateAhead(current + length);
            std::memcpy(data + current, bytes, length);
            // The size moves only after the copy and under the same lock, so a reader holding the
            // lock sees no length whose bytes are missing.
            size = current + length;
        }
    }
    if (!grown)
    {
        const std::string error = tooLarge ? DownloadSizeLimitError(limit) : std::string(kOutOfMemory);
        ErrorString(error.c_str());
        connection.Cancel();
        Fail(error);
        return;
    }
    bool cancel = false;
    {
        MutexLock lock(partialDataMutex);
        eta = ComputeDownloadETA(size, estimated_size, startTime, iPhoneWWW::Now());
    }
    download->FeedFromDelegate(length, false);
    {
        MutexLock lock(partialDataMutex);
        // Cancel only sets aborted; the connection is closed here, after the packet in hand has
        // been stored and fed. This path sets ended but not finished, so waiting stops without the
        // body counting as complete.
        cancel = aborted;
        if (cancel)
            ended = true;
    }
    if (cancel)
        connection.Cancel();
}

void ConnectionDelegate::OnFinished()
{
    {
        MutexLock lock(partialDataMutex);
        finished = true;
        ended = true;
    }
    if (iPhoneWWW* download = www)
        download->FeedFromDelegate(0, true);
}

void ConnectionDelegate::OnFailed(const std::string& description)
{
    Fail(description);
}

void ConnectionDelegate::Fail(const std::string& text)
{
    {
        MutexLock lock(partialDataMutex);
        error = text;
        failed = true;
        finished = true;
        ended = true;
    }
    // A stream waiting for more input would never complete: tell it the input ended.
    iPhoneWWW* download = www;
    // Without a stream nothing is fed, so a failed download does not create one from a partial
    // body.
    if (download != nullptr && download->GetWebStream() != nullptr)
        download->FeedFromDelegate(0, true);
}

iPhoneWWW::iPhoneWWW(const char* url, const uint8_t* body, size_t bodyLength, const HeaderMap& headers, bool cached,
                     int version)
    : WWW(cached, version), m_Delegate(std::make_shared<ConnectionDelegate>())
{
    m_Delegate->www = this;
    const std::string given = url != nullptr ? url : "";
    m_Url = m_Delegate->ParseUserAndPassword(given);
    m_Request.url = m_Url;
    m_Request.hasCredentials = m_Url.size() != given.size();
    m_Request.user = m_Delegate->user;
    m_Request.password = m_Delegate->passwd;
    BuildRequest(m_Request, body, bodyLength, headers);
    // Start comes last: the request is complete and www is set by the time callbacks can run.
    UrlConnection::Start(m_Request, m_Delegate);
}

iPhoneWWW::~iPhoneWWW()
{
    // A running connection closes at its next packet or pump.
    m_Delegate->www = nullptr;
    m_Delegate.reset();
}

// Reads data and size without the lock, which relies on its callers being the delegate's
// callbacks, the code that changes them.
void iPhoneWWW::FeedFromDelegate(size_t pieceLength, bool lastPiece)
{
    FeedWebStream(m_Delegate->data, static_cast<size_t>(m_Delegate->size), pieceLength, lastPiece);
}

void iPhoneWWW::Cancel()
{
    MutexLock lock(m_Delegate->partialDataMutex);
    if (!m_Delegate->finished)
        m_Delegate->aborted = true;
}

// WWW::IsDone may call IsDownloadFinished, which locks the same mutex, so partialDataMutex must
// allow its holder to lock it again. A failure counts as done even when the stream is not ready.
bool iPhoneWWW::IsDone() const
{
    MutexLock lock(m_Delegate->partialDataMutex);
    return WWW::IsDone() || m_Delegate->failed;
}

bool iPhoneWWW::IsDownloadFinished() const
{
    MutexLock lock(m_Delegate->partialDataMutex);
    return m_Delegate->finished;
}

// The pointer is good only while the buffer cannot move: hold the partial-data lock over GetData,
// GetSize and the reading, or wait until the download has finished.
const uint8_t* iPhoneWWW::GetData()
{
    MutexLock lock(m_Delegate->partialDataMutex);
    return m_Delegate->data;
}

size_t iPhoneWWW::GetSize()
{
    MutexLock lock(m_Delegate->partialDataMutex);
    return static_cast<size_t>(m_Delegate->size);
}

float iPhoneWWW::GetUploadProgress() const
{
    MutexLock lock(m_Delegate->partialDataMutex);
    return m_Delegate->uploadFinished ? 1.0f : 0.0f;
}

// Stays 0 without an announced length, even at the end, and passes 1 when the body outgrows it:
// 300 bytes of 200 give 1.5.
float iPhoneWWW::GetProgress() const
{
    MutexLock lock(m_Delegate->partialDataMutex);
    const uint64_t expected = m_Delegate->estimated_size;
    if (expected == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_Delegate->size) / static_cast<double>(expected));
}

float iPhoneWWW::GetETA() const
{
    MutexLock lock(m_Delegate->partialDataMutex);
    return m_Delegate->finished ? 0.0f : static_cast<float>(m_Delegate->eta);
}

const char* iPhoneWWW::GetError() const
{
    MutexLock lock(m_Delegate->partialDataMutex);
    if (const char* streamError = WWW::GetError())
        return streamError;
    // Set once, before failed: the text stays put after the lock is left.
    return m_Delegate->failed ? m_Delegate->error.c_str() : nullptr;
}

// When the server announced no length, a parsed container header can supply it, and OnData sizes
// the buffer by it. 0 means unknown.
uint64_t iPhoneWWW::GetExpectedSize() const
{
    MutexLock lock(m_Delegate->partialDataMutex);
    if (m_Delegate->estimated_size != 0)
        return m_Delegate->estimated_size;
    const TovakWebStream* stream = GetWebStream();
    if (stream != nullptr && stream->IsHeaderParsed() && stream->GetHeader().completeFileSize > 0)
        return static_cast<uint64_t>(stream->GetHeader().completeFileSize);
    return 0;
}

// Returns at once without a stream, even while the download runs. The loop tests ended rather than
// finished because a cancelled download may set only ended.
void iPhoneWWW::BlockUntilDone()
{
    if (GetWebStream() == nullptr)
        return;
    // The stream's input comes only from the pump: joining its thread first would wait for ever.
    if (IsCurrentThread(Thread::mainThreadId))
        while (!HasEnded() && UrlLoadingPump(kBlockPumpMilliseconds))
        {
        }
    WWW::BlockUntilDone();
}

bool iPhoneWWW::HasEnded() const
{
    MutexLock lock(m_Delegate->partialDataMutex);
    return m_Delegate->ended;
}

// 0 brings the default back; the cap keeps the limit within the range of the size arithmetic.
void iPhoneWWW::SetMaxDownloadSize(uint64_t bytes)
{
    s_DownloadSizeLimit = bytes != 0 ? std::min(bytes, kMaxDownloadSize) : kDefaultDownloadSizeLimit;
}

uint64_t iPhoneWWW::GetMaxDownloadSize()
{
    return s_DownloadSizeLimit;
}

void iPhoneWWW::SetClockForTests(Clock clock)
{
    s_Clock = clock;
}

void iPhoneWWW::SetReallocateForTests(Reallocate reallocate)
{
    s_Reallocate = reallocate;
}

double iPhoneWWW::Now()
{
    return s_Clock != nullptr ? s_Clock() : GetMonotonicTimeSeconds();
}

// A replacement has to keep the rules of realloc that GrowTo relies on: a null block allocates,
// and a failure returns null and leaves the old block usable.
void* iPhoneWWW::ReallocateBuffer(void* block, size_t size)
{
    return s_Reallocate != nullptr ? s_Reallocate(block, size) : std::realloc(block, size);
}
