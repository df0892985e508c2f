#include "Quiverleaf/ImageHelper/ImageProcess.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "Quiverleaf/ImageHelper/ImageProcessStandIns.h"
#include "Quiverleaf/ImageHelper/ProcessDecoding.h"
#include "Quiverleaf/Platform/Images/ImageHelperTransfer.h"

namespace quiverleaf {

namespace {

namespace Protocol = ImageHelperProtocol;
using ImageProcess::answerTo;
using ImageProcess::errorAnswer;
using ImageProcess::sendToApplication;

// What reading and writing need: libraries and fonts opened for a moment, pipes and eventfds of the decoders.
constexpr rlim_t kOpenFiles = 32;

bool receiveFromApplication(void* into, std::size_t length) {
    return ImageHelperTransfer::receiveAll(STDIN_FILENO, into, length, ImageHelperTransfer::neverReady);
}

// The processor time is a hard limit too: the soft one ends the helper with SIGXCPU, the hard one a second
// later with SIGKILL. The process starts fresh, with none used.
// False when a limit cannot be set, or the address space's when the start could not be measured.
bool applyLimits(const Protocol::Request& request, std::int64_t baseline) {
    bool applied = true;
    if (request.addressSpaceBytes > 0) {
        const auto space = static_cast<rlim_t>(baseline + request.dataBytes + request.addressSpaceBytes);
        applied = baseline > 0 && ImageProcess::fixLimit(RLIMIT_AS, space);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const rlim_t soft = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<rlim_t>(std::max(1, request.processorSeconds));
    const rlimit processor{soft, soft + 1};
    return applied && setrlimit(RLIMIT_CPU, &processor) == 0;
}

bool serve(const Protocol::Request& request, const std::string& type, const Bytes& data) {
    if (request.work == Protocol::Request::Work::measure || request.work == Protocol::Request::Work::measureToDraw) {
        auto answer = answerTo(request, Protocol::Answer::Status::measured);
        try {
            answer.bytes = ProcessDecoding::preparationBytes(data, type, request.maxPixelSize);
        } catch (const ImageResourceError& error) {
            answer = errorAnswer(request, error.errorCase());
        }
        return sendToApplication(&answer, sizeof answer);
    }
    DecodedPicture picture;
    try {
        picture = ProcessDecoding::picture(data, type, request.maxPixelSize);
    } catch (const ImageResourceError& error) {
        const auto answer = errorAnswer(request, error.errorCase());
        return sendToApplication(&answer, sizeof answer);
    }
    auto answer = answerTo(request, Protocol::Answer::Status::bitmap);
    answer.width = picture.width;
    answer.height = picture.height;
    answer.channels = picture.channels;
    if (picture.bitsPerSample != 8 || (answer.channels != 3 && answer.channels != 4)) {
        const auto refused = errorAnswer(request, ImageResourceError::Case::unsupportedImage);
        return sendToApplication(&refused, sizeof refused);
    }
    if (!sendToApplication(&answer, sizeof answer)) return false;
    const std::size_t row = static_cast<std::size_t>(answer.width) * static_cast<std::size_t>(answer.channels);
    // Rows without padding between them go in one call rather than one a row.
    if (picture.stride == row) return sendToApplication(picture.pixels, row * answer.height);
    for (int y = 0; y < answer.height; ++y) {
        if (!sendToApplication(picture.pixels + static_cast<std::size_t>(y) * picture.stride, row)) return false;
    }
    return true;
}

// The request being served, for the answer of the processor-time limit.
volatile std::uint64_t servedID = 0;

// At the soft processor-time limit: the answer says so (whatever was being written is cut short), and the
// process ends.
void ranOutOfTime(int) {
    Protocol::Answer answer;
    answer.id = servedID;
    answer.status = Protocol::Answer::Status::error;
    answer.errorCase = static_cast<std::int32_t>(ImageResourceError::Case::tooCostly);
    answer.outOfTime = 1;
    (void)!write(STDOUT_FILENO, &answer, sizeof answer);
    _exit(4);
}

// One image: the request, the limits, the filter, the drawing, the answer.

}  // namespace

bool ImageProcess::fixLimit(int resource, rlim_t value) {
    const rlimit fixed{value, value};
    return setrlimit(resource, &fixed) == 0;
}

Protocol::Answer ImageProcess::answerTo(const Protocol::Request& request, Protocol::Answer::Status status) {
    Protocol::Answer answer;
    answer.id = request.id;
    answer.status = status;
    return answer;
}

Protocol::Answer ImageProcess::errorAnswer(const Protocol::Request& request, ImageResourceError::Case errorCase) {
    auto answer = answerTo(request, Protocol::Answer::Status::error);
    answer.errorCase = static_cast<std::int32_t>(errorCase);
    return answer;
}

bool ImageProcess::sendToApplication(const void* bytes, std::size_t length) {
    return ImageHelperTransfer::sendAll(STDOUT_FILENO, bytes, length, ImageHelperTransfer::neverReady);
}

int ImageProcess::drawOneImage(const ServerStart& start) {
    Protocol::Request request;
    if (!receiveFromApplication(&request, sizeof request)) return 0;  // the application no longer needs it
    using Work = Protocol::Request::Work;
    if (request.magic != Protocol::kRequestMagic ||
        (request.work != Work::draw && request.work != Work::measure && request.work != Work::measureToDraw) ||
        request.typeBytes > Protocol::kMaximumTypeBytes || request.dataBytes > Protocol::kMaximumDataBytes) {
        return 2;
    }
    std::string type(request.typeBytes, '\0');
    Bytes data(request.dataBytes);
    if (!receiveFromApplication(type.data(), type.size()) || !receiveFromApplication(data.data(), data.size())) {
        return 2;
    }
    servedID = request.id;
    struct sigaction onLimit{};
    onLimit.sa_handler = ranOutOfTime;
    sigaction(SIGXCPU, &onLimit, nullptr);
    // Never drawn outside the sandbox: without it the answer is the refusal.
    if (!start.confined || !applyLimits(request, start.baseline) || !start.filters.load(kHandOver) ||
        !fixLimit(RLIMIT_NOFILE, kOpenFiles)) {
        const auto refused = errorAnswer(request, ImageResourceError::Case::sandboxUnavailable);
        return sendToApplication(&refused, sizeof refused) ? 0 : 3;
    }
    const std::int64_t ownBytes = start.baseline + request.dataBytes;
    const bool answered = ImageProcessStandIns::insteadOfRequest(request, data, ownBytes);
    if (!answered && !serve(request, type, data)) return 3;
    if (request.work != Work::measureToDraw) return 0;
    // Only the drawing of the image measured may follow, with no bytes of its own: no second image reaches a
    // process. The application sends it once it has lowered this process's limits to what the drawing needs.
    Protocol::Request drawing;
    if (!receiveFromApplication(&drawing, sizeof drawing)) return 0;  // drawn by another process, or not at all
    if (drawing.magic != Protocol::kRequestMagic || drawing.work != Work::drawMeasured || drawing.typeBytes != 0 ||
        drawing.dataBytes != 0) {
        return 2;
    }
    drawing.maxPixelSize = request.maxPixelSize;
    servedID = drawing.id;
    if (ImageProcessStandIns::insteadOfDrawing(drawing, data, ownBytes)) return 0;
    return serve(drawing, type, data) ? 0 : 3;
}

}  // namespace quiverleaf
