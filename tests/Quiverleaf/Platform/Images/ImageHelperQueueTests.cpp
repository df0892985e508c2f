// Images through the preparation queue and the helper together: costly, lying or slow images beside cheap ones, a
// busy machine, and the queue's end.
#include "Quiverleaf/Platform/Images/ImageHelperTestSupport.h"
#include "Quiverleaf/Support/MainLoopWait.h"

namespace quiverleaf {
namespace ImageHelperQueueTests {

using namespace ImageHelperTests;

// Keeps every processor busy for as long as it lives.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int index = 0; index < count; ++index) {
            loops_.emplace_back([](std::stop_token stop) {
                while (!stop.stop_requested()) {
                }
            });
        }
    }

private:
    std::vector<std::jthread> loops_;
};

TEST(ImageHelperProcessTest, PhotosOfCameraSizesDrawAsThumbnailsAlsoOnABusyMachine) {
    const auto photos = testing::cameraPhotos();
    // A busy loop on each of the machine's processors: the photos are drawn all the same, later if need be. How
    // long they take is the image bench's figure.
    cpu_set_t allowed;
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 2;
    for (int busy : {0, processors}) {
        BusyLoops loops(busy);
        for (const auto& photo : photos) {
            SCOPED_TRACE(std::string(photo.name) + " beside " + std::to_string(busy) + " busy loops");
            ASSERT_FALSE(photo.data.empty());
            ASSERT_LE(photo.data.size(), std::size_t{ImageHelperProtocol::kMaximumDataBytes});
            // As the application draws a thumbnail: through the queue, which tries a drawing that ran out of time
            // again once the machine is quiet, or after half a minute.
            MainLoopScheduler scheduler;
            WorkerPool pool;
            ImagePreparationQueue queue(scheduler, ImagePreparationQueue::laneOf(pool));
            std::optional<ImagePreparationQueue::Outcome<Bitmap>> answer;
            ImageResourceDecoder::image(queue, std::make_shared<const Bytes>(photo.data), photo.type, 512,
                                        [&](auto outcome) { answer = std::move(outcome); });
            ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }, std::chrono::minutes(5)));
            Drawn drawn;
            if (auto* bitmap = std::get_if<Bitmap>(&*answer)) drawn.bitmap = *bitmap;
            if (!drawn.bitmap) {
                try {
                    std::rethrow_exception(std::get<std::exception_ptr>(*answer));
                } catch (const ImageResourceError& error) {
                    drawn.failure = error.errorCase();
                } catch (...) {
                }
            }
            ASSERT_TRUE(drawn.bitmap) << describe(drawn);
            EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), photo.width);
            EXPECT_EQ(gdk_pixbuf_get_height(drawn.bitmap.get()), photo.height);
        }
    }
}


bool isCase(const ImagePreparationQueue::Outcome<Bitmap>& outcome, Case expected) {
    const auto* error = std::get_if<std::exception_ptr>(&outcome);
    if (!error) return false;
    try {
        std::rethrow_exception(*error);
    } catch (const ImageResourceError& failure) {
        return failure.errorCase() == expected;
    } catch (...) {
    }
    return false;
}

// Four images that take all their processor time hold the four slots until their limit; the next preview is
// drawn once they end.
TEST(ImageHelperProcessTest, FourCostlyImagesEndAndTheNextPreviewIsDrawn) {
    MainLoopScheduler scheduler;
    WorkerPool pool;
    ImagePreparationQueue queue(scheduler, ImagePreparationQueue::laneOf(pool));
    const auto costly = std::make_shared<const Bytes>(bytesOf(selfIntersectingPath(20'000)));
    const auto small = std::make_shared<const Bytes>(bytesOf(testing::kSampleSVG));
    std::vector<std::optional<ImagePreparationQueue::Outcome<Bitmap>>> answers(5);
    std::vector<ImagePreparationQueue::Ticket> tickets;
    for (int index = 0; index < 4; ++index) {
        tickets.push_back(ImageResourceDecoder::image(
            queue, costly, "image/svg+xml", 512, [&, index](auto outcome) { answers[index] = std::move(outcome); }));
    }
    tickets.push_back(ImageResourceDecoder::image(queue, small, "image/svg+xml", 512,
                                                  [&](auto outcome) { answers[4] = std::move(outcome); }));
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answers[4].has_value(); }));
    ASSERT_TRUE(std::holds_alternative<Bitmap>(*answers[4]));
    for (auto& ticket : tickets) ticket.cancel();  // no second try of the costly ones
    // An overdue one gives its slot up before its process has ended: its answer comes once it has.
    ASSERT_TRUE(testing::runMainLoopUntil([&] {
        return queue.active() == 0 && std::all_of(answers.begin(), answers.end(), [](const auto& answer) {
                   return answer.has_value();
               });
    }));
    for (int index = 0; index < 4; ++index) {
        ASSERT_TRUE(answers[index]);
        bool cancelled = false;
        if (const auto* error = std::get_if<std::exception_ptr>(&*answers[index])) {
            try {
                std::rethrow_exception(*error);
            } catch (const quiverbed::CancellationError&) {
                cancelled = true;
            } catch (...) {
            }
        }
        EXPECT_TRUE(std::holds_alternative<Bitmap>(*answers[index]) || isCase(*answers[index], Case::tooCostly) ||
                    cancelled);
    }
}

// Twelve small PNG thumbnails, whose headers tell their sizes, through the queue beside whatever it holds: how many
// were drawn once all are answered.
int drawTwelveSmallThumbnails(ImagePreparationQueue& queue, std::vector<ImagePreparationQueue::Ticket>& tickets) {
    // Shared with the answers, which may outlive this call when they do not all come.
    const auto drawn = std::make_shared<int>(0);
    const auto answered = std::make_shared<int>(0);
    for (int index = 0; index < 12; ++index) {
        const auto picture =
            std::make_shared<const Bytes>(bytesOf(testing::samplePicture("png", 120 + index, 80, index / 12.0)));
        tickets.push_back(ImageResourceDecoder::image(queue, picture, "image/png", 512, [drawn, answered](auto outcome) {
            ++*answered;
            if (std::holds_alternative<Bitmap>(outcome)) ++*drawn;
        }));
    }
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return *answered == 12; }));
    return *drawn;
}

// Two helpers taken over claim a costly size and then sleep: the small thumbnails beside them are all drawn while
// they still sleep, whether the claim is the largest size an image may have (one of them waits for the memory)
// or one that lets both hold a slot.
TEST(ImageHelperProcessTest, TwoLyingHelpersDoNotHoldUpTheSmallThumbnails) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    for (const std::int64_t claim : {ImageResourceDecoder::kLargestPreparationBytes, std::int64_t{64} << 20}) {
        SCOPED_TRACE(claim);
        MainLoopScheduler scheduler;
        WorkerPool pool;
        ImagePreparationQueue queue(scheduler, ImagePreparationQueue::laneOf(pool));
        const auto liar = std::make_shared<const Bytes>(bytesOf("measure as " + std::to_string(claim) + " then sleep"));
        std::vector<ImagePreparationQueue::Ticket> tickets;
        int liarsAnswered = 0;
        for (int index = 0; index < 2; ++index) {
            tickets.push_back(
                ImageResourceDecoder::image(queue, liar, "image/png", 512, [&](auto) { ++liarsAnswered; }));
        }
        EXPECT_EQ(drawTwelveSmallThumbnails(queue, tickets), 12);
        EXPECT_EQ(liarsAnswered, 0) << "the liars sleep until their deadline";
        EXPECT_LE(queue.active(), 2);
        for (auto& ticket : tickets) ticket.cancel();
        ASSERT_TRUE(testing::runMainLoopUntil([&] { return liarsAnswered == 2; }));
    }
}

// Image processes that sleep, or work in short bursts, while they are measured hold only the measuring lanes,
// and only for the time a measurement is lent: the small thumbnails beside them, whose headers tell their sizes,
// are all drawn. In the application's own queue, whose threads are the application's.
TEST(ImageHelperProcessTest, ProcessesSlowToMeasureDoNotHoldUpTheSmallThumbnails) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    for (const auto& [behaviour, count] : {std::pair<const char*, int>{"sleep", 8}, {"burn", 4}}) {
        SCOPED_TRACE(behaviour);
        ImageServices services{std::make_shared<WorkerPool>()};
        auto& queue = services.preparation();
        const auto slow = std::make_shared<const Bytes>(bytesOf(behaviour));
        std::vector<ImagePreparationQueue::Ticket> tickets;
        int slowAnswered = 0;
        for (int index = 0; index < count; ++index) {
            tickets.push_back(ImageResourceDecoder::image(queue, slow, "image/png", 512, [&](auto) { ++slowAnswered; }));
        }
        EXPECT_EQ(drawTwelveSmallThumbnails(queue, tickets), 12);
        for (auto& ticket : tickets) ticket.cancel();
        ASSERT_TRUE(testing::runMainLoopUntil([&] { return slowAnswered == count; }));
    }
}

// The application reads a PNG's size from its header: whatever its image's process would claim, the image is
// granted what those bytes declare.
TEST(ImageHelperProcessTest, APNGIsGrantedWhatItsHeaderDeclaresNotWhatItsProcessClaims) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    // The test helper claims the largest size for any image whose bytes hold these words.
    const auto picture = bytesOf(testing::samplePicture("png", 300, 200) + "claim the largest size");
    EXPECT_EQ(ImageResourceDecoder::preparationBytes(picture, "image/png", 512), 2 * 300 * 200 * 4);
    const auto drawn = drawMeasured(picture, "image/png", 512);
    ASSERT_TRUE(drawn.bitmap) << describe(drawn);
    EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), 300);
}

// An image's process may say that it ran out of time: on a quiet machine its load does not explain that, and the
// image is tried once; on a busy one it is tried again only while another whole try stays within the image's
// total of processor time, which its first try, charged all of its limit, leaves room for once.
TEST(ImageHelperProcessTest, AnImageOutOfTimeIsTriedAgainOnlyWhenTheLoadExplainsItAndWithinItsTotal) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    const auto data = std::make_shared<const Bytes>(bytesOf("say out of time"));
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "a busy machine" : "a quiet machine");
        testing::ManualScheduler scheduler;
        ImagePreparationQueue queue(scheduler, [](std::function<void()> job) { job(); }, [&] { return !busy; });
        std::optional<ImagePreparationQueue::Outcome<Bitmap>> answer;
        ImageResourceDecoder::image(queue, data, "image/png", 512, [&](auto outcome) { answer = std::move(outcome); });
        scheduler.runPending();
        if (busy) {
            EXPECT_FALSE(answer);
            // The machine stays busy: tried again after half a minute, and not a third time.
            scheduler.advance(std::chrono::seconds(30));
            scheduler.runPending();
        }
        ASSERT_TRUE(answer);
        EXPECT_TRUE(isCase(*answer, Case::tooCostly));
    }
}

// At the application's end the queue goes with drawings and measurements in flight: their helpers are ended,
// so the end does not wait for them.
TEST(ImageHelperProcessTest, TheQueuesEndEndsItsHelpersAtOnce) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    MainLoopScheduler scheduler;
    WorkerPool pool;
    auto queue = std::make_unique<ImagePreparationQueue>(scheduler, ImagePreparationQueue::laneOf(pool));
    const auto sleeper = std::make_shared<const Bytes>(bytesOf("sleep"));
    std::vector<ImagePreparationQueue::Ticket> tickets;
    int answered = 0;
    // A raster image sleeps while it is measured, an SVG while it is drawn; nobody waits behind them, so they keep
    // what they hold. Three, which the memory budget lets run at once: a fourth would wait without a helper.
    for (const char* type : {"image/png", "image/png", "image/svg+xml"}) {
        tickets.push_back(ImageResourceDecoder::image(*queue, sleeper, type, 512, [&](auto) { ++answered; }));
    }
    ASSERT_TRUE(testing::runMainLoopUntil([] { return busyHelpers() == 3; }));
    queue.reset();
    // They would sleep until their deadlines, 8 s on; the end does not wait for that.
    EXPECT_TRUE(waitUntil([] { return busyHelpers() == 0; }, std::chrono::seconds(5)));
    for (int turn = 0; turn < 20; ++turn) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(answered, 0);
}


}  // namespace ImageHelperQueueTests
}  // namespace quiverleaf
