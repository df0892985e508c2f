#include "Quiverleaf/Model/Foundation/OneLineValue.h"

#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

namespace quiverleaf {
namespace {
constexpr std::string_view kElision = "…";

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool isSpace(char byte) { return byte == ' ' || byte == '\n' || byte == '\t' || byte == '\r' || byte == '\f'; }

// At most the first `bytes` bytes of a text, cut at a character boundary.
std::string_view startOf(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size()) return text;
    while (bytes > 0 && continuesCharacter(text[bytes])) --bytes;
    return text.substr(0, bytes);
}

// Where a line of the text may break, by the Unicode line-breaking rules the layout also follows: between words,
// between CJK characters, between Thai words found by dictionary, after a hyphen or a slash. Its boundaries are
// byte offsets. None when ICU cannot work.
icu::BreakIterator* lineBreaks(std::string_view text) {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) created.reset();
        return created;
    }();
    if (!iterator) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, text.data(), static_cast<std::int64_t>(text.size()), &status);
    iterator->setText(&utext, status);  // keeps its own shallow clone
    utext_close(&utext);
    return U_FAILURE(status) ? nullptr : iterator.get();
}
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
    if (text.size() <= kMaximumUnbrokenBytes) return std::string(text);
    // Past the bound nothing more is shown; a stretch that begins before it is read as far as its own bound.
    const auto read = startOf(text, kMaximumWrappedBytes + kMaximumUnbrokenBytes + 1);
    auto* breaks = lineBreaks(read);
    if (!breaks) return shortenedAtTheEnd(text, kMaximumUnbrokenBytes);
    std::string shown;
    std::int32_t start = breaks->first();
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE && shown.size() <= kMaximumWrappedBytes;
         start = end, end = breaks->next()) {
        const auto stretch = read.substr(start, end - start);
        auto word = stretch;
        while (!word.empty() && isSpace(word.back())) word.remove_suffix(1);
        if (word.size() <= kMaximumUnbrokenBytes) shown.append(stretch);
        else shown.append(shortenedAtTheEnd(word, kMaximumUnbrokenBytes)).append(stretch.substr(word.size()));
    }
    if (read.size() < text.size() && !shown.ends_with(kElision)) shown.append(kElision);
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
