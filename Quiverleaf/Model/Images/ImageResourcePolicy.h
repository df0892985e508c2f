// The limits every image obeys, the one error type of image fetching and preparation, a downloaded image,
// and the file name an image is saved under.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

using quiverbed::AbsoluteURL;
using quiverbed::Bytes;

// A failure of an image download or preparation, with the message the views show.
class ImageResourceError : public std::exception {
public:
    enum class Case {
        httpStatus,
        invalidURL,
        unsafeRedirect,
        redirectLimit,
        tooLarge,
        invalidResponse,
        unsupportedType,
        unsupportedImage,
        unsafeSVG,
        tooCostly,  // its drawing crashed or ran out of time or memory
        sandboxUnavailable,  // the system cannot confine the program that draws images
    };

    static ImageResourceError httpStatus(std::int64_t status) { return ImageResourceError(Case::httpStatus, status); }
    static ImageResourceError invalidURL() { return ImageResourceError(Case::invalidURL); }
    static ImageResourceError unsafeRedirect() { return ImageResourceError(Case::unsafeRedirect); }
    static ImageResourceError redirectLimit() { return ImageResourceError(Case::redirectLimit); }
    static ImageResourceError tooLarge() { return ImageResourceError(Case::tooLarge); }
    static ImageResourceError invalidResponse() { return ImageResourceError(Case::invalidResponse); }
    static ImageResourceError unsupportedType() { return ImageResourceError(Case::unsupportedType); }
    static ImageResourceError unsupportedImage() { return ImageResourceError(Case::unsupportedImage); }
    static ImageResourceError unsafeSVG() { return ImageResourceError(Case::unsafeSVG); }
    static ImageResourceError tooCostly() { return ImageResourceError(Case::tooCostly); }
    static ImageResourceError sandboxUnavailable() { return ImageResourceError(Case::sandboxUnavailable); }

    Case errorCase() const { return case_; }
    // The status of an httpStatus error; 0 for every other case.
    std::int64_t status() const { return status_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const ImageResourceError& other) const {
        return case_ == other.case_ && status_ == other.status_;
    }

protected:
    explicit ImageResourceError(Case errorCase, std::int64_t status = 0);

private:

    Case case_;
    std::int64_t status_;
    std::string message_;
};

// One downloaded image.
struct ImageResourceResult {
    Bytes data;
    AbsoluteURL finalURL;  // after redirects
    std::string mimeType;  // lower-cased
    std::string filename;  // to save the bytes under

    bool operator==(const ImageResourceResult&) const = default;
};

namespace ImageResourcePolicy {

inline constexpr std::int64_t kMaximumBytes = 8'388'608;
inline constexpr int kMaximumRedirects = 5;
inline constexpr std::int64_t kMaximumCacheBytes = 33'554'432;
// Downloads at once in the image client, and preparations at once in the preparation queue.
inline constexpr int kMaximumConcurrentRequests = 4;
inline constexpr double kTimeoutSeconds = 10;
// Only a response whose media type starts with this is taken as an image.
inline constexpr std::string_view kImageTypePrefix = "image/";

// An HTTP or HTTPS URL (scheme in any case) with a non-empty host and no user or password; else invalidURL.
void validate(std::string_view url);
// The URL rule (unsafeRedirect), then the count: redirectLimit once 5 redirects were followed.
void validateRedirect(std::string_view target, int redirectsFollowed);
// tooLarge above 8 MiB; exactly 8 MiB passes.
void validateSize(std::int64_t byteCount);
// tooLarge unless the chunk fits in what is left of the 8 MiB.
void validateAppend(std::int64_t currentCount, std::int64_t incomingCount);

// "<base name>.<extension>": the extension from the MIME type (already lower-cased by the caller), the base
// name from the URL's last path component. Never fails, never empty.
std::string filename(std::string_view url, std::string_view mimeType);
// The base name with control and format characters and / \ : < > | ? * removed.
std::string sanitizedBaseName(std::string_view name);

}  // namespace ImageResourcePolicy

}  // namespace quiverleaf
