/*
 * Runs HTTP and HTTPS transfers on one process-wide libcurl multi handle, driven by repeated
 * PumpAll calls. Begin enters a connection in the shared running list and sets up its easy handle;
 * during a pump libcurl calls WriteCallback, which tells the delegate the response length once and
 * then passes the bytes on. DeliverEnds reports finishes and failures, then detaches the ended
 * connections and lets go of them. Setup errors and cancels are only recorded when they happen and
 * are acted on in a pump. The shared state has no lock.
 */
#include "Platform/UrlLoading/CurlUrlConnection.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr long kDefaultTimeoutSeconds = 60;
// A transfer averaging less than this over the low-speed time fails: a drip of a few bytes a
// second cannot hold a download open, while the slowest mobile links stay well above it.
constexpr long kDefaultLowSpeedBytesPerSecond = 1024;
constexpr long kMaxRedirects = 16;

struct CurlLoading
{
    CURLM* multi = nullptr;
    // Every connection added to the multi handle and not yet ended, cancelled or closed.
    std::vector<std::shared_ptr<CurlUrlConnection>> running;
    // PEM text, empty for none. Begin looks at it to decide whether to install the TLS callback,
    // and the callback reads it again, so a change also reaches transfers already begun with an
    // anchor.
    std::string trustAnchor;
    long connectTimeout = kDefaultTimeoutSeconds;
    long lowSpeedTime = kDefaultTimeoutSeconds;
    long lowSpeedLimit = kDefaultLowSpeedBytesPerSecond;
};

// Lives for the process: libcurl's global state does too.
CurlLoading& Loading()
{
    // The initializer runs once and puts the global setup ahead of the first handle. Nothing
    // deletes the object, so a connection destroyed during exit can still reach the multi handle.
    static CurlLoading* loading = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto* created = new CurlLoading();
        created->multi = curl_multi_init();
        return created;
    }();
    return *loading;
}
} // namespace

CurlUrlConnection::CurlUrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate)
    : m_Request(request), m_Delegate(std::move(delegate))
{
}

CurlUrlConnection::~CurlUrlConnection()
{
    Detach();
}

void CurlUrlConnection::Detach()
{
    // The order matters: the easy handle leaves the multi handle before its cleanup, and the
    // header list is freed last because libcurl uses it without copying. The pointers are nulled
    // because DeliverEnds calls this and the destructor calls it again.
    if (m_Easy != nullptr)
    {
        if (m_Added)
            curl_multi_remove_handle(Loading().multi, m_Easy);
        curl_easy_cleanup(m_Easy);
        m_Easy = nullptr;
    }
    m_Added = false;
    if (m_Headers != nullptr)
        curl_slist_free_all(m_Headers);
    m_Headers = nullptr;
}

void CurlUrlConnection::Begin()
{
    CurlLoading& loading = Loading();
    // Listed before anything can fail, so that DeliverEnds finds the connection and reports its
    // setup error. The object must already be owned by a shared_ptr, or shared_from_this throws.
    loading.running.push_back(shared_from_this());
    m_Easy = curl_easy_init();
    if (m_Easy == nullptr)
    {
        m_SetupError = "The URL loading system could not start a connection";
        return;
    }
    CURLcode result = CURLE_OK;
    // After the first failing option the rest are skipped, so result keeps the original error.
    // curl_easy_setopt is variadic, so numbers must be passed with the exact type it expects,
    // hence 1L and the casts.
    auto set = [&](CURLoption option, auto value) {
        if (result == CURLE_OK)
            result = curl_easy_setopt(m_Easy, option, value);
    };
    set(CURLOPT_ERRORBUFFER, m_ErrorBuffer);
    set(CURLOPT_URL, m_Request.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    // file:// URLs are read by the layer's own file connection, in steps.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_FAILONERROR, 0L);
    set(CURLOPT_PROXY, "");
    set(CURLOPT_CONNECTTIMEOUT, loading.connectTimeout);
    set(CURLOPT_LOW_SPEED_LIMIT, loading.lowSpeedLimit);
    set(CURLOPT_LOW_SPEED_TIME, loading.lowSpeedTime);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Fewer, larger packets: each one costs a copy into the download and an estimate.
    set(CURLOPT_BUFFERSIZE, 256L * 1024);
    set(CURLOPT_WRITEFUNCTION, &CurlUrlConnection::WriteCallback);
    set(CURLOPT_WRITEDATA, this);
    if (!loading.trustAnchor.empty())
    {
        // The anchor goes into this transfer's own store, so no shared store keeps it.
        set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
        set(CURLOPT_SSL_CTX_FUNCTION, &CurlUrlConnection::SslContextCallback);
        set(CURLOPT_SSL_CTX_DATA, this);
    }
    // libcurl keeps a pointer to the body instead of copying it, so m_Request.body must not change
    // while the transfer lives. The size is given explicitly because the body may contain zero
    // bytes.
    if (m_Request.method == "POST")
    {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_Request.body.size()));
        set(CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(m_Request.body.data()));
    }
    // A header name with nothing after the colon removes the one libcurl would add itself; without
    // it, larger POSTs could wait for a "100 Continue" reply before sending the body.
    m_Headers = curl_slist_append(m_Headers, "Expect:");
    for (const auto& [name, value] : m_Request.headers)
    {
        // "Name;" is how an empty value is sent.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // On failure the append returns null and leaves the old list intact; assigning that null
        // would lose the headers gathered so far.
        if (curl_slist* appended = curl_slist_append(m_Headers, line.c_str()))
            m_Headers = appended;
    }
    set(CURLOPT_HTTPHEADER, m_Headers);
    if (m_Request.hasCredentials)
    {
        set(CURLOPT_USERNAME, m_Request.user.c_str());
        set(CURLOPT_PASSWORD, m_Request.password.c_str());
        set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    if (result != CURLE_OK)
    {
        // DeliverEnds recognises a failed setup by this text being non-empty, so the general
        // message steps in when the buffer is empty.
        m_SetupError = m_ErrorBuffer[0] != '\0' ? m_ErrorBuffer : curl_easy_strerror(result);
        return;
    }
    if (curl_multi_add_handle(loading.multi, m_Easy) != CURLM_OK)
    {
        m_SetupError = "The URL loading system could not start a connection";
        return;
    }
    // Set only after success, so Detach removes just those handles that the multi handle knows.
    m_Added = true;
}

void CurlUrlConnection::Cancel()
{
    // The handle leaves the multi handle at the next pump: a cancel can come from inside the
    // write callback, where libcurl must not lose it.
    m_Cancelled = true;
}

size_t CurlUrlConnection::WriteCallback(char* bytes, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<CurlUrlConnection*>(self);
    const size_t length = size * count;
    // Any return value other than the length makes libcurl end the transfer. The flag is tested
    // again after each delegate call because both calls may cancel.
    if (connection->m_Cancelled)
        return CURL_WRITEFUNC_ERROR;
    if (length == 0)
        return 0;
    connection->SendResponseOnce();
    if (connection->m_Cancelled)
        return CURL_WRITEFUNC_ERROR;
    connection->m_Delegate->OnData(*connection, reinterpret_cast<const uint8_t*>(bytes), length);
    return connection->m_Cancelled ? CURL_WRITEFUNC_ERROR : length;
}

CURLcode CurlUrlConnection::SslContextCallback(CURL*, void* sslContext, void*)
{
    const std::string& pem = Loading().trustAnchor;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr)
        return CURLE_SSL_CERTPROBLEM;
    // The BIO reads straight from the anchor's text, while the parsed certificate is an object of
    // its own, so the BIO can be freed right away. Only the first certificate in the text is read.
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (certificate == nullptr)
        return CURLE_SSL_CERTPROBLEM;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    X509_STORE_add_cert(store, certificate);
    // The store takes its own reference when it adds the certificate, so this drops only the local
    // one.
    X509_free(certificate);
    return CURLE_OK;
}

void CurlUrlConnection::SendResponseOnce()
{
    if (m_ResponseSent)
        return;
    // Set before the delegate is called, so the response cannot be announced twice. The length
    // stays -1 when the server gave none, as with a chunked reply.
    m_ResponseSent = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        length = -1;
    m_Delegate->OnResponse(static_cast<int64_t>(length));
}

void CurlUrlConnection::End(CURLcode result)
{
    // Set first so that the second loop of DeliverEnds passes over this connection. A cancelled
    // one ends here without a word to its delegate.
    m_Ended = true;
    if (m_Cancelled)
        return;
    // Success covers HTTP error statuses too, since CURLOPT_FAILONERROR is 0: a 404 page arrives
    // as data followed by OnFinished. An empty body never reached WriteCallback, so its response
    // is announced here.
    if (result == CURLE_OK)
    {
        SendResponseOnce();
        if (!m_Cancelled)
            m_Delegate->OnFinished();
        return;
    }
    std::string text = m_ErrorBuffer;
    if (text.empty())
        text = curl_easy_strerror(result);
    if (text.empty())
        text = "The connection failed";
    m_Delegate->OnFailed(text);
}

void CurlUrlConnection::DeliverEnds()
{
    CurlLoading& loading = Loading();
    int left = 0;
    // A message does not outlive the removal of its handle, so handles are detached only at the
    // end of this function.
    while (CURLMsg* message = curl_multi_info_read(loading.multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlUrlConnection* connection = nullptr;
        for (const auto& running : loading.running)
            if (running->m_Easy == message->easy_handle)
                connection = running.get();
        if (connection != nullptr && !connection->m_Ended)
            connection->End(message->data.result);
    }
    // Setup failures, abandoned and cancelled transfers end here, never inside Start.
    for (size_t i = 0; i < loading.running.size(); ++i)
    {
        // An index and a copied pointer are used because OnFailed may begin another connection,
        // which can reallocate the list. One added that way is also visited in this pass.
        const std::shared_ptr<CurlUrlConnection> connection = loading.running[i];
        if (connection->m_Ended)
            continue;
        if (!connection->m_SetupError.empty())
        {
            connection->m_Ended = true;
            if (!connection->m_Cancelled)
                connection->m_Delegate->OnFailed(connection->m_SetupError);
        }
        else if (connection->m_Cancelled || connection->m_Delegate->IsAbandoned())
        {
            connection->m_Cancelled = true;
            connection->m_Ended = true;
        }
    }
    // The ended connections leave the shared list before their delegates are released, since a
    // delegate's destruction may run code that uses the list again.
    std::vector<std::shared_ptr<CurlUrlConnection>> ended;
    auto split = std::stable_partition(loading.running.begin(), loading.running.end(),
                                       [](const auto& connection) { return !connection->m_Ended; });
    ended.assign(split, loading.running.end());
    loading.running.erase(split, loading.running.end());
    for (const auto& connection : ended)
    {
        connection->Detach();
        // The delegate may hold the last reference to what it served.
        connection->m_Delegate.reset();
    }
}

void CurlUrlConnection::PumpAll(int maxWaitMilliseconds)
{
    CurlLoading& loading = Loading();
    // With nothing running, a positive wait still goes through the poll, so a caller that loops on
    // this function does not spin.
    if (loading.running.empty() && maxWaitMilliseconds <= 0)
        return;
    int active = 0;
    curl_multi_perform(loading.multi, &active);
    DeliverEnds();
    if (maxWaitMilliseconds <= 0)
        return;
    curl_multi_poll(loading.multi, nullptr, 0, maxWaitMilliseconds, nullptr);
    curl_multi_perform(loading.multi, &active);
    DeliverEnds();
}

size_t CurlUrlConnection::GetRunningCount()
{
    // Includes failed setups and cancelled transfers until the next pump clears them out.
    return Loading().running.size();
}

void CurlUrlConnection::SetTrustAnchor(const std::string& pem)
{
    Loading().trustAnchor = pem;
}

void CurlUrlConnection::SetTimeouts(long connectSeconds, long lowSpeedSeconds, long lowSpeedBytesPerSecond)
{
    // Applies to connections begun afterwards. Zero or less selects the default: (5, 0, 0) gives a
    // 5 second connect timeout, 60 seconds of low speed and 1024 bytes per second.
    Loading().connectTimeout = connectSeconds > 0 ? connectSeconds : kDefaultTimeoutSeconds;
    Loading().lowSpeedTime = lowSpeedSeconds > 0 ? lowSpeedSeconds : kDefaultTimeoutSeconds;
    Loading().lowSpeedLimit = lowSpeedBytesPerSecond > 0 ? lowSpeedBytesPerSecond : kDefaultLowSpeedBytesPerSecond;
}
