#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the URL loading tests: a thread per connection, so
// several are served at once, scripted routes, every request recorded. Plain or TLS (a key and a self-signed certificate made at start). Every
// socket wait is bounded, and after the request cap it answers nothing more.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackHttpServer
{
public:
    struct Route
    {
        enum Kind
        {
            kFixed,          // status, headers, "Content-Length" and the body
            kCloseDelimited, // no length: the body ends with the connection
            kChunked,        // the body in chunks of chunkSize
            kBasicAuth,      // 401 with a Basic challenge until user/password come, then the body
            kTrickle,        // a length, then chunkSize bytes every intervalMilliseconds
            kSilence,        // the headers with a length, then nothing until the client leaves
        };
        Kind kind = kFixed;
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        // kFixed: announced instead of the body's size; the connection closes after the body.
        int64_t declaredLength = -1;
        size_t chunkSize = 1;
        int intervalMilliseconds = 50;
        std::string user;
        std::string password;
        // Sent only once the test releases it (Release), so an answer can come late.
        bool held = false;
    };
    struct Request
    {
        std::string line;
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Bytes after the declared body that start no request.
        std::string surplus;
        // The value of the first header of that name (any case), or "".
        std::string Header(const std::string& name) const;
        bool HasHeader(const std::string& name) const;
    };
    struct Options
    {
        bool tls = false;
        // The certificate's names.
        std::vector<std::string> dnsNames = {"localhost"};
        std::vector<std::string> ipAddresses = {"127.0.0.1"};
        size_t requestCap = 64;
    };

    explicit LoopbackHttpServer(Options options);
    LoopbackHttpServer() : LoopbackHttpServer(Options()) {}
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Listens and starts the thread; false (with Error) when it cannot.
    bool Start();
    void Stop();
    const std::string& Error() const { return m_Error; }

    void AddRoute(const std::string& path, Route route);
    // Answers queued for the path, one per request in order; the last repeats until another is
    // queued. They take the place of the path's route.
    void QueueRoute(const std::string& path, Route route);
    // Lets one of the path's held answers go: the one that has waited longest, or the next to come.
    void Release(const std::string& path);
    // A 302 to the location.
    void AddRedirect(const std::string& path, const std::string& location);

    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const;
    // The certificate in PEM, for the layer's trust-anchor hook.
    const std::string& CertificatePem() const { return m_CertificatePem; }

    std::vector<Request> Requests() const;
    size_t RequestCount() const;

private:
    struct Connection;
    void Serve();
    void ServeConnection(Connection& connection);
    bool Respond(Connection& connection, const Request& request);
    bool MakeCertificate();

    Options m_Options;
    std::string m_Error;
    int m_Listener = -1;
    int m_Port = 0;
    std::string m_CertificatePem;
    void* m_SslContext = nullptr;
    std::thread m_Thread;
    std::mutex m_ConnectionsMutex;
    std::vector<std::thread> m_ConnectionThreads;
    std::atomic<bool> m_Stopping{false};
    mutable std::mutex m_Mutex;
    std::map<std::string, Route> m_Routes;
    std::map<std::string, std::vector<Route>> m_Queued;
    std::map<std::string, bool> m_Repeating;
    // Releases given before any held answer of the path waited, and the held answers waiting in
    // the order they came.
    std::map<std::string, int> m_Releases;
    std::map<std::string, std::list<std::shared_ptr<bool>>> m_Waiting;
    std::vector<Request> m_Requests;
};
