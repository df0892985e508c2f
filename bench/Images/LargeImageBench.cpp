// Thumbnails of pictures of 10,000 x 10,000 pixels, one alone and four at once through the preparation queue.
// Reports the peak resident memory of the process, so run one benchmark per process:
//   xvfb-run -a build/bench/QuiverleafImageBench --benchmark_filter=BM_FourPNGsAtOnce
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <variant>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Support/SamplePhotos.h"

namespace LargeImageBench {

using namespace quiverleaf;

// Builds a large one-colour PNG or JPEG in memory, has it reduced to a thumbnail and reports how
// far the process's peak memory rose. The inputs are encoded before timing starts, so the timed
// loop covers only preparation. One path calls the decoder directly on this thread; the other
// hands four requests for the same shared input to the preparation queue and turns the main loop
// until they are answered. Both finish by publishing the same counters, measured against a peak
// read just before the loop.
constexpr int kSide = 10'000;
constexpr int kThumbnail = 512;

// Linux gives ru_maxrss in KiB, hence the division. It is a high-water mark that never falls, so
// memory freed earlier still counts.
double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Takes the highest byte first, as PNG integers require: 10,000 is 0x2710 and is appended as 00 00
// 27 10.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data but not the
// length. That is why the two are joined before crc32 runs.
void appendChunk(std::string& png, const std::string& type, const std::string& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string typed = type + data;
    png += typed;
    appendBigEndian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                          static_cast<uInt>(typed.size()))));
}

// An RGB PNG of one colour, compressed row by row so that its pixels never exist here.
std::shared_ptr<const Bytes> solidPNG(int side) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, side);
    appendBigEndian(header, side);
    // The explicit length keeps the zero bytes, at the first of which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    z_stream stream{};
    deflateInit(&stream, 9);
    // Each row is one filter byte followed by three bytes per pixel, so a side of 10,000 gives
    // 30,001 bytes. The filter byte is set to 0, meaning the row is stored unfiltered.
    std::string row(1 + 3 * static_cast<std::size_t>(side), '\x7f');
    row[0] = '\0';
    std::string compressed;
    std::vector<unsigned char> out(1 << 16);
    for (int y = 0; y < side; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(row.data());
        stream.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean that deflate has more to give, so it is called again
        // until some space is left over. On the last row Z_FINISH also makes it write the end of
        // the stream.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", "");
    return std::make_shared<const Bytes>(png.begin(), png.end());
}

// A JPEG of one colour, written row by row.
std::shared_ptr<const Bytes> solidJPEG(int side) {
    return std::make_shared<const Bytes>(quiverleaf::testing::solidJPEG(side, side, false, 80));
}

void reportPeak(benchmark::State& state, double before, const Bytes& input) {
    state.counters["inputKiB"] = static_cast<double>(input.size()) / 1024.0;
    state.counters["peakMiB"] = peakResidentMiB();
    // Stays at 0 if the work fits under the peak already reached, for instance while the input was
    // being encoded.
    state.counters["peakAboveStartMiB"] = peakResidentMiB() - before;
}

void alone(benchmark::State& state, const std::shared_ptr<const Bytes>& input, const char* mimeType) {
    const double before = peakResidentMiB();
    for (auto _ : state) {
        Bitmap thumbnail = ImageResourceDecoder::prepare(*input, mimeType, kThumbnail);
        if (gdk_pixbuf_get_width(thumbnail.get()) != kThumbnail) state.SkipWithError("not a thumbnail");
    }
    reportPeak(state, before, *input);
}

// Four callers at once, as four thumbnails of a report would be.
void fourAtOnce(benchmark::State& state, const std::shared_ptr<const Bytes>& input, const char* mimeType) {
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    auto& queue = images.preparation();
    const double before = peakResidentMiB();
    std::int64_t mostHeld = 0;
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < 4; ++i) {
            ImageResourceDecoder::image(queue, input, mimeType, kThumbnail, [&](auto outcome) {
                ++answered;
                // A failure adds 101 in all, so the count passes 4, which ends the wait and fails
                // the check after it.
                if (!std::holds_alternative<Bitmap>(outcome)) answered += 100;
            });
        }
        while (answered < 4) {
            g_main_context_iteration(nullptr, TRUE);
            // Sampled after each turn of the main loop, so this is the highest value seen between
            // turns and not a continuous maximum.
            mostHeld = std::max(mostHeld, queue.memoryHeld());
        }
        if (answered != 4) state.SkipWithError("a preparation failed");
    }
    state.counters["mostAdmittedMiB"] = static_cast<double>(mostHeld) / (1 << 20);
    reportPeak(state, before, *input);
}

void BM_PNGAlone(benchmark::State& state) { alone(state, solidPNG(kSide), "image/png"); }
void BM_JPEGAlone(benchmark::State& state) { alone(state, solidJPEG(kSide), "image/jpeg"); }
void BM_FourPNGsAtOnce(benchmark::State& state) { fourAtOnce(state, solidPNG(kSide), "image/png"); }
void BM_FourJPEGsAtOnce(benchmark::State& state) { fourAtOnce(state, solidJPEG(kSide), "image/jpeg"); }

BENCHMARK(BM_PNGAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_JPEGAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FourPNGsAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FourJPEGsAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace LargeImageBench
