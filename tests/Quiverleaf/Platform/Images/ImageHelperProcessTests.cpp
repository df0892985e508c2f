#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/SampleImages.h"

namespace quiverleaf {
namespace ImageHelperProcessTests {

using Case = ImageResourceError::Case;
using SteadyClock = std::chrono::steady_clock;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct Drawn {
    Bitmap bitmap;
    std::optional<Case> failure;
    bool cancelled = false;
    std::chrono::milliseconds took{0};
};

Drawn draw(const Bytes& data, std::string_view mimeType, int bound, std::stop_token stop = {}) {
    Drawn drawn;
    const auto start = SteadyClock::now();
    try {
        drawn.bitmap = ImageHelperProcess::prepare(data, mimeType, bound, std::move(stop));
    } catch (const ImageResourceError& error) {
        drawn.failure = error.errorCase();
    } catch (const quiverbed::CancellationError&) {
        drawn.cancelled = true;
    }
    drawn.took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return drawn;
}

// Runs the draws side by side, as the preparation queue's four slots would.
std::vector<Drawn> drawTogether(const std::vector<std::string>& documents, int bound) {
    std::vector<std::future<Drawn>> running;
    for (const auto& document : documents) {
        running.push_back(std::async(std::launch::async, [&document, bound] {
            return draw(bytesOf(document), "image/svg+xml", bound);
        }));
    }
    std::vector<Drawn> drawn;
    for (auto& one : running) drawn.push_back(one.get());
    return drawn;
}

// The test program for the helper, for the length of a test.
class HelperProgram {
public:
    explicit HelperProgram(const char* program) {
        if (const char* old = std::getenv("QUIVERLEAF_IMAGE_HELPER")) old_ = old;
        setenv("QUIVERLEAF_IMAGE_HELPER", program, 1);
    }
    ~HelperProgram() {
        if (old_) {
            setenv("QUIVERLEAF_IMAGE_HELPER", old_->c_str(), 1);
        } else {
            unsetenv("QUIVERLEAF_IMAGE_HELPER");
        }
    }

private:
    std::optional<std::string> old_;
};

std::string svgDocument(const std::string& inner, int side = 1000) {
    const std::string size = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size + "\" viewBox=\"0 0 " +
           size + " " + size + "\">" + inner + "</svg>";
}

// A star of many points, every edge crossing most of the others.
std::string selfIntersectingPath(int points) {
    std::string d = "M";
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * M_PI * static_cast<double>((static_cast<long long>(i) * (points / 2 - 1)) % points) / points;
        d += std::to_string(static_cast<int>(500 + 490 * std::cos(angle))) + " " +
             std::to_string(static_cast<int>(500 + 490 * std::sin(angle))) + (i == 0 ? " L" : " ");
    }
    return svgDocument("<path d=\"" + d + "Z\" fill=\"#246\"/>");
}

// A zig-zag of many points, stroked far wider than the picture with round joins.
std::string wideRoundStroke(int points) {
    std::string d = "M";
    for (int i = 0; i < points; ++i) {
        d += std::to_string((i * 37) % 1000) + " " + std::to_string((i * 61) % 1000) + (i == 0 ? " L" : " ");
    }
    return svgDocument("<path d=\"" + d + "\" fill=\"none\" stroke=\"#246\" stroke-width=\"4000\" stroke-linejoin=\"round\"/>");
}

std::string clippedRectangles(int rectangles) {
    std::string clip = "<clipPath id=\"c\" clipPathUnits=\"userSpaceOnUse\"><path d=\"M0 0";
    for (int i = 0; i < 200; ++i) clip += " L" + std::to_string((i * 97) % 1000) + " " + std::to_string((i * 53) % 1000);
    clip += "Z\"/></clipPath>";
    std::string shapes;
    for (int i = 0; i < rectangles; ++i) {
        shapes += "<rect x=\"" + std::to_string(i % 50) + "\" y=\"" + std::to_string(i % 70) +
                  "\" width=\"950\" height=\"930\" fill=\"#468\" clip-path=\"url(#c)\"/>";
    }
    return svgDocument(clip + shapes);
}

std::string radialGradientRectangles(int rectangles) {
    std::string shapes = "<radialGradient id=\"g\" r=\"0.01\" spreadMethod=\"repeat\"><stop offset=\"0\" "
                         "stop-color=\"#fff\"/><stop offset=\"1\" stop-color=\"#135\"/></radialGradient>";
    for (int i = 0; i < rectangles; ++i) {
        shapes += "<rect x=\"" + std::to_string(i % 40) + "\" y=\"" + std::to_string(i % 30) +
                  "\" width=\"960\" height=\"970\" fill=\"url(#g)\"/>";
    }
    return svgDocument(shapes);
}

// A logo: overlapping half-transparent circles and paths, the way drawing programs export them.
std::string logo(int shapes) {
    std::string inner;
    for (int i = 0; i < shapes; ++i) {
        if (i % 2 == 0) {
            inner += "<circle cx=\"" + std::to_string(20 + (i * 7) % 60) + "\" cy=\"" + std::to_string(20 + (i * 11) % 60) +
                     "\" r=\"18\" fill=\"#2a6\" opacity=\"0.45\"/>";
        } else {
            inner += "<path d=\"M" + std::to_string(i % 50) + " 10 L90 " + std::to_string(30 + i % 60) +
                     " L10 90Z\" fill=\"#c42\" fill-opacity=\".6\" style=\"opacity:0.7\"/>";
        }
    }
    return svgDocument(inner, 100);
}

TEST(ImageHelperProcessTest, CostlySVGsEndWithinTheirBudgetDrawnOrRefused) {
    const std::vector<std::pair<const char*, std::string>> costly = {
        {"self-intersecting path of 10,000 points", selfIntersectingPath(10'000)},
        {"self-intersecting path of 20,000 points", selfIntersectingPath(20'000)},
        {"4,000-point path, stroke-width 4000, round joins", wideRoundStroke(4'000)},
        {"20,000-point path, stroke-width 4000, round joins", wideRoundStroke(20'000)},
        {"3,000 rects under one user-space clip path", clippedRectangles(3'000)},
        {"1,900 rects filled with a repeating radial gradient", radialGradientRectangles(1'900)},
    };
    std::vector<std::string> documents;
    for (const auto& [name, document] : costly) documents.push_back(document);
    // The thumbnail's deadline plus a start and the handing over of the pixels, also on a loaded machine.
    const auto slack = std::chrono::milliseconds(800);
    for (int bound : {512, 4096}) {
        const auto limits = ImageHelperLimits::forBound(bound);
        const auto drawn = drawTogether(documents, bound);
        for (std::size_t index = 0; index < costly.size(); ++index) {
            SCOPED_TRACE(std::string(costly[index].first) + " at " + std::to_string(bound));
            const auto& one = drawn[index];
            EXPECT_TRUE(one.bitmap || one.failure == Case::tooCostly) << static_cast<int>(one.failure.value_or(Case::tooLarge));
            EXPECT_LE(one.took, limits.deadline + slack);
            std::printf("%-52s at %4d px: %s in %lld ms\n", costly[index].first, bound, one.bitmap ? "drawn" : "refused",
                        static_cast<long long>(one.took.count()));
        }
    }
    EXPECT_LE(ImageHelperLimits::forBound(512).deadline + slack, std::chrono::seconds(3));
}

TEST(ImageHelperProcessTest, LimitsScaleWithTheOutputSize) {
    const auto thumbnail = ImageHelperLimits::forBound(512);
    const auto viewer = ImageHelperLimits::forBound(4096);
    EXPECT_LE(thumbnail.addressSpaceBytes, std::int64_t{300} * 1000 * 1000);
    EXPECT_LT(thumbnail.deadline, viewer.deadline);
    EXPECT_LE(thumbnail.processorSeconds, viewer.processorSeconds);
    EXPECT_LE(viewer.deadline, std::chrono::seconds(10));
    if (thumbnail.addressSpaceBytes != 0) {
        EXPECT_LT(thumbnail.addressSpaceBytes, viewer.addressSpaceBytes);
    }
    // The bound is clamped as the decoder clamps it.
    EXPECT_EQ(ImageHelperLimits::forBound(0), ImageHelperLimits::forBound(1));
    EXPECT_EQ(ImageHelperLimits::forBound(10'000), viewer);
}

TEST(ImageHelperProcessTest, LogosOfManyHalfTransparentShapesAreDrawn) {
    for (int shapes : {18, 30, 83}) {
        SCOPED_TRACE(shapes);
        auto drawn = draw(bytesOf(logo(shapes)), "image/svg+xml", 512);
        ASSERT_TRUE(drawn.bitmap) << static_cast<int>(drawn.failure.value_or(Case::tooLarge));
        EXPECT_EQ(gdk_pixbuf_get_width(drawn.bitmap.get()), 512);
        EXPECT_EQ(gdk_pixbuf_get_height(drawn.bitmap.get()), 512);
        // The middle is covered by the shapes: not transparent.
        const guchar* middle = gdk_pixbuf_read_pixels(drawn.bitmap.get()) +
                               256 * gdk_pixbuf_get_rowstride(drawn.bitmap.get()) + 256 * 4;
        EXPECT_GT(middle[3], 0);
    }
}

TEST(ImageHelperProcessTest, AHelperThatMisbehavesEndsInTheMessage) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    const auto deadline = ImageHelperLimits::forBound(512).deadline;
    struct Row {
        const char* input;
        std::optional<Case> failure;
    };
    std::vector<Row> rows = {
        {"crash", Case::tooCostly},
        {"spin", Case::tooCostly},
        // The sandbox refuses sockets, writable files and new processes: it stays an image that is not one.
        {"escape", Case::unsupportedImage},
    };
    if (ImageHelperLimits::forBound(512).addressSpaceBytes != 0) rows.push_back({"hog", Case::tooCostly});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        auto drawn = draw(bytesOf(row.input), "image/png", 512);
        EXPECT_FALSE(drawn.bitmap);
        EXPECT_EQ(drawn.failure, row.failure);
        EXPECT_LE(drawn.took, deadline + std::chrono::milliseconds(800));
        // A fresh helper draws the next image.
        auto next = draw(bytesOf(testing::kSampleSVG), "image/svg+xml", 64);
        ASSERT_TRUE(next.bitmap);
        EXPECT_EQ(gdk_pixbuf_get_width(next.bitmap.get()), 64);
    }
    EXPECT_EQ(ImageResourceError::tooCostly().message(), "This image is too costly to draw.");
}

TEST(ImageHelperProcessTest, AMissingHelperRefusesTheImage) {
    HelperProgram missing("/nonexistent/quiverleaf-image-helper");
    EXPECT_EQ(draw(bytesOf(testing::kSampleSVG), "image/svg+xml", 64).failure, Case::unsupportedImage);
}

TEST(ImageHelperProcessTest, AStopKillsTheHelperAtOnce) {
    HelperProgram hooks(QUIVERLEAF_IMAGE_HELPER_TEST_HOOKS_PROGRAM);
    std::stop_source stop;
    auto running = std::async(std::launch::async, [&] { return draw(bytesOf("spin"), "image/png", 4096, stop.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto stopped = SteadyClock::now();
    stop.request_stop();
    auto drawn = running.get();
    EXPECT_TRUE(drawn.cancelled);
    EXPECT_LT(SteadyClock::now() - stopped, std::chrono::milliseconds(500));
}

TEST(ImageHelperProcessTest, AHelperServesTheNextImageAfterASuccess) {
    const Bytes picture = bytesOf(testing::samplePicture("png", 300, 200));
    ASSERT_TRUE(draw(picture, "image/png", 100).bitmap);
    EXPECT_GE(ImageHelperProcess::idleHelpers(), 1u);
    auto again = draw(picture, "image/png", 100);
    ASSERT_TRUE(again.bitmap);
    EXPECT_EQ(gdk_pixbuf_get_width(again.bitmap.get()), 100);
    EXPECT_LE(ImageHelperProcess::idleHelpers(), ImageHelperProcess::kMaximumIdleHelpers);
}

// Unnamed, it is the build tree's, in libexec/quiverleaf where an installation keeps it too.
TEST(ImageHelperProcessTest, TheProgramIsNamedOrInTheLibexecFolder) {
    {
        HelperProgram named("/opt/helper");
        EXPECT_EQ(ImageHelperProcess::programPath(), "/opt/helper");
    }
    const char* old = std::getenv("QUIVERLEAF_IMAGE_HELPER");
    const std::string kept = old ? old : "";
    unsetenv("QUIVERLEAF_IMAGE_HELPER");
    EXPECT_EQ(ImageHelperProcess::programPath(), QUIVERLEAF_IMAGE_HELPER_PROGRAM);
    if (old) setenv("QUIVERLEAF_IMAGE_HELPER", kept.c_str(), 1);
}

void pump() {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Four images that hold the queue's four slots until their deadline delay the next preview no further.
TEST(ImageHelperProcessTest, FourCostlyImagesDoNotHoldThePreviewsBeyondTheDeadline) {
    MainLoopScheduler scheduler;
    ImagePreparationQueue queue(scheduler);
    const auto costly = std::make_shared<const Bytes>(bytesOf(selfIntersectingPath(20'000)));
    const auto small = std::make_shared<const Bytes>(bytesOf(testing::kSampleSVG));
    std::vector<std::optional<ImagePreparationQueue::Outcome<Bitmap>>> answers(5);
    std::optional<SteadyClock::time_point> smallAnswered;
    const auto start = SteadyClock::now();
    std::vector<ImagePreparationQueue::Ticket> tickets;
    for (int index = 0; index < 4; ++index) {
        tickets.push_back(ImageResourceDecoder::image(queue, costly, "image/svg+xml", 512,
                                                      [&, index](auto outcome) { answers[index] = std::move(outcome); }));
    }
    tickets.push_back(ImageResourceDecoder::image(queue, small, "image/svg+xml", 512, [&](auto outcome) {
        answers[4] = std::move(outcome);
        smallAnswered = SteadyClock::now();
    }));
    const auto giveUp = start + std::chrono::seconds(20);
    while (!smallAnswered && SteadyClock::now() < giveUp) pump();
    ASSERT_TRUE(smallAnswered);
    EXPECT_LE(*smallAnswered - start, ImageHelperLimits::forBound(512).deadline + std::chrono::milliseconds(1500));
    ASSERT_TRUE(std::holds_alternative<Bitmap>(*answers[4]));
    while (queue.active() > 0 && SteadyClock::now() < giveUp) pump();
    for (int index = 0; index < 4; ++index) {
        ASSERT_TRUE(answers[index]);
        if (auto* error = std::get_if<std::exception_ptr>(&*answers[index])) {
            try {
                std::rethrow_exception(*error);
            } catch (const ImageResourceError& failure) {
                EXPECT_EQ(failure.errorCase(), Case::tooCostly);
            }
        }
    }
}

}  // namespace ImageHelperProcessTests
}  // namespace quiverleaf
