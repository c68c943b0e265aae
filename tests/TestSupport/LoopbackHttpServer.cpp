#include "TestSupport/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>

namespace
{
// The ceiling for one poll in Read and the base of other times: socket timeouts of 5000 / 1000 = 5
// s, held-answer steps of 5000 / 100 = 50 ms and silence waits of 5000 / 10 = 500 ms.
constexpr int kMaxWaitMilliseconds = 5000;
// How long the accept loop and an idle connection sleep before they look at m_Stopping again.
constexpr int kListenPollMilliseconds = 100;
// A client that stays connected through silence is dropped after this many bounded waits.
constexpr int kSilenceWaits = 12;
// A held answer waits this long for the test's release, in steps of kMaxWaitMilliseconds / 100.
// Only a hang guard: a test on the virtual clock may run half a minute of its time before it
// releases, which a loaded machine takes far longer than that to run.
constexpr int kHeldAnswerMilliseconds = 120000;

std::string Lower(std::string text)
{
    // The cast matters: tolower is undefined for negative values other than EOF, which a plain
    // char above 127 can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const char* Reason(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    default: return "Status";
    }
}

// Tells a following request from stray body bytes: capital letters, then a space or the end of
// what has arrived. "GET /a" and the fragment "PO" pass; "de", "{" and an empty string do not.
bool LooksLikeRequest(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size() && bytes[i] >= 'A' && bytes[i] <= 'Z')
        ++i;
    return i > 0 && (i == bytes.size() || bytes[i] == ' ');
}

std::string Base64(const std::string& text)
{
    // EVP_EncodeBlock writes 4 characters for each 3 bytes begun, plus a terminating NUL. For 5
    // bytes that is 4 * 2 + 1 = 9; it returns 8, and the resize below drops the NUL.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}
} // namespace

// One client's socket and TLS session, owned here and released when the connection's thread ends.
// The buffer holds bytes received but not yet used, which may include the start of the next
// request.
struct LoopbackHttpServer::Connection
{
    int fd = -1;
    SSL* ssl = nullptr;
    std::string buffer;
    bool closed = false;

    ~Connection()
    {
        if (ssl != nullptr)
        {
            // The session goes before the socket because SSL_shutdown sends its closing alert
            // through fd. SSL_free leaves fd open, so it is closed separately.
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (fd >= 0)
            close(fd);
    }

    // >0 bytes appended, 0 closed, -1 nothing within the wait.
    int Read(int waitMilliseconds)
    {
        // Bytes that OpenSSL has already decrypted do not show up in poll, so waiting on the
        // socket while some are pending could stall with data at hand.
        if (ssl == nullptr || SSL_pending(ssl) == 0)
        {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, std::min(waitMilliseconds, kMaxWaitMilliseconds)) <= 0)
                return -1;
        }
        char chunk[16384];
        const int got = ssl != nullptr ? SSL_read(ssl, chunk, sizeof(chunk))
                                       : static_cast<int>(recv(fd, chunk, sizeof(chunk), 0));
        // An orderly close, an error and a receive timeout are treated alike: the connection
        // counts as closed. Only a poll without result gives -1 and leaves it usable.
        if (got <= 0)
        {
            closed = true;
            return 0;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        return got;
    }

    bool Write(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            // Either call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // vanished client into an error return on plain sockets; SSL_write has no such flag,
            // so Start ignores SIGPIPE for TLS.
            const int wrote = ssl != nullptr
                                  ? SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                                  : static_cast<int>(send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL));
            if (wrote <= 0)
            {
                closed = true;
                return false;
            }
            sent += static_cast<size_t>(wrote);
        }
        return true;
    }
};

// The first header of that name wins, whatever its case. A missing header and one with an empty
// value both give an empty string; HasHeader tells them apart.
std::string LoopbackHttpServer::Request::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (Lower(key) == Lower(name))
            return value;
    return "";
}

bool LoopbackHttpServer::Request::HasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return Lower(header.first) == Lower(name); });
}

LoopbackHttpServer::LoopbackHttpServer(Options options) : m_Options(std::move(options))
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Connection threads create their sessions from m_SslContext, so they must be joined before it
    // is freed.
    Stop();
    if (m_SslContext != nullptr)
        SSL_CTX_free(static_cast<SSL_CTX*>(m_SslContext));
}

bool LoopbackHttpServer::MakeCertificate()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (key == nullptr || certificate == nullptr)
        return false;
    // The version field counts from zero: 2 means X.509 v3, the version that allows the extensions
    // added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(std::time(nullptr)));
    // Valid from an hour ago, so a client whose clock runs a little behind accepts it, until a day
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Loopback test"), -1,
                               -1, 0);
    X509_set_issuer_name(certificate, name);
    std::string names;
    for (const std::string& dns : m_Options.dnsNames)
        names += (names.empty() ? "DNS:" : ",DNS:") + dns;
    for (const std::string& ip : m_Options.ipAddresses)
        names += (names.empty() ? "IP:" : ",IP:") + ip;
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject. The "hash" key identifier is computed from its
    // public key, so the key must be set before the extensions are made.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const std::pair<int, std::string> extensions[] = {{NID_basic_constraints, "critical,CA:TRUE"},
                                                      {NID_subject_key_identifier, "hash"},
                                                      {NID_subject_alt_name, names}};
    for (const auto& [nid, value] : extensions)
    {
        // With no names configured the list is empty and that extension is left out.
        if (value.empty())
            continue;
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (extension == nullptr)
            return false;
        // X509_add_ext stores a copy, so the extension is still ours to free.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // The signature covers the fields and extensions above, so signing comes after them.
    X509_sign(certificate, key, EVP_sha256());

    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* pem = nullptr;
    // pem points into memory the BIO owns; the text must be copied out before BIO_free.
    const long length = BIO_get_mem_data(bio, &pem);
    m_CertificatePem.assign(pem, static_cast<size_t>(length));
    BIO_free(bio);

    SSL_CTX* ssl = SSL_CTX_new(TLS_server_method());
    const bool ok = ssl != nullptr && SSL_CTX_use_certificate(ssl, certificate) == 1 &&
                    SSL_CTX_use_PrivateKey(ssl, key) == 1;
    // Stored even when loading failed, so the destructor frees it in either case. The context
    // holds its own references to the certificate and key, which lets the local ones go.
    m_SslContext = ssl;
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
}

bool LoopbackHttpServer::Start()
{
    if (m_Options.tls)
    {
        // A client that leaves mid-write must not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        if (!MakeCertificate())
        {
            m_Error = "cannot make the test certificate";
            return false;
        }
    }
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 has the kernel pick a free port, so servers running side by side do not collide.
    // getsockname then writes the chosen port back into address.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_Listener, 16) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        m_Error = std::string("cannot listen: ") + std::strerror(errno);
        return false;
    }
    m_Port = ntohs(address.sin_port);
    // The socket is already listening and m_Port is set, so a client may connect as soon as Start
    // returns; it waits in the backlog until Serve accepts it.
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void LoopbackHttpServer::Stop()
{
    // The flag must be up before the joins, or the loops would not end. A second call, such as the
    // destructor's after a test's own, finds nothing left to join or close.
    m_Stopping = true;
    if (m_Thread.joinable())
        m_Thread.join();
    // The accepting thread has ended: no connection thread is added any more.
    for (std::thread& thread : m_ConnectionThreads)
        if (thread.joinable())
            thread.join();
    m_ConnectionThreads.clear();
    if (m_Listener >= 0)
        close(m_Listener);
    m_Listener = -1;
}

void LoopbackHttpServer::AddRoute(const std::string& path, Route route)
{
    // Replaces an earlier route of the same path. Once QueueRoute has been used for a path, its
    // queue is never empty again and hides this route.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Routes[path] = std::move(route);
}

// Queued answers go out in order and the last one repeats: with A and B queued, the requests get
// A, B, B. Queue C after B was sent and C comes next; queue it before and it waits behind B.
void LoopbackHttpServer::QueueRoute(const std::string& path, Route route)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<Route>& queue = m_Queued[path];
    // An answer already sent and only repeating gives way to the new one.
    if (m_Repeating[path])
        queue.clear();
    m_Repeating[path] = false;
    queue.push_back(std::move(route));
}

void LoopbackHttpServer::Release(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The held answer that has waited longest goes first; with none waiting, the next to come.
    std::list<std::shared_ptr<bool>>& waiting = m_Waiting[path];
    if (waiting.empty())
    {
        // A release that comes ahead of its request is counted, and Respond spends the count when
        // a held answer arrives. Two early releases let the next two pass at once.
        ++m_Releases[path];
        return;
    }
    *waiting.front() = true;
    // Off the list, so that a second Release reaches the next waiting answer instead of this one
    // again.
    waiting.pop_front();
}

void LoopbackHttpServer::AddRedirect(const std::string& path, const std::string& location)
{
    Route route;
    route.status = 302;
    route.body = "moved";
    route.headers = {{"Location", location}};
    AddRoute(path, route);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return std::string(m_Options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

size_t LoopbackHttpServer::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests.size();
}

void LoopbackHttpServer::Serve()
{
    while (!m_Stopping)
    {
        pollfd entry{m_Listener, POLLIN, 0};
        if (poll(&entry, 1, kListenPollMilliseconds) <= 0)
            continue;
        const int fd = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Each connection on a thread of its own: clients that post at once are all heard, and a
        // held or trickling answer keeps no other client waiting.
        std::lock_guard<std::mutex> lock(m_ConnectionsMutex);
        m_ConnectionThreads.emplace_back([this, fd] {
            // Lives on this thread's stack, so each way out of the lambda, a failed handshake
            // included, closes the socket.
            Connection connection;
            connection.fd = fd;
            timeval timeout{kMaxWaitMilliseconds / 1000, 0};
            setsockopt(connection.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            setsockopt(connection.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
            if (m_SslContext != nullptr)
            {
                connection.ssl = SSL_new(static_cast<SSL_CTX*>(m_SslContext));
                SSL_set_fd(connection.ssl, connection.fd);
                // A refused certificate ends the handshake here. A client slow to begin (a
                // sanitized build on a loaded machine loading its roots took over 5 s) is waited
                // for, one receive timeout at a time, while the server runs.
                for (int accepted = SSL_accept(connection.ssl); accepted != 1;
                     accepted = SSL_accept(connection.ssl))
                {
                    // A receive timeout shows up as SSL_ERROR_WANT_READ, and calling SSL_accept
                    // again resumes the handshake where it stood.
                    const int error = SSL_get_error(connection.ssl, accepted);
                    if (m_Stopping || (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE))
                    {
                        ERR_clear_error();
                        return;
                    }
                }
            }
            ServeConnection(connection);
        });
    }
}

// Handles one request per pass. Bytes beyond it stay in the buffer, so kept-alive and pipelined
// requests work; returning drops the connection.
void LoopbackHttpServer::ServeConnection(Connection& connection)
{
    while (!m_Stopping && !connection.closed)
    {
        size_t end = connection.buffer.find("\r\n\r\n");
        if (end == std::string::npos)
        {
            // An idle kept-alive connection stays until its client leaves or the server stops.
            pollfd entry{connection.fd, POLLIN, 0};
            const bool pending = connection.ssl != nullptr && SSL_pending(connection.ssl) > 0;
            if (!pending && poll(&entry, 1, kListenPollMilliseconds) <= 0)
                continue;
            if (connection.Read(kMaxWaitMilliseconds) == 0)
                return;
            continue;
        }
        Request request;
        const std::string head = connection.buffer.substr(0, end);
        connection.buffer.erase(0, end + 4);
        size_t lineEnd = head.find("\r\n");
        request.line = head.substr(0, lineEnd);
        // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so the target is the 8 - 3 - 1 = 4
        // characters from index 4. Without a second space the rest of the line is taken.
        const size_t firstSpace = request.line.find(' ');
        const size_t secondSpace = request.line.find(' ', firstSpace + 1);
        request.method = request.line.substr(0, firstSpace);
        if (firstSpace != std::string::npos)
            request.target = request.line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        while (lineEnd != std::string::npos)
        {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string field = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = field.find(':');
            // lineEnd has already moved on, so skipping a line without a colon still makes
            // progress.
            if (colon == std::string::npos)
                continue;
            size_t valueStart = colon + 1;
            while (valueStart < field.size() && field[valueStart] == ' ')
                ++valueStart;
            request.headers.emplace_back(field.substr(0, colon), field.substr(valueStart));
        }
        // Without the header this reads as 0 and the body stays empty.
        const size_t bodyLength = static_cast<size_t>(std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10));
        // Ends early if the client leaves or sends nothing for 5 s; the shorter body is then
        // recorded as it came.
        while (connection.buffer.size() < bodyLength && connection.Read(kMaxWaitMilliseconds) > 0)
        {
        }
        request.body = connection.buffer.substr(0, bodyLength);
        connection.buffer.erase(0, std::min(bodyLength, connection.buffer.size()));
        // Bytes left over are either the next request, kept for the next pass, or more than the
        // client declared. A declared length of 3 with "abcde" gives the body "abc" and the
        // surplus "de".
        if (!connection.buffer.empty() && !LooksLikeRequest(connection.buffer))
        {
            request.surplus = connection.buffer;
            connection.buffer.clear();
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // At the cap the connection is dropped with the request neither recorded nor answered.
            if (m_Requests.size() >= m_Options.requestCap)
                return;
            // Recorded before the answer goes out, so a client that has its answer finds its
            // request in the log.
            m_Requests.push_back(request);
        }
        if (!Respond(connection, request))
            return;
    }
}

// Returns whether the connection can carry another request; false makes the caller drop it.
bool LoopbackHttpServer::Respond(Connection& connection, const Request& request)
{
    // A copy, so that the lock is not held while waiting or writing and changes below leave the
    // stored route alone.
    Route route;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Routes ignore the query: "/a?x=1" is looked up as "/a". Without a question mark the
        // whole target is used.
        const std::string path = request.target.substr(0, request.target.find('?'));
        auto queued = m_Queued.find(path);
        auto found = m_Routes.find(path);
        if (queued != m_Queued.end() && !queued->second.empty())
        {
            route = queued->second.front();
            if (queued->second.size() > 1)
                queued->second.erase(queued->second.begin());
            else
                m_Repeating[path] = true;
        }
        else if (found != m_Routes.end())
            route = found->second;
        else
        {
            route.status = 404;
            route.body = "not found";
        }
    }
    if (route.held)
    {
        // A bounded wait for the test's release; the path is the one the route was found under.
        const std::string path = request.target.substr(0, request.target.find('?'));
        // Shared with the waiting list, so that Release can set it from the test's thread. Both
        // sides touch it only under m_Mutex.
        std::shared_ptr<bool> released = std::make_shared<bool>(false);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            int& releases = m_Releases[path];
            if (releases > 0)
            {
                --releases;
                *released = true;
            }
            else
            {
                m_Waiting[path].push_back(released);
            }
        }
        // 120000 / 50 = 2400 steps of 50 ms, cut short by a release or by Stop.
        for (int wait = 0; wait < kHeldAnswerMilliseconds / (kMaxWaitMilliseconds / 100) && !m_Stopping; ++wait)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (*released)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kMaxWaitMilliseconds / 100));
        }
        {
            // One that gave up waiting takes no later release.
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Removal and the last look at the flag share one lock, so a release that slipped in
            // after the final step still counts. If it was released, it is already off the list
            // and this does nothing.
            m_Waiting[path].remove(released);
            if (!*released)
                return false;
        }
    }
    // With matching credentials the kind stays as it is and the route's own status and body go out
    // through the fixed answer at the end.
    if (route.kind == Route::kBasicAuth &&
        request.Header("Authorization") != "Basic " + Base64(route.user + ":" + route.password))
    {
        route.kind = Route::kFixed;
        route.status = 401;
        route.headers.emplace_back("WWW-Authenticate", "Basic realm=\"loopback\"");
        route.body = "denied";
    }
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) + "\r\n";
    for (const auto& [name, value] : route.headers)
        head += name + ": " + value + "\r\n";
    switch (route.kind)
    {
    case Route::kCloseDelimited:
        // With no length given, the close itself marks the end of the body, hence the false.
        head += "Connection: close\r\n\r\n";
        connection.Write(head + route.body);
        return false;
    case Route::kChunked:
    {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        std::string out = head;
        // The body "abcdefg" in chunks of 3 goes out as pieces of 3, 3 and 1 bytes, each after its
        // size in hexadecimal, then a zero chunk. chunkSize is the loop's step and must be above
        // zero.
        for (size_t at = 0; at < route.body.size(); at += route.chunkSize)
        {
            const std::string piece = route.body.substr(at, route.chunkSize);
            char size[32];
            std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
            out += size + piece + "\r\n";
        }
        out += "0\r\n\r\n";
        return connection.Write(out);
    }
    case Route::kTrickle:
    {
        head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n\r\n";
        if (!connection.Write(head))
            return false;
        for (size_t at = 0; at < route.body.size() && !m_Stopping; at += route.chunkSize)
        {
            // The pause is a bounded wait on the socket, which also notices the client leaving.
            pollfd entry{connection.fd, POLLIN, 0};
            // No pause before the first piece. If the client sends something meanwhile, the pause
            // ends early and the bytes stay buffered for the next request.
            if (at > 0 && poll(&entry, 1, route.intervalMilliseconds) > 0 && connection.Read(0) == 0)
                return false;
            if (!connection.Write(route.body.substr(at, route.chunkSize)))
                return false;
        }
        return true;
    }
    case Route::kSilence:
        // Declares at least 100 bytes: after a body of 20 the client is left waiting for 80 that
        // do not come.
        head += "Content-Length: " + std::to_string(std::max<size_t>(route.body.size(), 100)) + "\r\n\r\n";
        connection.Write(head + route.body);
        // Up to 12 waits of 500 ms, about 6 s, ending sooner if the client leaves.
        for (int wait = 0; wait < kSilenceWaits && !m_Stopping; ++wait)
            if (connection.Read(kMaxWaitMilliseconds / 10) == 0)
                break;
        return false;
    case Route::kFixed:
    case Route::kBasicAuth:
        break;
    }
    // A declaredLength of zero or more replaces the true length. Declaring 10 for a body of 5
    // leaves the client expecting 5 more, so the connection is closed afterwards, as the two sides
    // no longer agree where the next answer starts.
    const bool lying = route.declaredLength >= 0;
    head += "Content-Length: " + std::to_string(lying ? route.declaredLength : static_cast<int64_t>(route.body.size())) +
            "\r\n\r\n";
    const bool written = connection.Write(head + route.body);
    return written && !lying;
}
