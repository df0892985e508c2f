// 200 thumbnails of one page's images, each a distinct picture on a loopback server: downloaded, prepared and
// drawn. Reports the peak resident memory and the most downloads and preparations that ran at once. Then the
// cost of the image helper: 100 small images prepared in this process and through the helper.
// Run under a display: xvfb-run -a build/bench/QuiverleafImageBench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/init.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>

#include "Quiverleaf/ImageHelper/ImageDecoding.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Support/SampleImages.h"
#include "Quiverleaf/Views/Images/ResourceThumbnail.h"

namespace ThumbnailBench {

using namespace quiverleaf;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::RecordedRequest;
using quiverbed::testing::Script;

constexpr int kThumbnails = 200;

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_TwoHundredThumbnailsPreparedAndDrawn(benchmark::State& state) {
    // A photo-sized picture per URL, so every thumbnail downloads and decodes its own.
    const std::string picture = testing::samplePicture("png", 1600, 1000);
    LocalHTTPServer server;
    server.fallback([&](const RecordedRequest&) { return testing::imageResponse("image/png", picture); });
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    auto& client = images.client();
    auto& queue = images.preparation();
    int maxDownloads = 0;
    int maxPreparations = 0;
    int iteration = 0;
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(1200, 900);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        auto* grid = Gtk::make_managed<Gtk::FlowBox>();
        grid->set_max_children_per_line(12);
        std::vector<ResourceThumbnail*> thumbnails;
        for (int index = 0; index < kThumbnails; ++index) {
            const auto url = server.url("/run" + std::to_string(iteration) + "/image" + std::to_string(index) + ".png");
            thumbnails.push_back(Gtk::make_managed<ResourceThumbnail>(images, ResourceThumbnail::Configuration{url}));
            grid->append(*thumbnails.back());
        }
        scroller->set_child(*grid);
        window.set_child(*scroller);
        window.present();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto settled = [&] {
            return std::all_of(thumbnails.begin(), thumbnails.end(), [](ResourceThumbnail* thumbnail) {
                return thumbnail->get_mapped() && !thumbnail->state().loading;
            });
        };
        while (!settled() && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
            maxDownloads = std::max(maxDownloads, client.activeRequests());
            maxPreparations = std::max(maxPreparations, queue.active());
        }
        // One more frame, so the last images are drawn (painted once the frame is done).
        bool drawn = false;
        auto clock = window.get_frame_clock();
        auto handler = clock->signal_paint().connect([&] { drawn = true; });
        window.queue_draw();
        while (!drawn && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
        handler.disconnect();
        const auto shown = std::count_if(thumbnails.begin(), thumbnails.end(),
                                         [](ResourceThumbnail* thumbnail) { return thumbnail->state().hasImage; });
        if (shown != kThumbnails) state.SkipWithError("not every thumbnail was shown");
        window.close();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        ++iteration;
    }
    state.counters["peakResidentMiB"] = peakResidentMiB();
    state.counters["maxConcurrentDownloads"] = maxDownloads;
    state.counters["maxConcurrentPreparations"] = maxPreparations;
    state.counters["thumbnails"] = kThumbnails;
}
BENCHMARK(BM_TwoHundredThumbnailsPreparedAndDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page of 100 small images, a third each PNG, JPEG and SVG, prepared at the thumbnail size through the
// preparation queue: the time from the first request to the last bitmap, without downloads or drawing. Argument 0
// decodes in this process, as the application did before the image helper; 1 goes through the helper.
std::vector<std::pair<std::string, Bytes>> smallImagePage() {
    std::vector<std::pair<std::string, Bytes>> page;
    for (int index = 0; index < 100; ++index) {
        const double hue = (index % 10) / 10.0;
        std::string bytes;
        std::string type;
        switch (index % 3) {
            case 0:
                type = "image/png";
                bytes = testing::samplePicture("png", 96 + index, 64 + index / 2, hue);
                break;
            case 1:
                type = "image/jpeg";
                bytes = testing::samplePicture("jpeg", 160 + index, 120 + index / 2, hue);
                break;
            default:
                type = "image/svg+xml";
                bytes = testing::kSampleSVG;
                bytes.insert(bytes.find("</svg>"), "<circle cx=\"" + std::to_string(index) + "\" cy=\"10\" r=\"6\" opacity=\".6\"/>");
                break;
        }
        page.emplace_back(type, Bytes(bytes.begin(), bytes.end()));
    }
    return page;
}

void BM_HundredSmallImagesToThumbnails(benchmark::State& state) {
    const auto page = smallImagePage();
    const bool throughHelper = state.range(0) == 1;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    auto& queue = images.preparation();
    int failures = 0;
    for (auto _ : state) {
        int answered = 0;
        std::vector<ImagePreparationQueue::Ticket> tickets;
        for (const auto& [type, bytes] : page) {
            auto data = std::make_shared<const Bytes>(bytes);
            auto done = [&](ImagePreparationQueue::Outcome<Bitmap> outcome) {
                ++answered;
                if (outcome.index() != 0) ++failures;
            };
            if (throughHelper) {
                tickets.push_back(ImageResourceDecoder::image(queue, data, type, 512, done));
            } else {
                tickets.push_back(queue.run<Bitmap>(
                    [data, type] { return ImageDecoding::preparationBytesInProcess(*data, type, 512); },
                    [data, type] { return ImageDecoding::prepareInProcess(*data, type, 512); }, done));
            }
        }
        while (answered < static_cast<int>(page.size())) g_main_context_iteration(nullptr, TRUE);
    }
    if (failures > 0) state.SkipWithError("an image was not prepared");
    state.counters["images"] = static_cast<double>(page.size());
}
BENCHMARK(BM_HundredSmallImagesToThumbnails)->ArgName("helper")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace ThumbnailBench

