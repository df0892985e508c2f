#include "Quiverleaf/Model/Localization/MessageCatalog.h"

#include <fstream>

#include "Quiverleaf/Model/Localization/PluralRule.h"

namespace quiverleaf::MessageCatalog {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::size_t kHeaderBytes = 28;

// The catalog's words are in the byte order of the machine that compiled it; the magic number tells which.
class CatalogReader {
public:
    explicit CatalogReader(std::string_view bytes) : bytes_(bytes) {}

    bool open() {
        if (bytes_.size() < kHeaderBytes) return false;
        const std::uint32_t magic = word(0);
        if (magic != kMagic) {
            swapped_ = true;
            if (word(0) != kMagic) return false;
        }
        const std::uint32_t revision = word(4);
        if (revision >> 16 > 1) return false;
        count_ = word(8);
        originals_ = word(12);
        translations_ = word(16);
        return fits(originals_, std::uint64_t{count_} * 8) && fits(translations_, std::uint64_t{count_} * 8);
    }

    std::uint32_t count() const { return count_; }
    std::optional<std::string_view> original(std::uint32_t index) const {
        auto text = entry(originals_, index);
        if (text) text = text->substr(0, text->find('\0'));
        return text;
    }
    // Every form of the translation, NUL between them.
    std::optional<std::string_view> translated(std::uint32_t index) const { return entry(translations_, index); }

private:
    std::uint32_t word(std::size_t offset) const {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[offset + i])); };
        if (swapped_) return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        return byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
    }

    bool fits(std::uint64_t offset, std::uint64_t length) const { return offset <= bytes_.size() && length <= bytes_.size() - offset; }

    // A table entry is a length and an offset; plural forms follow the first after a NUL each.
    std::optional<std::string_view> entry(std::uint32_t table, std::uint32_t index) const {
        const std::uint64_t at = table + std::uint64_t{index} * 8;
        const std::uint32_t length = word(at);
        const std::uint32_t offset = word(at + 4);
        if (!fits(offset, length)) return std::nullopt;
        return bytes_.substr(offset, length);
    }

    std::string_view bytes_;
    bool swapped_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t originals_ = 0;
    std::uint32_t translations_ = 0;
};

// The form the header's plural rule picks for count: the only one of an entry without plural forms, the first
// when there is no rule it can read, none when the entry lacks the form picked.
std::string_view pluralForm(const CatalogReader& reader, std::string_view forms, std::uint64_t count) {
    if (forms.find('\0') == std::string_view::npos) return forms;
    std::optional<std::uint64_t> index;
    const auto header = reader.count() > 0 ? reader.original(0) : std::nullopt;
    if (header && header->empty()) {
        if (const auto headerText = reader.translated(0)) {
            if (const auto rule = PluralRule::expression(*headerText)) index = PluralRule::formIndex(*rule, count);
        }
    }
    for (std::uint64_t skipped = 0; index && skipped < *index; ++skipped) {
        const auto end = forms.find('\0');
        if (end == std::string_view::npos) return forms.substr(0, 0);
        forms.remove_prefix(end + 1);
    }
    return forms.substr(0, forms.find('\0'));
}

} // namespace

std::optional<std::string> translation(std::string_view catalog, std::string_view key,
                                       std::optional<std::uint64_t> count) {
    // The empty original is the catalog's header, not a text.
    if (key.empty()) return std::nullopt;
    CatalogReader reader(catalog);
    if (!reader.open()) return std::nullopt;
    // Originals are sorted bytewise, so a binary search finds the entry.
    std::uint32_t low = 0;
    std::uint32_t high = reader.count();
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const auto original = reader.original(middle);
        if (!original) return std::nullopt;
        const int order = original->compare(key);
        if (order == 0) {
            const auto forms = reader.translated(middle);
            if (!forms) return std::nullopt;
            const auto text = count ? pluralForm(reader, *forms, *count) : forms->substr(0, forms->find('\0'));
            if (text.empty()) return std::nullopt;
            return std::string(text);
        }
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    return std::nullopt;
}

std::optional<std::string> translationFromFile(const std::filesystem::path& file, std::string_view key,
                                               std::optional<std::uint64_t> count) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kMaximumBytes) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank while being read is taken as it was read.
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    return translation(std::string_view(bytes), key, count);
}

} // namespace quiverleaf::MessageCatalog
