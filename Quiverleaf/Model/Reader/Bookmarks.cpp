/*
 * Keeps the list of bookmarks in memory and mirrors it as JSON under one settings key. The
 * constructor reads the stored list; `toggle` and `remove` change a copy, which `assign` puts in
 * place and announces before `save` writes it. Decoding takes a list whole or not at all.
 */
#include "Quiverleaf/Model/Reader/Bookmarks.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {

namespace {

std::string upperCase(std::string text) {
    // The lambda takes an unsigned char because `std::toupper` is undefined for negative values,
    // which bytes beyond ASCII can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A field that is missing or of another type fails the whole list.
const nlohmann::json* stringField(const nlohmann::json& object, const char* key) {
    // The result points into `object`, so the parsed JSON has to outlive it.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return &*found;
}

std::optional<Bookmark> decodeBookmark(const nlohmann::json& element) {
    if (!element.is_object()) return std::nullopt;
    const auto* id = stringField(element, "id");
    const auto* url = stringField(element, "url");
    const auto* title = stringField(element, "title");
    if (!id || !url || !title) return std::nullopt;
    auto uuid = UUID::fromString(id->get_ref<const std::string&>());
    const auto& address = url->get_ref<const std::string&>();
    // The address must be non-empty and parse as a URL; the title may be empty.
    if (!uuid || address.empty() || !quiverbed::parseURLComponents(address)) return std::nullopt;
    return Bookmark{*uuid, address, title->get<std::string>()};
}

// The sidebar's label of a new bookmark: the page's first title as it is, else the host, else the URL itself.
std::string bookmarkTitle(const quiverbed::PageSnapshot& snapshot) {
    for (const auto& item : snapshot.metadata) {
        if (item.kind == quiverbed::MetadataOccurrence::Kind::title) return item.value;
    }
    const auto& url = snapshot.provenance.finalURL;
    const auto components = quiverbed::parseURLComponents(url);
    if (components && components->host && !components->host->empty()) return *components->host;
    return url;
}

} // namespace

std::string encodeBookmarks(const std::vector<Bookmark>& bookmarks) {
    // Fields in the order of the record, compact.
    auto list = nlohmann::ordered_json::array();
    for (const auto& bookmark : bookmarks) {
        // Three pairs that each begin with a string become a JSON object, not nested arrays. The
        // ordered type keeps id, url, title, where the plain one would sort the keys.
        list.push_back({{"id", upperCase(bookmark.id.string())}, {"url", bookmark.url}, {"title", bookmark.title}});
    }
    return list.dump();
}

std::optional<std::vector<Bookmark>> decodeBookmarks(std::string_view json) {
    // With exceptions turned off, malformed text gives a discarded value, which is no array, so
    // the check below covers both cases.
    const auto list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_array()) return std::nullopt;
    std::vector<Bookmark> bookmarks;
    bookmarks.reserve(list.size());
    for (const auto& element : list) {
        auto bookmark = decodeBookmark(element);
        if (!bookmark) return std::nullopt;
        bookmarks.push_back(std::move(*bookmark));
    }
    return bookmarks;
}

BookmarkStore::BookmarkStore(SettingsStore& defaults) : defaults_(defaults) {
    // Set directly rather than through `assign`, so loading emits no change. A stored text that
    // does not decode is passed over.
    if (const auto stored = defaults_.string(kKey)) {
        if (auto decoded = decodeBookmarks(*stored)) bookmarks_ = std::move(*decoded);
    }
}

bool BookmarkStore::contains(const quiverbed::AbsoluteURL& url) const {
    return std::any_of(bookmarks_.begin(), bookmarks_.end(), [&](const Bookmark& b) { return b.url == url; });
}

void BookmarkStore::toggle(const quiverbed::PageSnapshot& snapshot) {
    // Only pages fetched over HTTP can be toggled; for others nothing changes and no signal goes
    // out.
    if (snapshot.provenance.origin != quiverbed::ResponseProvenance::Origin::http) return;
    const auto& url = snapshot.provenance.finalURL;
    auto bookmarks = bookmarks_;
    if (contains(url)) {
        // Removes every entry with this URL, so duplicates from a stored list go together.
        std::erase_if(bookmarks, [&](const Bookmark& b) { return b.url == url; });
    } else {
        bookmarks.push_back(Bookmark{UUID::random(), url, bookmarkTitle(snapshot)});
    }
    // Has to come before `save`, which encodes the member and not this copy. Listeners are thus
    // told before the settings are written.
    assign(std::move(bookmarks));
    save();
}

// An unknown id removes nothing, yet the signal and the write still happen.
void BookmarkStore::remove(const UUID& id) {
    auto bookmarks = bookmarks_;
    std::erase_if(bookmarks, [&](const Bookmark& b) { return b.id == id; });
    assign(std::move(bookmarks));
    save();
}

void BookmarkStore::save() {
    std::string json;
    try {
        json = encodeBookmarks(bookmarks_);
    } catch (const nlohmann::json::exception&) {
        // A title that is not UTF-8 cannot be written as JSON; the stored list stays the last good one.
        return;
    }
    defaults_.setString(kKey, json);
}

void BookmarkStore::assign(std::vector<Bookmark> bookmarks) {
    bookmarks_ = std::move(bookmarks);
    changed_.emit();
}

} // namespace quiverleaf
