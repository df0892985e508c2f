/*
 * Decides which URLs images may be fetched from and builds a file name for the downloaded bytes.
 * validate() holds the address rule, and validateRedirect() applies it to each hop together with
 * the redirect limit. filename() takes its extension from the MIME type and its base name from the
 * URL's last path component, which is decoded, stripped of its extension, cleaned, trimmed and
 * shortened in that order.
 */
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

#include <array>
#include <utility>

#include <unicode/uchar.h>

#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/PercentEscapes.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {

namespace {

// Matched exactly, so callers must pass a lower-cased type without parameters. The array size must
// follow the number of rows: spare rows would be empty pairs that match an empty type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kExtensions{{
    {"image/jpeg", "jpg"},
    {"image/png", "png"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
    {"image/avif", "avif"},
    {"image/heic", "heic"},
    {"image/heif", "heif"},
    {"image/tiff", "tiff"},
    {"image/bmp", "bmp"},
    {"image/svg+xml", "svg"},
    {"image/x-icon", "ico"},
    {"image/vnd.microsoft.icon", "ico"},
}};
constexpr std::string_view kFallbackExtension = "image";
constexpr std::string_view kFallbackBaseName = "image";
constexpr std::size_t kMaximumBaseNameCharacters = 100;
constexpr std::u32string_view kForbiddenFileNameCharacters = U"/\\:<>|?*";

// Valid %XX escapes decoded; when the decoded bytes are not UTF-8 the text stays as written.
std::string percentDecoded(std::string_view text) {
    std::string decoded = quiverbed::percentDecode(text);
    // "%FF" decodes to a byte that is not UTF-8, so the text "%FF" is kept.
    if (!quiverbed::isValidUTF8(decoded)) return std::string(text);
    return decoded;
}

std::string_view lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // "/a/b/" gives "b", while "/" and an empty path come back as they are. The result is a view
    // into the path.
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return path;
    return path.substr(slash + 1);
}

// The file-system rule for a path extension: the text after the last full stop, unless that full stop
// opens the name (".profile") or the name is "..".
std::string_view deletingPathExtension(std::string_view name) {
    if (name == "..") return name;
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    // Only the last extension goes: "a.tar.gz" gives "a.tar".
    return name.substr(0, dot);
}

bool isFileNameSeparatorOrControl(char32_t scalar) {
    if (kForbiddenFileNameCharacters.find(scalar) != std::u32string_view::npos) return true;
    // Format characters include the invisible marks that reorder text, which could make a name
    // display differently from what it is.
    auto category = u_charType(static_cast<UChar32>(scalar));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

std::string_view trimFullStopsAndSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == '.' || text.front() == ' ')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

}  // namespace

namespace ImageResourcePolicy {

void validate(std::string_view url) {
    auto components = quiverbed::parseURLComponents(url);
    if (!components) throw ImageResourceError::invalidURL();
    auto scheme = quiverbed::toASCIILowercase(components->scheme);
    // A user or password counts as soon as it is present, even when empty.
    if ((scheme != "http" && scheme != "https") || !components->host || components->host->empty() ||
        components->user || components->password) {
        throw ImageResourceError::invalidURL();
    }
}

void validateRedirect(std::string_view target, int redirectsFollowed) {
    // The address is judged before the count, so a bad target past the limit is reported as
    // unsafeRedirect.
    try {
        validate(target);
    } catch (const ImageResourceError&) {
        throw ImageResourceError::unsafeRedirect();
    }
    if (redirectsFollowed >= kMaximumRedirects) throw ImageResourceError::redirectLimit();
}

std::string sanitizedBaseName(std::string_view name) {
    std::string kept;
    for (char32_t scalar : quiverbed::toScalars(name)) {
        if (!isFileNameSeparatorOrControl(scalar)) quiverbed::appendUTF8(kept, scalar);
    }
    return kept;
}

std::string filename(std::string_view url, std::string_view mimeType) {
    std::string_view extension = kFallbackExtension;
    for (const auto& [type, value] : kExtensions) {
        if (type == mimeType) extension = value;
    }
    std::string component;
    if (auto components = quiverbed::parseURLComponents(url)) {
        // Split first, decoded second: "a%2Fb.png" stays one component, becomes "a/b.png", and
        // loses its slash in the cleaning, giving the base name "ab".
        component = percentDecoded(lastPathComponent(components->path));
    }
    auto sanitized = sanitizedBaseName(deletingPathExtension(component));
    // A view into sanitized, which must stay alive until the base name is copied.
    auto trimmed = trimFullStopsAndSpaces(sanitized);
    // For "/pics/My%20Cat.v2.jpg" served as image/png the result is "My Cat.v2.png"; for the path
    // "/" nothing is left and it is "image.png". The cut counts whole graphemes, so it does not
    // split a character.
    std::string baseName = trimmed.empty() ? std::string(kFallbackBaseName)
                                           : std::string(quiverbed::graphemePrefix(trimmed, kMaximumBaseNameCharacters));
    return baseName + "." + std::string(extension);
}

}  // namespace ImageResourcePolicy

}  // namespace quiverleaf
