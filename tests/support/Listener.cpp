/*
 * Serves loopback connections, plain or over TLS, with blocking calls on one thread per
 * connection. A Listener binds a free port and starts an acceptor thread, which wraps each
 * accepted socket in a Connection and hands it to the serve callback. To stop, shutdown() wakes
 * the acceptor, which breaks the open connections and then waits for their threads. The
 * TlsIdentity is held by pointer and has to outlive the Listener.
 */
#include "support/Listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <list>
#include <stdexcept>

namespace testsupport {
namespace {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Certificate SelfSign(EVP_PKEY* key)
{
    constexpr long kDaySeconds = 24 * 60 * 60;
    Certificate certificate(X509_new(), X509_free);
    X509* x509 = certificate.get();
    X509_set_version(x509, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Valid from a day before now to a day after, so a small difference between clocks does no
    // harm.
    X509_gmtime_adj(X509_getm_notBefore(x509), -kDaySeconds);
    X509_gmtime_adj(X509_getm_notAfter(x509), kDaySeconds);
    X509_set_pubkey(x509, key);

    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("origin"), -1, -1, 0);
    // Subject and issuer are the same name, as the certificate is signed with its own key.
    X509_set_issuer_name(x509, name);
    // Clients that connect to an IP address look for it among the alternative names, not in the
    // common name.
    X509_EXTENSION* address = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(x509, address, -1);
    // X509_add_ext() stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(address);

    // Comes last, because the signature covers all the fields set above.
    if (!X509_sign(x509, key, EVP_sha256())) throw std::runtime_error("cannot sign a certificate");
    return certificate;
}

std::string ToPem(X509* certificate)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(memory.get(), certificate);
    char* text = nullptr;
    const long size = BIO_get_mem_data(memory.get(), &text);
    // The text points into the BIO's memory and is copied into the result before the BIO is freed.
    return {text, static_cast<size_t>(size)};
}

// For this thread and those it starts. The rest of the process still dies of a SIGPIPE, as a host would.
void BlockBrokenPipeSignal()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

TlsIdentity::TlsIdentity() : m_context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free)
{
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const Certificate certificate = SelfSign(key.get());
    // The context takes its own references, so the key and the certificate may go at the end of
    // this constructor.
    SSL_CTX_use_certificate(m_context.get(), certificate.get());
    SSL_CTX_use_PrivateKey(m_context.get(), key.get());
    m_pem = ToPem(certificate.get());
}

Connection::Connection(int socket, const TlsIdentity* tls) : m_socket(socket)
{
    const int on = 1;
    // Sends small writes at once instead of gathering them into larger packets.
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (!tls) return;
    m_tls.reset(SSL_new(tls->Context()));
    SSL_set_fd(m_tls.get(), m_socket);
    SSL_set_accept_state(m_tls.get());  // the first read shakes hands
}

Connection::~Connection()
{
    close(m_socket);
}

// Answers 0 or less when the connection has ended or failed. A plain read is repeated when a
// signal interrupts it.
ssize_t Connection::Read(char* data, size_t size)
{
    if (m_tls) return SSL_read(m_tls.get(), data, static_cast<int>(size));
    return TEMP_FAILURE_RETRY(recv(m_socket, data, size, 0));
}

bool Connection::Write(const char* data, size_t size)
{
    while (size > 0) {
        // One call may take only part of the data: if 4096 of 10000 bytes go out, the next round
        // starts at byte 4096 with 5904 left.
        const ssize_t sent = m_tls ? SSL_write(m_tls.get(), data, static_cast<int>(size))
                                   : TEMP_FAILURE_RETRY(send(m_socket, data, size, 0));
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool Connection::Sleep(std::chrono::milliseconds duration) const
{
    // POLLIN is not asked for, so data from the peer does not cut the sleep short; only the end of
    // the connection does. Zero and negative durations skip poll(), for which a negative timeout
    // means no limit.
    pollfd end{m_socket, POLLRDHUP, 0};
    return duration.count() <= 0 || poll(&end, 1, static_cast<int>(duration.count())) <= 0;
}

void Connection::Break() const
{
    // shutdown() leaves the descriptor open until the destructor, so its number cannot pass to
    // another socket while a thread still uses it.
    shutdown(m_socket, SHUT_RDWR);
}

Listener::Listener(const TlsIdentity* tls, std::function<void(Connection&)> serve)
    : m_tls(tls), m_serve(std::move(serve)), m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    // The port in the address is 0, so the system picks a free one and getsockname() reads it
    // back.
    if (bind(m_socket, generic, size) != 0 || listen(m_socket, SOMAXCONN) != 0 ||
        getsockname(m_socket, generic, &size) != 0) {
        // A constructor that throws gets no destructor call, so the socket is closed by hand.
        close(m_socket);
        throw std::runtime_error("cannot listen on loopback");
    }
    m_port = ntohs(address.sin_port);
    // Started last, when the socket and the port are ready for use.
    m_acceptor = std::thread([this] { AcceptAll(); });
}

Listener::~Listener()
{
    // Wakes the blocked accept4(). The socket is closed only after the join, when the acceptor no
    // longer uses it.
    shutdown(m_socket, SHUT_RDWR);
    m_acceptor.join();
    close(m_socket);
}

void Listener::AcceptAll()
{
    BlockBrokenPipeSignal();
    std::list<Client> clients;
    for (;;) {
        const int socket = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        // A signal or a client that gave up early concerns one call only. Other errors, such as
        // the one after shutdown(), end the loop.
        if (socket < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
        if (socket < 0) break;

        // Drops the clients whose thread has finished, which closes their sockets. This happens
        // only when another connection arrives.
        clients.remove_if([](const Client& client) {
            return client.served.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        Client& client = clients.emplace_back();
        client.connection = std::make_unique<Connection>(socket, m_tls);
        client.served = std::async(std::launch::async, [this, &connection = *client.connection] {
            m_serve(connection);
            // Shows the peer the end at once, although the socket stays open until the client is
            // dropped.
            connection.Break();
        });
    }
    // All are broken before the list goes, as its destruction waits for threads that may be
    // blocked on their sockets.
    for (const Client& client : clients) client.connection->Break();
}

}  // namespace testsupport
