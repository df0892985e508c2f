/*
 * Exercises ImageResourceClient: sharing one download among callers, the limit on concurrent
 * downloads, cancellation, the cache bounded by bytes, and the checks on what a transport returns.
 * Most tests use a fixture whose FakeTransport stores the completion of each download; the test
 * calls it later through finish, which also drains the scheduler so that the client can react.
 * Callers are Answer objects that keep the last outcome and count how often they were answered.
 * The final test replaces both fakes with a local HTTP server, a worker pool and a
 * BlockingScheduler that runs posted work on the test's own thread.
 */
#include "Quiverleaf/Model/Images/ImageResourceClient.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Support/LocalHTTPServer.h"

namespace quiverleaf {
namespace ImageResourceClientTests {

using testing::ManualScheduler;
// Taken from the policy's limit for one image, so the size tests follow that limit. Four images of
// this size fill the cache exactly.
constexpr std::size_t kEightMiB = static_cast<std::size_t>(ImageResourcePolicy::kMaximumBytes);

// A transport that only records its calls; the test decides when and how each download ends.
struct FakeTransport {
    struct Call {
        AbsoluteURL key;
        // Kept so that a test can see whether the client asked for a stop. Nothing here reacts to
        // it, so a cancelled download goes on until the test ends it.
        std::stop_token stop;
        // The download counts as active, and keeps its slot, until this is called.
        ImageResourceClient::Completion done;
    };
    std::vector<Call> calls;

    ImageResourceClient::Transport transport() {
        // Returns without completing, which leaves the download under way. The lambda points to
        // this object, so the FakeTransport must stay where it is.
        return [this](const AbsoluteURL& key, std::stop_token stop, ImageResourceClient::Completion done) {
            calls.push_back({key, std::move(stop), std::move(done)});
        };
    }
};

// The file name is a marker that should never reach a caller: the client works out its own name
// from the final URL and the type, as the expected a.png shows.
ImageResourceResult imageResult(const AbsoluteURL& url, std::size_t size = 4, std::string mimeType = "image/png") {
    return ImageResourceResult{Bytes(size, 7), url, std::move(mimeType), "ignored"};
}

// What one caller was answered with, if anything.
struct Answer {
    // Empty until the first answer arrives, which lets tests tell a waiting caller from a failed
    // one.
    std::optional<ImageResourceClient::Outcome> outcome;
    // Catches a second answer, which the outcome alone would hide by overwriting the first.
    int count = 0;

    // The callback points to this object, so an Answer must neither move nor go away while a call
    // can still arrive. Tests with several callers therefore size their vector up front instead of
    // growing it.
    ImageResourceClient::Completion completion() {
        return [this](ImageResourceClient::Outcome received) {
            outcome = std::move(received);
            ++count;
        };
    }
    // Null both before an answer and after a failure, so a null result alone does not prove that
    // the caller failed.
    const ImageResourceResult* result() const {
        return outcome ? std::get_if<ImageResourceResult>(&*outcome) : nullptr;
    }
    bool cancelled() const { return failedWith<quiverbed::CancellationError>(); }
    // Gives nullopt for no answer, for a success and for an exception of another type; a
    // comparison with an expected error fails in all three cases.
    std::optional<ImageResourceError> imageError() const {
        if (!outcome || !std::holds_alternative<std::exception_ptr>(*outcome)) return std::nullopt;
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(*outcome));
        } catch (const ImageResourceError& error) {
            return error;
        } catch (...) {
        }
        return std::nullopt;
    }
    template <class Error>
    bool failedWith() const {
        // Without this check std::get would throw on a successful result instead of reporting that
        // there was no failure.
        if (!outcome || !std::holds_alternative<std::exception_ptr>(*outcome)) return false;
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(*outcome));
        } catch (const Error&) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

class ImageResourceClientTest : public ::testing::Test {
protected:
    // Ends one download, numbered in the order the transport was called, and then runs the work
    // the client scheduled in response. Cancellations and cache hits are checked without this
    // draining step.
    void finish(std::size_t call, ImageResourceClient::Outcome outcome) {
        fake.calls.at(call).done(std::move(outcome));
        scheduler.runPending();
    }
    // Uses the requested key as the final URL, so the file name follows from the request. The size
    // is what the cache is expected to count.
    void succeed(std::size_t call, std::size_t size = 4) {
        finish(call, imageResult(fake.calls.at(call).key, size));
    }

    // Members are built in this order and destroyed in reverse. The client is made from the
    // scheduler and the fake, so it must come last and is the first to go.
    ManualScheduler scheduler;
    FakeTransport fake;
    ImageResourceClient client{scheduler, fake.transport()};
};

TEST_F(ImageResourceClientTest, ConcurrentCallsForOneURLShareOneDownload) {
    Answer first, second, third;
    client.resource("https://example.com/a.png", first.completion());
    // Fragments do not tell downloads apart: #one and #two join the download already started for
    // a.png, and subscriberCount below ignores #x in the same way.
    client.resource("https://example.com/a.png#one", second.completion());
    client.resource("https://example.com/a.png#two", third.completion());
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].key, "https://example.com/a.png");
    EXPECT_EQ(client.subscriberCount("https://example.com/a.png#x"), 3u);

    succeed(0);
    for (auto* answer : {&first, &second, &third}) {
        ASSERT_TRUE(answer->result());
        EXPECT_EQ(answer->count, 1);
        EXPECT_EQ(answer->result()->filename, "a.png");
    }
    EXPECT_EQ(client.subscriberCount("https://example.com/a.png"), 0u);

    // Answered from the cache at once: no download, no slot.
    Answer fourth;
    client.resource("https://example.com/a.png", fourth.completion());
    EXPECT_TRUE(fourth.result());
    EXPECT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(client.activeRequests(), 0);
}

TEST_F(ImageResourceClientTest, AFifthDownloadWaitsAndWaitersStartInArrivalOrder) {
    std::vector<Answer> answers(6);
    // Six different URLs meet four slots: 0 to 3 reach the transport at once, while 4 and 5 wait
    // in line.
    for (int i = 0; i < 6; ++i) {
        client.resource("https://example.com/" + std::to_string(i) + ".png", answers[i].completion());
    }
    ASSERT_EQ(fake.calls.size(), 4u);
    EXPECT_EQ(client.activeRequests(), 4);

    // Ending any download frees a slot, not just the oldest one. The first waiter takes it and
    // becomes call 4, so the active count is four again.
    succeed(2);
    ASSERT_EQ(fake.calls.size(), 5u);
    EXPECT_EQ(fake.calls[4].key, "https://example.com/4.png");
    EXPECT_EQ(client.activeRequests(), 4);
    EXPECT_TRUE(answers[2].result());

    // A failed download hands on its slot just as a successful one does; otherwise errors would
    // use up the limit.
    finish(0, std::make_exception_ptr(ImageResourceError::httpStatus(500)));
    ASSERT_EQ(fake.calls.size(), 6u);
    EXPECT_EQ(fake.calls[5].key, "https://example.com/5.png");
    EXPECT_EQ(client.activeRequests(), 4);

    // These are the calls not yet ended; 0 and 2 were finished above.
    for (std::size_t call : {1u, 3u, 4u, 5u}) succeed(call);
    EXPECT_EQ(client.activeRequests(), 0);
}

TEST_F(ImageResourceClientTest, CancellingOneOfTwoSubscribersLeavesTheDownloadToTheOther) {
    Answer leaving, staying;
    auto subscription = client.resource("https://example.com/a.png", leaving.completion());
    client.resource("https://example.com/a.png", staying.completion());
    // The leaving caller is answered with a cancellation at once, before the download ends. The
    // stop token stays untouched because one subscriber remains.
    subscription.cancel();
    EXPECT_TRUE(leaving.cancelled());
    EXPECT_FALSE(fake.calls[0].stop.stop_requested());
    EXPECT_EQ(client.subscriberCount("https://example.com/a.png"), 1u);

    succeed(0, 10);
    EXPECT_TRUE(staying.result());
    EXPECT_EQ(leaving.count, 1);
    // The ten bytes are stored although the caller that started the download has left.
    EXPECT_EQ(client.cachedByteCount(), 10);

    subscription.cancel();  // already answered: nothing happens
    EXPECT_EQ(leaving.count, 1);
}

TEST_F(ImageResourceClientTest, CancellingTheOnlySubscriberCancelsTheDownloadAndCachesNothing) {
    Answer only;
    auto subscription = client.resource("https://example.com/a.png", only.completion());
    subscription.cancel();
    EXPECT_TRUE(only.cancelled());
    EXPECT_TRUE(fake.calls[0].stop.stop_requested());
    EXPECT_EQ(client.subscriberCount("https://example.com/a.png"), 0u);

    Answer again;
    // The first download still holds its slot, but it has been told to stop, so the new caller
    // gets a download of its own instead of joining it.
    client.resource("https://example.com/a.png", again.completion());
    ASSERT_EQ(fake.calls.size(), 2u);

    // The cancelled download ends late: its result reaches nobody and is not cached, but its slot comes back.
    succeed(0, 10);
    EXPECT_EQ(only.count, 1);
    EXPECT_FALSE(again.outcome);
    EXPECT_EQ(client.cachedByteCount(), 0);
    // Two downloads were active; the late end of the first gives back one slot and leaves the
    // second running.
    EXPECT_EQ(client.activeRequests(), 1);

    succeed(1, 20);
    EXPECT_TRUE(again.result());
    EXPECT_EQ(client.cachedByteCount(), 20);
}

TEST_F(ImageResourceClientTest, CancellingAWaitingDownloadGivesUpItsPlaceInLine) {
    std::vector<Answer> answers(6);
    // Keeps the handles by index, so that entry 4 belongs to 4.png.
    std::vector<ImageResourceClient::Subscription> subscriptions;
    for (int i = 0; i < 6; ++i) {
        subscriptions.push_back(
            client.resource("https://example.com/" + std::to_string(i) + ".png", answers[i].completion()));
    }
    // 4.png is first in line at this point. Once it is withdrawn, the slot freed by call 0 goes to
    // 5.png, and 4.png never reaches the transport.
    subscriptions[4].cancel();
    EXPECT_TRUE(answers[4].cancelled());
    succeed(0);
    ASSERT_EQ(fake.calls.size(), 5u);
    EXPECT_EQ(fake.calls[4].key, "https://example.com/5.png");
    EXPECT_EQ(client.activeRequests(), 4);
}

TEST_F(ImageResourceClientTest, FailuresReachEverySubscriberAndAreNeverCached) {
    Answer first, second;
    client.resource("https://example.com/a.png", first.completion());
    client.resource("https://example.com/a.png", second.completion());
    finish(0, std::make_exception_ptr(ImageResourceError::httpStatus(404)));
    EXPECT_EQ(first.imageError(), ImageResourceError::httpStatus(404));
    EXPECT_EQ(second.imageError(), ImageResourceError::httpStatus(404));
    EXPECT_EQ(client.cachedByteCount(), 0);

    // Had the failure been stored, this caller would be answered from the cache; a second
    // transport call shows that it was not.
    Answer retry;
    client.resource("https://example.com/a.png", retry.completion());
    EXPECT_EQ(fake.calls.size(), 2u);
}

TEST_F(ImageResourceClientTest, CacheKeepsThirtyTwoMiBAndEvictsTheLeastRecentlyUsed) {
    auto url = [](int i) { return "https://example.com/" + std::to_string(i) + ".png"; };
    for (int i = 0; i < 4; ++i) {
        // Can live inside the loop because each download is answered before the iteration ends.
        Answer answer;
        client.resource(url(i), answer.completion());
        succeed(fake.calls.size() - 1, kEightMiB);
    }
    // Four images of 8 MiB make exactly 32 MiB, so the cache is full but nothing has been evicted.
    EXPECT_EQ(client.cachedByteCount(), ImageResourcePolicy::kMaximumCacheBytes);

    // Reading the oldest makes it the most recent, so the second one goes next.
    Answer read;
    client.resource(url(0), read.completion());
    EXPECT_TRUE(read.result());
    EXPECT_EQ(fake.calls.size(), 4u);

    Answer fifth;
    client.resource(url(4), fifth.completion());
    // A fifth image would bring the total to 40 MiB. Image 1 is now the least recently used, and
    // dropping it alone brings the total back to 32 MiB.
    succeed(4, kEightMiB);
    EXPECT_EQ(client.cachedByteCount(), ImageResourcePolicy::kMaximumCacheBytes);

    for (int i : {0, 2, 3, 4}) {
        Answer hit;
        client.resource(url(i), hit.completion());
        EXPECT_TRUE(hit.result()) << i;
    }
    EXPECT_EQ(fake.calls.size(), 5u);
    Answer evicted;
    client.resource(url(1), evicted.completion());
    EXPECT_EQ(fake.calls.size(), 6u);
}

TEST_F(ImageResourceClientTest, TransportResultsAreCheckedAgain) {
    struct Row {
        ImageResourceResult result;
        // Empty when the result is accepted; only then are the type and file name below compared.
        std::optional<ImageResourceError> error;
        std::string mimeType;
        std::string filename;
    };
    // An accepted type is lower-cased and cut to its first non-empty part between semicolons:
    // IMAGE/JPEG becomes image/jpeg, and ;image/gif becomes image/gif. The file extension follows
    // the type and not the URL, so b.jpeg delivered as image/png is named b.png, and a bare b
    // delivered as image/jpeg is named b.jpg.
    const Row rows[] = {
        {imageResult("https://cdn.example.com/x/b.jpeg", 4, "image/png; charset=binary"), std::nullopt, "image/png",
         "b.png"},
        {imageResult("https://cdn.example.com/b", 4, "IMAGE/JPEG"), std::nullopt, "image/jpeg", "b.jpg"},
        {imageResult("https://cdn.example.com/b", 4, ";image/gif"), std::nullopt, "image/gif", "b.gif"},
        {imageResult("ftp://cdn.example.com/b.png"), ImageResourceError::invalidURL(), "", ""},
        {imageResult("https://cdn.example.com/b.png", kEightMiB + 1), ImageResourceError::tooLarge(), "", ""},
        {imageResult("https://cdn.example.com/b.png", 4, "text/html"), ImageResourceError::unsupportedType(), "", ""},
        // The essence is not trimmed: a blank before the type makes it no image type.
        {imageResult("https://cdn.example.com/b.png", 4, " image/png"), ImageResourceError::unsupportedType(), "", ""},
        {imageResult("https://cdn.example.com/b.png", 4, ";;"), ImageResourceError::unsupportedType(), "", ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        Answer answer;
        // Each row asks for its own URL; a shared one would let an accepted row answer later rows
        // from the cache.
        client.resource("https://example.com/" + std::to_string(i), answer.completion());
        finish(fake.calls.size() - 1, row.result);
        if (row.error) {
            EXPECT_EQ(answer.imageError(), row.error) << i;
        } else {
            ASSERT_TRUE(answer.result()) << i;
            EXPECT_EQ(answer.result()->mimeType, row.mimeType) << i;
            EXPECT_EQ(answer.result()->filename, row.filename) << i;
            EXPECT_EQ(answer.result()->finalURL, row.result.finalURL) << i;
        }
    }
    // Refused results must give back their slots as well as accepted ones.
    EXPECT_EQ(client.activeRequests(), 0);
}

TEST_F(ImageResourceClientTest, AnInvalidURLIsRefusedWithoutADownload) {
    // One URL has a scheme other than HTTP, one carries a user name, and one is relative. The
    // refusal is expected at once, without running the scheduler.
    for (const char* url : {"ftp://example.com/a.png", "https://user@example.com/a.png", "/relative.png"}) {
        Answer answer;
        client.resource(url, answer.completion());
        EXPECT_EQ(answer.imageError(), ImageResourceError::invalidURL()) << url;
    }
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ImageResourceClientTest, TransportErrorsPassThroughUnchanged) {
    // The client cannot know a type local to this test, so receiving it shows that the exception
    // is handed on as it is and not converted.
    struct Offline : std::runtime_error {
        Offline() : std::runtime_error("offline") {}
    };
    Answer answer;
    client.resource("https://example.com/a.png", answer.completion());
    finish(0, std::make_exception_ptr(Offline()));
    EXPECT_TRUE(answer.failedWith<Offline>());
}

// Work posted from any thread, run by the test's thread when it waits.
class BlockingScheduler final : public Scheduler {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    // The delay is ignored and the task is queued like any other. The empty handle returned here
    // has no tie to the queued task.
    ScheduledTask schedule(Duration, std::function<void()> task) override {
        post(std::move(task));
        return {};
    }
    // Runs posted work until the condition holds.
    void runUntil(const std::function<bool()>& condition) {
        // The condition is checked on the calling thread between tasks, so it can read data that
        // only those tasks change without a lock. It has to become true through posted work: with
        // an empty queue this waits until something is posted.
        while (!condition()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers wake-ups without cause and also work posted before the wait
                // began, whose notification is already gone.
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs after the lock is released, because a task may post more work and locking the
            // same std::mutex twice on one thread is not allowed.
            task();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
};

TEST(ImageResourceClientDownloadTest, TheDefaultTransportDownloadsOnceForAllCallers) {
    quiverbed::testing::LocalHTTPServer server;
    server.route("/a.png", quiverbed::testing::Script::response(200, {"Content-Type: image/png"}, "png bytes"));
    server.route("/page", quiverbed::testing::Script::response(200, {"Content-Type: text/html"}, "<html>"));
    // The scheduler and pool are declared before the client that uses them, so they are destroyed
    // after it.
    BlockingScheduler scheduler;
    WorkerPool pool;
    // The lane runs as many jobs at once as the client has slots, so the lane's own limit does not
    // hold back a download the client has started.
    ImageResourceClient client(scheduler, ImageResourceClient::downloads(
                                              pool.lane({.running = ImageResourcePolicy::kMaximumConcurrentRequests})));
    Answer first, second, page;
    client.resource(server.url("/a.png"), first.completion());
    client.resource(server.url("/a.png#again"), second.completion());
    client.resource(server.url("/page"), page.completion());
    // Waits for all three callers, since the image and the page may finish in either order.
    scheduler.runUntil([&] { return first.outcome && second.outcome && page.outcome; });
    ASSERT_TRUE(first.result());
    EXPECT_EQ(first.result()->data, Bytes({'p', 'n', 'g', ' ', 'b', 'y', 't', 'e', 's'}));
    EXPECT_EQ(first.result()->mimeType, "image/png");
    EXPECT_TRUE(second.result());
    EXPECT_EQ(page.imageError(), ImageResourceError::unsupportedType());
    // Three callers but two requests: the #again URL shares the download of a.png.
    EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace ImageResourceClientTests
}  // namespace quiverleaf
