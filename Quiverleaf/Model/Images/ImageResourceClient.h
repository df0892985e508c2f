// The one place the application obtains image bytes from the network: a memory cache of recent downloads,
// one download per URL however many callers want it, at most four downloads at a time, and a cancellation
// of each caller's own wait.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <variant>

#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"
#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

class ImageResourceClient {
    struct State;

public:
    // A result, or the error it failed with (an ImageResourceError, a transport error or a
    // quiverbed::CancellationError).
    using Outcome = std::variant<ImageResourceResult, std::exception_ptr>;
    using Completion = std::function<void(Outcome)>;
    // Performs one download of the key and calls `done` exactly once, from any thread. A stop request asks it
    // to end early.
    using Transport = std::function<void(const AbsoluteURL& key, std::stop_token stop, Completion done)>;

    // One caller's wait. Dropping it does not cancel.
    class Subscription {
    public:
        Subscription() = default;
        // Answers the caller with a quiverbed::CancellationError at once, unless it was answered already.
        // The download goes on for the other callers; the last one leaving cancels it.
        void cancel() const;

    private:
        friend struct ImageResourceClient::State;
        Subscription(std::weak_ptr<State> client, AbsoluteURL key, std::uint64_t id)
            : client_(std::move(client)), key_(std::move(key)), id_(id) {}
        std::weak_ptr<State> client_;
        AbsoluteURL key_;
        std::uint64_t id_ = 0;
    };

    // Calls back on the scheduler's thread, which must outlive every download.
    ImageResourceClient(Scheduler& scheduler, Transport transport);
    ~ImageResourceClient();

    ImageResourceClient(const ImageResourceClient&) = delete;
    ImageResourceClient& operator=(const ImageResourceClient&) = delete;

    // ImageResourceOperation::fetch on the worker, which should have a thread for each download slot.
    static Transport downloads(std::shared_ptr<BackgroundWorker> worker);
    // The URL without its fragment: URLs that differ only there share one entry and one download.
    static AbsoluteURL cacheKey(std::string_view url);

    // Called on the scheduler's thread. `done` is called exactly once: at once for a URL that fails the URL
    // rule (invalidURL) and for a cache hit, otherwise when the download ends or the caller cancels.
    Subscription resource(const AbsoluteURL& url, Completion done);

    std::size_t subscriberCount(std::string_view url) const;
    std::int64_t cachedByteCount() const;
    int activeRequests() const;

private:
    std::shared_ptr<State> state_;
};

}  // namespace quiverleaf
