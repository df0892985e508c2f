// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: every path answers with a scripted sequence
// of raw bytes, pauses and an optional hold, so a test can play a well-behaved site or a hostile one.
// Header-only, so the benchmarks can use it without a library of their own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quiverbed::testing {

using namespace std::chrono_literals;

struct RecordedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // as received, in order

    // Every value of the header, compared without regard to ASCII case.
    std::vector<std::string> headerValues(std::string_view name) const {
        std::vector<std::string> values;
        for (const auto& [key, value] : headers) {
            if (key.size() != name.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < key.size() && same; ++i) {
                same = std::tolower(static_cast<unsigned char>(key[i])) ==
                       std::tolower(static_cast<unsigned char>(name[i]));
            }
            if (same) values.push_back(value);
        }
        return values;
    }
    std::optional<std::string> header(std::string_view name) const {
        auto values = headerValues(name);
        if (values.empty()) return std::nullopt;
        return values.front();
    }
};

// What the server does on one connection after reading the request: each step waits its pause, then sends
// its bytes; afterwards the connection is closed, or held open until the server stops.
struct Script {
    struct Step {
        std::chrono::milliseconds pause{0};
        std::string bytes;
    };
    std::vector<Step> steps;
    bool holdOpen = false;

    static Script raw(std::string bytes) { return Script{{{0ms, std::move(bytes)}}, false}; }

    // A complete response with Content-Length and "Connection: close"; headers are "Name: value" lines.
    static Script response(int status, std::vector<std::string> headers, const std::string& body) {
        return raw(head(status, headers, body.size()) + body);
    }

    static std::string head(int status, const std::vector<std::string>& headers,
                            std::optional<std::size_t> contentLength) {
        std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
        for (const auto& header : headers) text += header + "\r\n";
        if (contentLength) text += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
        text += "Connection: close\r\n\r\n";
        return text;
    }

    static Script redirect(int status, const std::string& location) {
        return response(status, {"Location: " + location, "Content-Type: text/html"}, "moved");
    }

    Script& then(std::string bytes, std::chrono::milliseconds pause = 0ms) {
        steps.push_back({pause, std::move(bytes)});
        return *this;
    }
    Script& hold() {
        holdOpen = true;
        return *this;
    }
    // Sends the bytes one at a time, `interval` apart.
    Script& trickle(const std::string& bytes, std::chrono::milliseconds interval) {
        for (char c : bytes) steps.push_back({interval, std::string(1, c)});
        return *this;
    }
};

class LocalHTTPServer {
public:
    using Handler = std::function<std::optional<Script>(const RecordedRequest&)>;

    LocalHTTPServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("socket failed");
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("bind/listen failed");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LocalHTTPServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        acceptor_.join();
        std::vector<Connection> connections;
        {
            std::lock_guard lock(mutex_);
            connections.swap(connections_);
        }
        for (auto& connection : connections) connection.thread.join();
        ::close(listener_);
    }

    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(std::string_view target) const { return origin() + std::string(target); }

    // The answer to a request target ("/page?x=1"); a later route for the same target replaces it.
    void route(const std::string& target, Script script) {
        std::lock_guard lock(mutex_);
        routes_[target] = std::move(script);
    }
    // Asked when no route matches; without one (or when it gives nothing) the answer is a plain 404.
    void fallback(Handler handler) {
        std::lock_guard lock(mutex_);
        fallback_ = std::move(handler);
    }

    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t connectionCount() const { return connectionCount_.load(); }
    // The bytes of answers sent so far, over every connection: a test that must act while a body streams waits
    // for some of it.
    std::size_t sentByteCount() const { return sentBytes_.load(); }

private:
    static constexpr std::size_t kMaximumRequestHead = 64 * 1024;
    static constexpr int kPollMilliseconds = 20;

    bool stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Waits up to `pause`, returning early (false) when the server stops.
    bool sleepFor(std::chrono::milliseconds pause) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, pause, [this] { return stopping_; });
    }

    void acceptLoop() {
        while (!stopping()) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, kPollMilliseconds) <= 0) continue;
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            // A large send buffer lets a big response go out in one write, so timings measure the client.
            int sendBuffer = 4 * 1024 * 1024;
            ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
            ++connectionCount_;
            std::lock_guard lock(mutex_);
            // Finished connections are joined as new ones come, so a long benchmark does not pile up threads.
            std::erase_if(connections_, [](Connection& finished) {
                if (!finished.done->load()) return false;
                finished.thread.join();
                return true;
            });
            auto done = std::make_shared<std::atomic<bool>>(false);
            connections_.push_back({std::thread([this, connection, done] {
                                        serve(connection);
                                        done->store(true);
                                    }),
                                    done});
        }
    }

    std::optional<RecordedRequest> readRequest(int connection) {
        std::string buffer;
        char chunk[4096];
        while (buffer.find("\r\n\r\n") == std::string::npos) {
            if (buffer.size() > kMaximumRequestHead || stopping()) return std::nullopt;
            pollfd entry{connection, POLLIN, 0};
            int ready = ::poll(&entry, 1, kPollMilliseconds);
            if (ready < 0) return std::nullopt;
            if (ready == 0) continue;
            ssize_t received = ::recv(connection, chunk, sizeof chunk, 0);
            if (received <= 0) return std::nullopt;
            buffer.append(chunk, static_cast<std::size_t>(received));
        }
        RecordedRequest request;
        std::string_view head(buffer.data(), buffer.find("\r\n\r\n"));
        auto lineEnd = head.find("\r\n");
        std::string_view requestLine = head.substr(0, lineEnd);
        auto firstSpace = requestLine.find(' ');
        auto secondSpace = requestLine.find(' ', firstSpace + 1);
        if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) return std::nullopt;
        request.method = std::string(requestLine.substr(0, firstSpace));
        request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
        while (lineEnd != std::string_view::npos) {
            auto start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? head.npos : lineEnd - start);
            auto colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        return request;
    }

    bool sendAll(int connection, std::string_view bytes) {
        while (!bytes.empty()) {
            if (stopping()) return false;
            pollfd entry{connection, POLLOUT, 0};
            int ready = ::poll(&entry, 1, kPollMilliseconds);
            if (ready < 0) return false;
            if (ready == 0) continue;
            ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            sentBytes_ += static_cast<std::size_t>(sent);
        }
        return true;
    }

    Script scriptFor(const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (auto found = routes_.find(request.target); found != routes_.end()) return found->second;
        if (fallback_) {
            if (auto script = fallback_(request)) return *script;
        }
        return Script::response(404, {"Content-Type: text/plain"}, "not found");
    }

    void serve(int connection) {
        if (auto request = readRequest(connection)) {
            Script script = scriptFor(*request);
            bool open = true;
            for (const auto& step : script.steps) {
                if (step.pause.count() > 0 && !sleepFor(step.pause)) {
                    open = false;
                    break;
                }
                if (!sendAll(connection, step.bytes)) {
                    open = false;
                    break;
                }
            }
            if (open && script.holdOpen) {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_; });
            }
            ::shutdown(connection, SHUT_WR);
            // Let the client read to the end before the socket goes away, so it sees a clean close.
            char sink[1024];
            for (int i = 0; i < 10 && !stopping(); ++i) {
                pollfd entry{connection, POLLIN, 0};
                if (::poll(&entry, 1, kPollMilliseconds) <= 0) continue;
                if (::recv(connection, sink, sizeof sink, 0) <= 0) break;
            }
        }
        ::close(connection);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::thread acceptor_;
    std::vector<Connection> connections_;
    std::map<std::string, Script> routes_;
    Handler fallback_;
    std::vector<RecordedRequest> requests_;
    std::atomic<std::size_t> connectionCount_ = 0;
    std::atomic<std::size_t> sentBytes_ = 0;
};

}  // namespace quiverbed::testing
