/*
 * Serves image requests from a memory cache or from shared downloads. resource() checks the URL,
 * reduces it to a key, then answers from the cache or joins the key's flight. A new flight waits
 * for a slot, runs the transport and has its outcome posted to the scheduler, where it is checked,
 * stored and handed to the subscribers. The state takes no lock, so it may be touched only on the
 * scheduler's thread. Posted outcomes hold the state weakly and find their flight by key and id,
 * so they do nothing to a flight that has been replaced.
 */
#include "Quiverleaf/Model/Images/ImageResourceClient.h"

#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "Quiverleaf/Model/Foundation/ConcurrencySlots.h"
#include "Quiverleaf/Model/Images/ImageResourceOperation.h"

namespace quiverleaf {

namespace {


ImageResourceClient::Outcome cancellation() { return std::make_exception_ptr(quiverbed::CancellationError()); }

// The first non-empty piece of the lower-cased type split at ";", untrimmed; empty when there is none.
std::string mimeEssence(std::string_view mimeType) {
    // Empty pieces are skipped: for ";Image/PNG;q=1" the piece before the first ";" is empty, so
    // the next one, "image/png", is returned. The view points into the lowered string, which must
    // live until the piece is copied.
    auto lowered = quiverbed::toLowercase(mimeType);
    std::string_view rest = lowered;
    while (!rest.empty()) {
        auto semicolon = rest.find(';');
        auto piece = rest.substr(0, semicolon);
        if (!piece.empty()) return std::string(piece);
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return {};
}

// What a transport returned, checked once more against the policy so that no transport can bypass it.
ImageResourceClient::Outcome checked(ImageResourceClient::Outcome outcome) {
    auto* result = std::get_if<ImageResourceResult>(&outcome);
    if (!result) return outcome;
    try {
        ImageResourcePolicy::validate(result->finalURL);
        ImageResourcePolicy::validateSize(static_cast<std::int64_t>(result->data.size()));
        auto essence = mimeEssence(result->mimeType);
        // The essence is not trimmed, so a type with a leading space is refused here.
        if (!essence.starts_with(ImageResourcePolicy::kImageTypePrefix)) throw ImageResourceError::unsupportedType();
        // The name is worked out before the URL and the essence are moved away below.
        auto filename = ImageResourcePolicy::filename(result->finalURL, essence);
        return ImageResourceResult{std::move(result->data), std::move(result->finalURL), std::move(essence),
                                   std::move(filename)};
    } catch (const ImageResourceError&) {
        return std::current_exception();
    }
}

}  // namespace

struct ImageResourceClient::State : std::enable_shared_from_this<State> {
    // One download and the callers sharing it. It stays in flights until it completes or its last
    // subscriber cancels, so a flight in the map has at least one subscriber.
    struct Flight {
        // Tells this flight from a later one for the same key, since a cancelled flight is erased
        // while its transport may still be running.
        std::uint64_t id = 0;
        std::stop_source stop;
        std::optional<ConcurrencySlots::WaiterID> waiter;
        std::map<std::uint64_t, Completion> subscribers;  // in arrival order
    };

    State(Scheduler& scheduler, Transport transport) : scheduler(scheduler), transport(std::move(transport)) {}

    Scheduler& scheduler;
    Transport transport;
    std::map<AbsoluteURL, ImageResourceResult> cache;
    // Holds the same keys as the cache, each once; store() relies on this when it uses the entry
    // of the front key without testing that it was found.
    std::list<AbsoluteURL> recency;  // least recently used first
    // The sum of the data sizes in the cache; keys, types and names are not counted.
    std::int64_t cachedByteCount = 0;
    ConcurrencySlots slots{ImageResourcePolicy::kMaximumConcurrentRequests};
    std::map<AbsoluteURL, Flight> flights;
    // Shared by flights and subscribers and only ever counted up, so an old subscription cannot
    // match a subscriber of a later flight.
    std::uint64_t nextID = 0;

    Subscription subscribe(const AbsoluteURL& key, Completion done) {
        auto subscriber = nextID++;
        if (auto found = flights.find(key); found != flights.end()) {
            found->second.subscribers.emplace(subscriber, std::move(done));
        } else {
            Flight flight;
            flight.id = nextID++;
            flight.subscribers.emplace(subscriber, std::move(done));
            auto flightID = flight.id;
            // The flight must be in the map before download() runs: startTransport() looks it up
            // there and gives the slot back when it finds none.
            flights.emplace(key, std::move(flight));
            download(key, flightID);
        }
        return Subscription(weak_from_this(), key, subscriber);
    }

    Flight* flight(const AbsoluteURL& key, std::uint64_t id) {
        auto found = flights.find(key);
        return found != flights.end() && found->second.id == id ? &found->second : nullptr;
    }

    void download(const AbsoluteURL& key, std::uint64_t flightID) {
        auto waiter = slots.acquire([weak = weak_from_this(), key, flightID] {
            if (auto self = weak.lock()) self->startTransport(key, flightID);
        });
        if (auto* current = flight(key, flightID)) current->waiter = waiter;
    }

    void startTransport(const AbsoluteURL& key, std::uint64_t flightID) {
        auto* current = flight(key, flightID);
        // A slot is already held when this runs, so each path must either start a transport, whose
        // end releases the slot, or release it here.
        if (!current || current->stop.stop_requested()) {
            slots.release();
            return;
        }
        current->waiter.reset();
        // Copies of a stop source share one stop state, so transportEnded() can still see that
        // this flight was cancelled after it has been erased.
        auto stop = current->stop;
        // The worker thread only posts: it never holds the client, so the client always ends on its own thread.
        Scheduler* home = &scheduler;
        transport(key, stop.get_token(), [home, weak = weak_from_this(), key, flightID, stop](Outcome outcome) {
            home->post([weak, key, flightID, stop, outcome = std::move(outcome)]() mutable {
                if (auto self = weak.lock()) self->transportEnded(key, flightID, stop, std::move(outcome));
            });
        });
    }

    void transportEnded(const AbsoluteURL& key, std::uint64_t flightID, const std::stop_source& stop, Outcome outcome) {
        // Released before the stop check, so that cancelled downloads return their slot too. They
        // keep it until their transport has really ended.
        slots.release();
        if (stop.stop_requested()) return;  // nobody waits any more: the outcome is dropped, never cached
        completeFlight(key, flightID, checked(std::move(outcome)));
    }

    void completeFlight(const AbsoluteURL& key, std::uint64_t flightID, Outcome outcome) {
        if (!flight(key, flightID)) return;
        // Taking the flight out first lets a completion request the same key or cancel another
        // subscription without changing the map being walked. Storing before the calls lets such a
        // request hit the cache.
        auto node = flights.extract(key);
        if (auto* result = std::get_if<ImageResourceResult>(&outcome)) store(*result, key);
        for (auto& [id, done] : node.mapped().subscribers) done(outcome);
    }

    void cancelSubscriber(const AbsoluteURL& key, std::uint64_t subscriber) {
        auto found = flights.find(key);
        if (found == flights.end()) return;
        auto& current = found->second;
        auto entry = current.subscribers.find(subscriber);
        if (entry == current.subscribers.end()) return;
        // The completion is moved out and called last, once the flight is up to date or gone, so
        // it may call back into the client.
        auto done = std::move(entry->second);
        current.subscribers.erase(entry);
        if (current.subscribers.empty()) {
            // A flight that still queues gives up its place; one that is running is asked to stop,
            // and its late outcome is dropped in transportEnded().
            if (current.waiter) slots.cancelWaiter(*current.waiter);
            current.stop.request_stop();
            flights.erase(found);
        }
        done(cancellation());
    }

    void store(const ImageResourceResult& result, const AbsoluteURL& key) {
        if (auto found = cache.find(key); found != cache.end()) {
            cachedByteCount -= static_cast<std::int64_t>(found->second.data.size());
            cache.erase(found);
            recency.remove(key);
        }
        const auto size = static_cast<std::int64_t>(result.data.size());
        // With a limit of 100, 90 bytes held and 20 arriving, the oldest entries go until at most
        // 80 bytes remain. The test for an empty list ends the loop when nothing is left to evict.
        while (cachedByteCount + size > ImageResourcePolicy::kMaximumCacheBytes && !recency.empty()) {
            auto oldest = cache.find(recency.front());
            cachedByteCount -= static_cast<std::int64_t>(oldest->second.data.size());
            cache.erase(oldest);
            recency.pop_front();
        }
        cache.emplace(key, result);
        cachedByteCount += size;
        touch(key);
    }

    void touch(const AbsoluteURL& key) {
        recency.remove(key);
        recency.push_back(key);
    }
};

void ImageResourceClient::Subscription::cancel() const {
    if (auto client = client_.lock()) client->cancelSubscriber(key_, id_);
}

ImageResourceClient::ImageResourceClient(Scheduler& scheduler, Transport transport)
    : state_(std::make_shared<State>(scheduler, std::move(transport))) {}

ImageResourceClient::~ImageResourceClient() {
    // Asks the transports still running to end early; once the state is gone, whatever they post
    // is dropped.
    for (auto& [key, flight] : state_->flights) flight.stop.request_stop();
}

ImageResourceClient::Transport ImageResourceClient::downloads(std::shared_ptr<BackgroundWorker> worker) {
    return [worker = std::move(worker)](const AbsoluteURL& key, std::stop_token stop, Completion done) {
        worker->run([key, stop = std::move(stop), done = std::move(done)] {
            try {
                done(ImageResourceOperation::fetch(key, stop));
            } catch (...) {
                done(std::current_exception());
            }
        });
    };
}

AbsoluteURL ImageResourceClient::cacheKey(std::string_view url) {
    auto components = quiverbed::parseURLComponents(url);
    // Text that does not parse is used whole as its own key.
    if (!components) return AbsoluteURL(url);
    components->fragment.reset();
    return quiverbed::composeURL(*components);
}

ImageResourceClient::Subscription ImageResourceClient::resource(const AbsoluteURL& url, Completion done) {
    try {
        ImageResourcePolicy::validate(url);
    } catch (const ImageResourceError&) {
        done(std::current_exception());
        return {};
    }
    auto key = cacheKey(url);
    if (auto cached = state_->cache.find(key); cached != state_->cache.end()) {
        state_->touch(key);
        done(cached->second);
        return {};
    }
    return state_->subscribe(key, std::move(done));
}

std::size_t ImageResourceClient::subscriberCount(std::string_view url) const {
    auto found = state_->flights.find(cacheKey(url));
    return found == state_->flights.end() ? 0 : found->second.subscribers.size();
}

std::int64_t ImageResourceClient::cachedByteCount() const { return state_->cachedByteCount; }

// Includes cancelled downloads whose transport has not ended yet.
int ImageResourceClient::activeRequests() const { return state_->slots.active(); }

}  // namespace quiverleaf
