// What the image helper's tests share: drawing through the helper as the application does, choosing the helper
// program for a test, and finding the helper's processes of this test process.
#pragma once

#include "Quiverleaf/Platform/Images/ImageHelperProcess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <future>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Platform/Images/ImageHelperProtocol.h"
#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/SampleImages.h"
#include "Quiverleaf/Support/SamplePhotos.h"
#include "Support/WaitUntil.h"

namespace quiverleaf::ImageHelperTests {

using Case = ImageResourceError::Case;
using SteadyClock = std::chrono::steady_clock;
using quiverbed::testing::waitUntil;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct Drawn {
    Bitmap bitmap;
    std::optional<Case> failure;
    bool cancelled = false;
    std::chrono::milliseconds took{0};
};

// What a failed draw ended in, for the message of the assertion that needed its bitmap.
inline std::string describe(const Drawn& drawn) {
    std::string text = drawn.cancelled ? "cancelled" : drawn.failure ? "failure " + std::to_string(static_cast<int>(*drawn.failure)) : "no failure";
    return text + " after " + std::to_string(drawn.took.count()) + " ms";
}

// Drawn by one helper, without a measurement first.
inline Drawn draw(const Bytes& data, std::string_view mimeType, int bound, std::stop_token stop = {}) {
    Drawn drawn;
    const auto start = SteadyClock::now();
    try {
        drawn.bitmap = ImageHelperProcess::prepare(data, mimeType, bound, 0, std::move(stop));
    } catch (const ImageResourceError& error) {
        drawn.failure = error.errorCase();
    } catch (const quiverbed::CancellationError&) {
        drawn.cancelled = true;
    }
    drawn.took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return drawn;
}

// As the application draws: measured by one helper, drawn by the next within what the measurement asks.
inline Drawn drawMeasured(const Bytes& data, std::string_view mimeType, int bound) {
    Drawn drawn;
    const auto start = SteadyClock::now();
    try {
        drawn.bitmap = ImageResourceDecoder::prepare(data, mimeType, bound);
    } catch (const ImageResourceError& error) {
        drawn.failure = error.errorCase();
    }
    drawn.took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return drawn;
}

// Runs the draws side by side, as the preparation queue's four slots would.
inline std::vector<Drawn> drawTogether(const std::vector<std::string>& documents, int bound) {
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

inline std::string svgDocument(const std::string& inner, int side = 1000) {
    const std::string size = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size + "\" viewBox=\"0 0 " +
           size + " " + size + "\">" + inner + "</svg>";
}


inline std::string selfIntersectingPath(int points) {
    std::string d = "M";
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * M_PI * static_cast<double>((static_cast<long long>(i) * (points / 2 - 1)) % points) / points;
        d += std::to_string(static_cast<int>(500 + 490 * std::cos(angle))) + " " +
             std::to_string(static_cast<int>(500 + 490 * std::sin(angle))) + (i == 0 ? " L" : " ");
    }
    return svgDocument("<path d=\"" + d + "Z\" fill=\"#246\"/>");
}

// A zig-zag of many points, stroked far wider than the picture with round joins.
inline std::string wideRoundStroke(int points) {
    std::string d = "M";
    for (int i = 0; i < points; ++i) {
        d += std::to_string((i * 37) % 1000) + " " + std::to_string((i * 61) % 1000) + (i == 0 ? " L" : " ");
    }
    return svgDocument("<path d=\"" + d + "\" fill=\"none\" stroke=\"#246\" stroke-width=\"4000\" stroke-linejoin=\"round\"/>");
}

inline std::string clippedRectangles(int rectangles) {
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

inline std::string radialGradientRectangles(int rectangles) {
    std::string shapes = "<radialGradient id=\"g\" r=\"0.01\" spreadMethod=\"repeat\"><stop offset=\"0\" "
                         "stop-color=\"#fff\"/><stop offset=\"1\" stop-color=\"#135\"/></radialGradient>";
    for (int i = 0; i < rectangles; ++i) {
        shapes += "<rect x=\"" + std::to_string(i % 40) + "\" y=\"" + std::to_string(i % 30) +
                  "\" width=\"960\" height=\"970\" fill=\"url(#g)\"/>";
    }
    return svgDocument(shapes);
}

// A logo: overlapping half-transparent circles and paths, the way drawing programs export them.
inline std::string logo(int shapes) {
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

// Whether a helper got a request and has not ended: only then does it limit its processor time. One that ended
// may wait a moment to be reaped by its server.
inline bool servesARequest(const std::string& pid) {
    gchar* stat = nullptr;
    if (!g_file_get_contents(("/proc/" + pid + "/stat").c_str(), &stat, nullptr, nullptr)) return false;
    const std::string_view fields(stat);
    const auto close = fields.rfind(')');
    const bool ended = close == std::string_view::npos || fields.substr(close + 2, 1) == "Z";
    g_free(stat);
    if (ended) return false;
    gchar* limits = nullptr;
    if (!g_file_get_contents(("/proc/" + pid + "/limits").c_str(), &limits, nullptr, nullptr)) return false;
    std::istringstream lines(limits);
    g_free(limits);
    constexpr std::string_view kLabel = "Max cpu time";
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(kLabel)) continue;
        std::istringstream values(line.substr(kLabel.size()));
        std::string soft;
        values >> soft;
        return soft != "unlimited";
    }
    return false;
}

// The children of a process, from each of its threads.
inline std::vector<std::string> childrenOf(const std::string& pid) {
    std::vector<std::string> found;
    GDir* tasks = g_dir_open(("/proc/" + pid + "/task").c_str(), 0, nullptr);
    if (!tasks) return found;
    while (const char* task = g_dir_read_name(tasks)) {
        gchar* children = nullptr;
        if (!g_file_get_contents(("/proc/" + pid + "/task/" + task + "/children").c_str(), &children, nullptr, nullptr)) {
            continue;
        }
        gchar** pids = g_strsplit(g_strstrip(children), " ", -1);
        for (gchar** child = pids; *child && **child; ++child) found.emplace_back(*child);
        g_strfreev(pids);
        g_free(children);
    }
    g_dir_close(tasks);
    return found;
}

inline bool isHelper(const std::string& pid) {
    gchar* program = g_file_read_link(("/proc/" + pid + "/exe").c_str(), nullptr);
    const bool helper = program && std::string_view(program).find("quiverleaf-image-helper") != std::string_view::npos;
    g_free(program);
    return helper;
}

// The helpers of this process that got a request and still run: the processes its helper servers forked for
// images; the servers themselves are not counted.
inline int busyHelpers() {
    int count = 0;
    for (const auto& server : childrenOf(std::to_string(getpid()))) {
        if (!isHelper(server)) continue;
        for (const auto& helper : childrenOf(server)) {
            if (servesARequest(helper)) ++count;
        }
    }
    return count;
}

}  // namespace quiverleaf::ImageHelperTests
