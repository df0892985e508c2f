// HTTPS on 127.0.0.1 for tests: terminates TLS with a given certificate and relays the plain bytes to and from a
// LocalHTTPServer, so its scripts (statuses, pauses, holds, truncations) play over TLS unchanged.
// Header-only; link OpenSSL's libssl.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quiverbed::testing {

// Accepts TLS clients on a loopback port and gives each a thread that completes the handshake,
// connects to the backend port and copies bytes both ways until one side ends or the server stops.
// The threads share the TLS context and the atomic stop flag, which they look at between waits of
// about 20 ms, so destruction does not hang on an idle connection. The mutex guards the list of
// relay threads, which the destructor empties and joins before it frees the context.
class LocalTLSServer {
public:
    LocalTLSServer(std::uint16_t backendPort, const std::string& certificateFile, const std::string& keyFile)
        : backendPort_(backendPort) {
        // OpenSSL writes with write(), not send(MSG_NOSIGNAL): a client that hangs up mid-answer (a cancelled
        // request) would otherwise end the whole test process with SIGPIPE instead of failing the write.
        ::signal(SIGPIPE, SIG_IGN);
        context_ = SSL_CTX_new(TLS_server_method());
        if (!context_ || SSL_CTX_use_certificate_chain_file(context_, certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            if (context_) SSL_CTX_free(context_);
            throw std::runtime_error("TLS context failed");
        }
        listener_ = listenOnLoopback(port_);
        // Started last, because the loop uses the listener and its relays use the context; both
        // must be ready by then.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LocalTLSServer() {
        stopping_ = true;
        // The acceptor is joined before the list is taken: once it has ended, no further relay can
        // be added and missed by the joins below.
        acceptor_.join();
        std::vector<std::thread> relays;
        {
            std::lock_guard lock(mutex_);
            relays.swap(relays_);
        }
        for (auto& relay : relays) relay.join();
        ::close(listener_);
        // Each relay creates its SSL object from this context, so it is released only after the
        // last relay has been joined.
        SSL_CTX_free(context_);
    }

    LocalTLSServer(const LocalTLSServer&) = delete;
    LocalTLSServer& operator=(const LocalTLSServer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    static constexpr int kPollMilliseconds = 20;

    // The port stays zero in the zeroed address, so the system picks a free one; getsockname reads
    // it back, and it is stored in host byte order.
    static int listenOnLoopback(std::uint16_t& port) {
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0) throw std::runtime_error("socket failed");
        int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 64) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener);
            throw std::runtime_error("bind/listen failed");
        }
        port = ntohs(address.sin_port);
        return listener;
    }

    void acceptLoop() {
        while (!stopping_) {
            pollfd entry{listener_, POLLIN, 0};
            // The wait is bounded so that the loop gets back to the stop flag; a timeout and a
            // failed poll both just start another round.
            if (::poll(&entry, 1, kPollMilliseconds) <= 0) continue;
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }

    // A short receive timeout lets a blocked TLS read return, so the relay notices a stop.
    static void setReceiveTimeout(int socket) {
        // The field counts microseconds: 20 * 1000 = 20000, which is 20 ms, the same interval as
        // the polls.
        timeval timeout{0, kPollMilliseconds * 1000};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }

    int connectToBackend() const {
        int backend = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (backend < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(backendPort_);
        if (::connect(backend, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(backend);
            // The caller takes -1 as "no backend": it skips the copying and closes the client,
            // which then sees the connection end after a completed handshake.
            return -1;
        }
        return backend;
    }

    // Waits out the handshake, retrying while the short receive timeout interrupts it.
    bool handshake(SSL* ssl) {
        while (!stopping_) {
            const int result = SSL_accept(ssl);
            if (result == 1) return true;
            const int error = SSL_get_error(ssl, result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) break;
        }
        // OpenSSL's error queue belongs to the thread, and SSL_get_error consults it, so old
        // entries could distort the reading of a later result.
        ERR_clear_error();
        return false;
    }

    void relay(int client) {
        setReceiveTimeout(client);
        // Frees the SSL object on every return. SSL_set_fd leaves the socket's ownership with the
        // caller, so the client is closed separately on each path.
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context_), &SSL_free);
        SSL_set_fd(ssl.get(), client);
        if (!handshake(ssl.get())) {
            ::close(client);
            return;
        }
        int backend = connectToBackend();
        char buffer[16 * 1024];
        bool open = backend >= 0;
        while (open && !stopping_) {
            pollfd entries[2] = {{client, POLLIN, 0}, {backend, POLLIN, 0}};
            // Bytes already decrypted sit inside OpenSSL, where poll cannot see them. Waiting on
            // the socket while some are pending could stall a request that has fully arrived.
            if (SSL_pending(ssl.get()) == 0 && ::poll(entries, 2, kPollMilliseconds) <= 0) continue;
            if (SSL_pending(ssl.get()) > 0 || entries[0].revents) {
                const int received = SSL_read(ssl.get(), buffer, sizeof buffer);
                if (received > 0) {
                    open = ::send(backend, buffer, static_cast<std::size_t>(received), MSG_NOSIGNAL) == received;
                } else {
                    const int error = SSL_get_error(ssl.get(), received);
                    // A receive timeout or an incomplete TLS record ends up here as a "want" error
                    // and keeps the relay going; other errors, and the client's orderly close, end
                    // it.
                    open = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
                    ERR_clear_error();
                }
            }
            // When pending bytes made the loop skip poll, revents is still zero from the
            // initialisation, so the backend waits for a later round.
            if (open && entries[1].revents) {
                const ssize_t received = ::recv(backend, buffer, sizeof buffer, 0);
                if (received <= 0) {
                    // The backend has finished or failed: the close notification tells the client
                    // that the TLS stream ended here, even when the scripted answer was cut short.
                    SSL_shutdown(ssl.get());
                    open = false;
                } else {
                    open = SSL_write(ssl.get(), buffer, static_cast<int>(received)) == received;
                }
            }
        }
        if (backend >= 0) ::close(backend);
        ::close(client);
    }

    std::uint16_t backendPort_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::thread acceptor_;
    std::vector<std::thread> relays_;
};

}  // namespace quiverbed::testing
