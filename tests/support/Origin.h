// An HTTP or HTTPS server on loopback that a test can make misbehave. Link `test_origin`.
//
//   Origin origin;
//   origin.ServeFolder(media.Path());
//   origin.SetHook([](const Request& request, Response& response) {
//       if (request.path == "/3.m4s" && request.attempt == 1) response.cutAfter = 1000;
//   });
//   Play(origin.Url("/manifest.mpd"));
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct Request {
    std::string method;
    std::string path;                            // decoded
    std::string query;                           // as sent, without the "?"
    std::string range;                           // "100-199" of "Range: bytes=100-199"; empty without one
    std::map<std::string, std::string> headers;  // by lower-case name
    int attempt = 0;                             // 1 for the first request for this path, and so on
    int status = 0;                              // in the log: what was answered; 0 until that is decided

    // Empty when the header was not sent.
    std::string Header(const std::string& lowerCaseName) const;
};

// Both calls answer false once the client has left or the origin is stopping; the producer should then return.
class BodyWriter {
public:
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool Sleep(std::chrono::milliseconds duration) = 0;

protected:
    ~BodyWriter() = default;
};

// The hook gets this filled in with what is served at the request's path, and changes what it likes.
struct Response {
    // 0 answers as a sound server does: 200, 206, 416, or 404 without a body. Any other status sends the body whole.
    int status = 0;
    std::shared_ptr<const std::string> body;
    std::multimap<std::string, std::string> headers;
    std::optional<int64_t> date;  // the Date header, in seconds since the epoch; the real time unless changed

    // In place of `body`: a chunked body, written over time. A Range is ignored.
    std::function<void(BodyWriter&)> produce;

    bool ignoreRange = false;
    bool chunked = false;                // announce no length
    bool hangUp = false;                 // close the connection without a word
    std::chrono::milliseconds delay{0};  // before the status line
    std::optional<size_t> cutAfter;      // close the connection after so many body bytes
    std::optional<size_t> stallAfter;    // fall silent after so many body bytes, until ReleaseStalls
    uint64_t bytesPerSecond = 0;         // a limit for this response alone

    void SetBody(std::string bytes);
    void Redirect(const std::string& location, int redirectStatus = 302);
};

// Every operation may be called from any thread at any time, the hook included.
class Origin {
public:
    enum class Scheme { Http, Https };
    // Runs on the connection's own thread, so several may run at once.
    using Hook = std::function<void(const Request&, Response&)>;

    explicit Origin(Scheme scheme = Scheme::Http);
    // Breaks every connection, so it waits only for hooks that are running. Declare what the hook uses first.
    ~Origin();

    int Port() const;
    std::string Url(const std::string& path = "/") const;
    // With Https: the self-signed certificate for 127.0.0.1, which a client may trust as its CA.
    std::string CertificatePem() const;

    // Paths begin with "/". A body in memory comes before a file of the folder, which is read at every request.
    void Serve(const std::string& path, std::string body);
    void ServeFolder(const std::string& folder);
    void SetHook(Hook hook);

    // The rate that all responses share, those under way too; 0 lifts the limit.
    void Throttle(uint64_t bytesPerSecond);
    // Lets the responses that are stalled, or were asked for by now and will stall, go on.
    void ReleaseStalls();

    // In order of arrival.
    std::vector<Request> Requests() const;
    std::vector<Request> Requests(const std::string& path) const;
    void ClearRequests();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace testsupport
