// The sockets beneath the loopback origin. They are ours rather than cpp-httplib's, whose server can neither break an
// open connection when it stops nor use a descriptor beyond 1023.
#pragma once

#include <openssl/ssl.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace testsupport {

// A TLS server context with a fresh self-signed certificate for 127.0.0.1.
class TlsIdentity {
public:
    TlsIdentity();
    SSL_CTX* Context() const { return m_context.get(); }
    const std::string& CertificatePem() const { return m_pem; }

private:
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> m_context;
    std::string m_pem;
};

// One accepted socket, with blocking reads and writes.
class Connection {
public:
    Connection(int socket, const TlsIdentity* tls);
    ~Connection();

    ssize_t Read(char* data, size_t size);
    bool Write(const char* data, size_t size);
    // False when the connection ends first.
    bool Sleep(std::chrono::milliseconds duration) const;
    // Ends the connection, and any call that blocks on it. Safe from another thread.
    void Break() const;

private:
    const int m_socket;
    std::unique_ptr<SSL, decltype(&SSL_free)> m_tls{nullptr, SSL_free};
};

// Accepts on a free loopback port and serves each connection on a thread of its own.
class Listener {
public:
    Listener(const TlsIdentity* tls, std::function<void(Connection&)> serve);
    ~Listener();

    int Port() const { return m_port; }

private:
    struct Client {
        std::unique_ptr<Connection> connection;
        std::future<void> served;  // last, so that its thread is joined before the connection goes
    };

    void AcceptAll();

    const TlsIdentity* m_tls;
    std::function<void(Connection&)> m_serve;
    int m_socket;
    int m_port = 0;
    std::thread m_acceptor;
};

}  // namespace testsupport
