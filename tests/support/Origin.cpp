/*
 * Runs an HTTP server whose answers a hook can delay, cut, stall or slow down. Listener hands each
 * connection to HttpProtocol, which lets cpp-httplib parse the requests and passes each one to
 * Origin::Impl::Answer. Answer logs the request, finds a body, lets the hook change the response,
 * settles status and range, and leaves a callback with which cpp-httplib later sends the body
 * through a FaultyWriter. One mutex guards the bodies, the folder, the hook and the log, while the
 * shared rate and the count of stall releases are atomics that writers under way read again as
 * they go.
 */
#include "support/Origin.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "support/Files.h"
#include "support/Listener.h"

// cpp-httplib comes compiled, so the thread sanitizer sees its memcmp calls but not the guards of its static tables.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    // The sanitizer's runtime finds this function by its plain name, hence the C linkage and the
    // default visibility.
    return "called_from_lib:libcpp-httplib.so\n";
}

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kMaxPieceBytes = 256 * 1024;
constexpr milliseconds kStallCheckPeriod{5};
// A type that cpp-httplib does not compress behind the test's back.
constexpr char kContentType[] = "application/octet-stream";

// Spaces out writes so that together they keep to a rate.
class Pacer {
public:
    explicit Pacer(uint64_t bytesPerSecond = 0) : m_rate(bytesPerSecond) {}

    void SetRate(uint64_t bytesPerSecond) { m_rate = bytesPerSecond; }

    // Small enough for a change of rate to show at once.
    size_t PieceBytes() const
    {
        constexpr uint64_t kPiecesPerSecond = 100;
        // Read once, since another thread may set the rate to 0 between the test and the division.
        const uint64_t rate = m_rate;
        if (rate == 0) return kMaxPieceBytes;
        // A hundredth of a second's worth: 1,000,000 bytes per second gives pieces of 10,000. The
        // lower bound of 1 keeps rates under 100 from yielding empty pieces, with which Write
        // would never advance.
        return static_cast<size_t>(std::clamp<uint64_t>(rate / kPiecesPerSecond, 1, kMaxPieceBytes));
    }

    // How long to wait before sending so many bytes.
    milliseconds Reserve(size_t bytes)
    {
        const uint64_t rate = m_rate;
        if (rate == 0) return {};
        // A writer that woke late may catch up this much, or a busy machine would lower the rate.
        constexpr milliseconds kSlack{10};
        const std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        // m_busyUntil is the moment at which all bytes reserved so far are through, so concurrent
        // writers queue behind each other. At 100,000 bytes per second, 1000 bytes take 10 ms:
        // after an idle spell the slack absorbs them and the wait is 0, and a second reservation
        // at the same moment waits 10 ms.
        m_busyUntil = std::max(m_busyUntil, now - kSlack) + std::chrono::microseconds(bytes * 1'000'000ULL / rate);
        return std::chrono::ceil<milliseconds>(m_busyUntil - now);
    }

private:
    std::atomic<uint64_t> m_rate;
    std::mutex m_mutex;
    // Guarded by m_mutex; the rate is atomic instead, so that SetRate need not wait for a writer.
    Clock::time_point m_busyUntil;
};

// Sends one body with the faults and the limits that its response asks for.
class FaultyWriter final : public BodyWriter {
public:
    FaultyWriter(const Response& response, Connection& connection, httplib::DataSink& sink, Pacer& link,
                 std::function<bool()> stallReleased)
        : m_response(response),
          m_connection(connection),
          m_sink(sink),
          m_link(link),
          m_own(response.bytesPerSecond),
          m_stallReleased(std::move(stallReleased))
    {
    }

    // Sends in pieces that end exactly on a cut or stall mark, because PassFaults compares for
    // equality and would miss a mark that was stepped over. With cutAfter at 1000 and a body of
    // 1500 bytes, the first piece is at most 1000 bytes and nothing follows the mark. The faults
    // are checked before the emptiness of the input, so a mark at 0 or at the very end of the body
    // takes effect too.
    bool Write(std::string_view bytes) override
    {
        while (PassFaults() && !bytes.empty()) {
            const size_t size = std::min({bytes.size(), m_link.PieceBytes(), m_own.PieceBytes(),
                                          BytesBefore(m_response.cutAfter), BytesBefore(m_response.stallAfter)});
            // Both pacers must book the piece, even though only the longer wait counts.
            m_open = Sleep(std::max(m_link.Reserve(size), m_own.Reserve(size))) && m_sink.write(bytes.data(), size);
            m_sent += size;
            bytes.remove_prefix(size);
        }
        return m_open;
    }

    bool Sleep(milliseconds duration) override { return m_open = m_open && m_connection.Sleep(duration); }

    bool IsOpen() const { return m_open; }

private:
    // An absent mark compares as less than any number, so it sets no limit, and neither does one
    // already reached.
    size_t BytesBefore(std::optional<size_t> mark) const { return mark > m_sent ? *mark - m_sent : SIZE_MAX; }

    // Waits out a stall by polling, which also notices a client that leaves. The stall comes
    // before the cut, so with both marks at the same byte the connection falls silent first and
    // closes after the release.
    bool PassFaults()
    {
        while (m_open && m_response.stallAfter == m_sent && !m_stallReleased()) Sleep(kStallCheckPeriod);
        if (m_response.cutAfter == m_sent) m_open = false;
        return m_open;
    }

    const Response& m_response;
    Connection& m_connection;
    httplib::DataSink& m_sink;
    Pacer& m_link;
    // Private to this response, whereas m_link is shared by the whole origin.
    Pacer m_own;
    std::function<bool()> m_stallReleased;
    size_t m_sent = 0;
    bool m_open = true;
};

// cpp-httplib's view of a connection. It reads byte by byte, hence the buffer.
class ConnectionStream final : public httplib::Stream {
public:
    explicit ConnectionStream(Connection& connection) : m_connection(connection) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    void get_remote_ip_and_port(std::string&, int&) const override {}
    void get_local_ip_and_port(std::string&, int&) const override {}
    socket_t socket() const override { return INVALID_SOCKET; }

    // Refills only when the buffer is used up, as m_unread points into it. It may return less than
    // was asked for, and -1 once the connection yields nothing more.
    ssize_t read(char* data, size_t size) override
    {
        if (m_unread.empty()) {
            const ssize_t count = m_connection.Read(m_buffer, sizeof m_buffer);
            if (count <= 0) return -1;
            m_unread = {m_buffer, static_cast<size_t>(count)};
        }
        const size_t count = m_unread.copy(data, size);
        m_unread.remove_prefix(count);
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* data, size_t size) override
    {
        return m_connection.Write(data, size) ? static_cast<ssize_t>(size) : -1;
    }

private:
    Connection& m_connection;
    char m_buffer[4096];
    std::string_view m_unread;
};

// cpp-httplib's constructor has the whole process ignore SIGPIPE, which would hide one that the engine raises.
struct BrokenPipeAction {
    // Runs before cpp-httplib's constructor because HttpProtocol names this base first; in the
    // other order it would save the changed action.
    BrokenPipeAction() { sigaction(SIGPIPE, nullptr, &saved); }
    void Restore() const { sigaction(SIGPIPE, &saved, nullptr); }
    struct sigaction saved {};
};

// Reads requests and writes responses on any number of connections at once.
class HttpProtocol final : private BrokenPipeAction, private httplib::Server {
public:
    using Answer = std::function<void(Connection&, const httplib::Request&, httplib::Response&)>;

    explicit HttpProtocol(const Answer& answer)
    {
        Restore();
        svr_sock_ = 0;  // any valid descriptor, or it takes itself for stopped and sends no body
        // Answering before routing catches every path and method. The handler is not told which
        // connection it serves, so it takes that from the thread.
        set_pre_routing_handler([answer](const httplib::Request& in, httplib::Response& out) {
            answer(*t_connection, in, out);
            return HandlerResponse::Handled;
        });
    }

    void Serve(Connection& connection)
    {
        t_connection = &connection;
        // One stream for the whole connection: its buffer may already hold the start of the next
        // request.
        ConnectionStream stream(connection);
        // SelectBody applies the range itself. Left in place, the parsed ranges would make
        // cpp-httplib cut the body a second time; the header itself stays for ToRequest to read.
        const auto leaveRangesToUs = [](httplib::Request& request) { request.ranges.clear(); };
        bool closed = false;
        while (!closed && process_request(stream, false, closed, leaveRangesToUs)) continue;
    }

private:
    // Set by Serve for the thread it runs on, so a thread can serve only one connection at a time.
    static inline thread_local Connection* t_connection = nullptr;
};

Request ToRequest(const httplib::Request& in)
{
    Request request;
    request.method = in.method;
    request.path = in.path;
    if (const size_t mark = in.target.find('?'); mark != std::string::npos) request.query = in.target.substr(mark + 1);
    for (const auto& [name, value] : in.headers) {
        std::string lowerCase = name;
        for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        request.headers[lowerCase] = value;
    }
    const std::string range = request.Header("range");
    // Without a '=', npos + 1 wraps round to 0 and the text stays whole, so a missing header gives
    // an empty range.
    request.range = range.substr(range.find('=') + 1);
    return request;
}

std::string HttpDate(int64_t seconds)
{
    const auto time = static_cast<time_t>(seconds);
    tm parts{};
    char text[64];
    return {text, strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", gmtime_r(&time, &parts))};
}

// Settles the status where the hook left it open, and answers the part of the body to send.
std::string_view SelectBody(const Request& request, Response& response)
{
    const std::string_view whole = response.body ? std::string_view(*response.body) : std::string_view();
    if (response.status != 0) return whole;

    response.status = response.body || response.produce ? 200 : 404;
    if (!response.body || response.produce || response.ignoreRange || request.range.empty()) return whole;

    // An open range such as "100-" sets only the first number, and last keeps its maximum until it
    // is limited to the body's end. Of 1000 bytes, "900-1999" becomes 900-999: status 206 and 100
    // bytes. A start at 1000 gets 416, and a reversed range is ignored.
    unsigned long long first = 0;
    unsigned long long last = ULLONG_MAX;
    if (sscanf(request.range.c_str(), "%llu-%llu", &first, &last) < 1 || last < first) return whole;
    const std::string length = std::to_string(whole.size());
    if (first >= whole.size()) {
        response.status = 416;
        response.headers.emplace("Content-Range", "bytes */" + length);
        return {};
    }
    last = std::min<unsigned long long>(last, whole.size() - 1);
    response.status = 206;
    response.headers.emplace("Content-Range",
                             "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + length);
    return whole.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
}

}  // namespace

std::string Request::Header(const std::string& lowerCaseName) const
{
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

void Response::SetBody(std::string bytes)
{
    body = std::make_shared<const std::string>(std::move(bytes));
}

void Response::Redirect(const std::string& location, int redirectStatus)
{
    status = redirectStatus;
    // A status other than 0 sends the body whole, so what is served at this path would otherwise
    // go out with the redirect.
    body = nullptr;
    headers.emplace("Location", location);
}

class Origin::Impl {
public:
    explicit Impl(Scheme scheme)
        : tls(scheme == Scheme::Https ? std::make_unique<TlsIdentity>() : nullptr),
          http([this](Connection& connection, const auto& in, auto& out) { Answer(connection, in, out); }),
          listener(tls.get(), [this](Connection& connection) { http.Serve(connection); })
    {
    }

    std::mutex mutex;  // guards the next five
    std::map<std::string, std::shared_ptr<const std::string>> bodies;
    std::string folder;
    std::shared_ptr<const Hook> hook;
    std::vector<std::shared_ptr<Request>> log;
    std::map<std::string, int> attempts;

    std::atomic<unsigned> stallReleases{0};
    Pacer link;
    const std::unique_ptr<TlsIdentity> tls;
    HttpProtocol http;
    Listener listener;  // last: its threads use all the rest

private:
    void Answer(Connection& connection, const httplib::Request& in, httplib::Response& out)
    {
        // Taken before the hook and the delay, so that a release during either of them already
        // counts for this request.
        const unsigned releasesBefore = stallReleases;
        const std::shared_ptr<Request> request = Record(ToRequest(in));
        Response response = Decide(*request);
        const std::string_view bytes = SelectBody(*request, response);
        {
            // The logged request is shared with Requests(), which may be copying it on another
            // thread.
            const std::lock_guard lock(mutex);
            request->status = response.status;
        }
        if (!connection.Sleep(response.delay) || response.hangUp) connection.Break();

        out.status = response.status;
        out.headers.insert(response.headers.begin(), response.headers.end());
        if (response.date) out.set_header("Date", HttpDate(*response.date));

        // Called after Answer has returned. The copy of the response shares ownership of the body
        // and so keeps the view in bytes valid, even if Serve has replaced that body meanwhile.
        const auto send = [this, &connection, response, bytes, releasesBefore](httplib::DataSink& sink) {
            FaultyWriter writer(response, connection, sink, link, [&] { return stallReleases != releasesBefore; });
            // The empty write applies marks at 0 before the producer starts. IsOpen is asked
            // afterwards because a producer may ignore a false answer.
            if (writer.Write(response.produce ? "" : bytes) && response.produce) response.produce(writer);
            return writer.IsOpen();
        };
        if (response.produce || response.chunked) {
            out.set_chunked_content_provider(kContentType, [send](size_t, httplib::DataSink& sink) {
                const bool whole = send(sink);
                // Only a complete body gets the final chunk, so a client can tell that a cut one
                // is incomplete.
                if (whole) sink.done();
                return whole;
            });
        } else if (!bytes.empty()) {
            // The offset and length go unused, as a single call sends the entire body. An empty
            // body without chunking never gets here, so cut and stall marks do nothing for it.
            out.set_content_provider(bytes.size(), kContentType,
                                     [send](size_t, size_t, httplib::DataSink& sink) { return send(sink); });
        }
    }

    std::shared_ptr<Request> Record(Request request)
    {
        const std::lock_guard lock(mutex);
        // Counts by path alone, so requests that differ only in their query share one count.
        request.attempt = ++attempts[request.path];
        // The shared pointer keeps the request alive for Answer when ClearRequests empties the log
        // in the meantime.
        return log.emplace_back(std::make_shared<Request>(std::move(request)));
    }

    Response Decide(const Request& request)
    {
        Response response;
        response.date = time(nullptr);
        std::unique_lock lock(mutex);
        if (const auto found = bodies.find(request.path); found != bodies.end()) response.body = found->second;
        const std::string file = folder.empty() ? "" : folder + request.path;
        const std::shared_ptr<const Hook> currentHook = hook;
        // The hook must run unlocked: it may call the origin's own operations, which take this
        // mutex. The pointer copied above keeps it alive if SetHook replaces it while it runs.
        lock.unlock();

        if (!response.body && std::filesystem::is_regular_file(file)) response.SetBody(ReadFile(file));
        if (currentHook && *currentHook) (*currentHook)(request, response);
        return response;
    }
};

Origin::Origin(Scheme scheme) : m_impl(std::make_unique<Impl>(scheme)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
Origin::~Origin() = default;

int Origin::Port() const
{
    return m_impl->listener.Port();
}

std::string Origin::Url(const std::string& path) const
{
    return (m_impl->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(Port()) + path;
}

std::string Origin::CertificatePem() const
{
    return m_impl->tls ? m_impl->tls->CertificatePem() : std::string();
}

void Origin::Serve(const std::string& path, std::string body)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->bodies[path] = std::make_shared<const std::string>(std::move(body));
}

void Origin::ServeFolder(const std::string& folder)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->folder = folder;
}

void Origin::SetHook(Hook hook)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->hook = std::make_shared<const Hook>(std::move(hook));
}

void Origin::Throttle(uint64_t bytesPerSecond)
{
    // Needs no lock. Writers read the rate anew for their next piece, though a wait already begun
    // runs its course.
    m_impl->link.SetRate(bytesPerSecond);
}

void Origin::ReleaseStalls()
{
    // A count needs no resetting: stalled writers see that it differs from the value noted at
    // their request, while later requests note the new value and can stall again.
    ++m_impl->stallReleases;
}

std::vector<Request> Origin::Requests() const
{
    // Copies the requests themselves under the lock, since a status may still be filled in later.
    const std::lock_guard lock(m_impl->mutex);
    std::vector<Request> requests;
    for (const auto& request : m_impl->log) requests.push_back(*request);
    return requests;
}

std::vector<Request> Origin::Requests(const std::string& path) const
{
    const std::lock_guard lock(m_impl->mutex);
    std::vector<Request> requests;
    for (const auto& request : m_impl->log) {
        if (request->path == path) requests.push_back(*request);
    }
    return requests;
}

void Origin::ClearRequests()
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->log.clear();
    // The next request for any path is attempt 1 again, which matters to hooks that go by the
    // attempt.
    m_impl->attempts.clear();
}

}  // namespace testsupport
