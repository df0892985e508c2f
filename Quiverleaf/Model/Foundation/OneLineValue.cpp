#include "Quiverleaf/Model/Foundation/OneLineValue.h"

namespace quiverleaf {
namespace {
constexpr std::string_view kElision = "…";

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
}  // namespace

std::string shortenedInTheMiddle(std::string_view value, std::size_t maximumBytes) {
    if (value.size() <= maximumBytes) return std::string(value);
    if (maximumBytes <= kElision.size()) return std::string(kElision);
    const std::size_t kept = maximumBytes - kElision.size();
    std::size_t headEnd = kept - kept / 2;
    while (headEnd > 0 && continuesCharacter(value[headEnd])) --headEnd;
    std::size_t tailStart = value.size() - kept / 2;
    while (tailStart < value.size() && continuesCharacter(value[tailStart])) ++tailStart;
    std::string shortened;
    shortened.reserve(maximumBytes);
    shortened.append(value.substr(0, headEnd)).append(kElision).append(value.substr(tailStart));
    return shortened;
}

std::string shortenedForWrapping(std::string_view text) {
    const auto isSpace = [](char byte) { return byte == ' ' || byte == '\n' || byte == '\t' || byte == '\r'; };
    std::string shown;
    std::size_t at = 0;
    // Past the bound nothing more is shown: a text of any length is read only that far.
    while (at < text.size() && shown.size() <= kMaximumWrappedBytes) {
        std::size_t end = at;
        const bool space = isSpace(text[at]);
        while (end < text.size() && isSpace(text[end]) == space) ++end;
        const auto run = text.substr(at, end - at);
        if (space || run.size() <= kMaximumUnbrokenBytes) shown.append(run);
        else shown.append(shortenedAtTheEnd(run, kMaximumUnbrokenBytes));
        at = end;
    }
    if (at < text.size()) shown.append(text.substr(at, 1));  // so that the cut below marks the rest as left out
    return shortenedAtTheEnd(shown, kMaximumWrappedBytes);
}

std::string shortenedAtTheEnd(std::string_view value, std::size_t maximumBytes) {
    if (value.size() <= maximumBytes) return std::string(value);
    if (maximumBytes <= kElision.size()) return std::string(kElision);
    std::size_t end = maximumBytes - kElision.size();
    while (end > 0 && continuesCharacter(value[end])) --end;
    std::string shortened;
    shortened.reserve(maximumBytes);
    shortened.append(value.substr(0, end)).append(kElision);
    return shortened;
}

}  // namespace quiverleaf
