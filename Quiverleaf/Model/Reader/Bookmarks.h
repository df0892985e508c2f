// Saved pages that outlive the application: the final URL of an inspected page with a title, kept as one JSON
// list in the settings store.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Foundation/SettingsStore.h"
#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

struct Bookmark {
    UUID id;
    quiverbed::AbsoluteURL url;
    std::string title;

    bool operator==(const Bookmark&) const = default;
};

// The stored form: a JSON array of {"id", "url", "title"} objects, the id in upper case.
std::string encodeBookmarks(const std::vector<Bookmark>& bookmarks);
// All or nothing: a text that is not such an array, or any element that lacks a field or holds a wrong one,
// gives nothing.
std::optional<std::vector<Bookmark>> decodeBookmarks(std::string_view json);

// The process's bookmarks, in the order they were added. Main loop only. Every change is written whole to the
// settings store at once; nothing is written when the list is loaded.
class BookmarkStore {
public:
    using Changed = sigc::signal<void()>;

    static constexpr const char* kKey = "Quiverbed.bookmarks.v1";

    // Undecodable stored data gives an empty list, which the next change overwrites.
    explicit BookmarkStore(SettingsStore& defaults);
    BookmarkStore(const BookmarkStore&) = delete;
    BookmarkStore& operator=(const BookmarkStore&) = delete;

    const std::vector<Bookmark>& bookmarks() const { return bookmarks_; }

    // URLs compare as their text, so a trailing slash makes another bookmark.
    bool contains(const quiverbed::AbsoluteURL& url) const;
    // Adds the bookmark of the snapshot's final URL, or removes every bookmark of it; only fetched pages count,
    // a local file or a rendered-DOM capture changes nothing.
    void toggle(const quiverbed::PageSnapshot& snapshot);
    // Removes the bookmarks with the id; writes also when none had it.
    void remove(const UUID& id);
    // Writes the list; when it cannot be encoded, the stored value stays as it was.
    void save();

    // Announces every change of bookmarks().
    Changed& signalChanged() { return changed_; }

private:
    void assign(std::vector<Bookmark> bookmarks);

    SettingsStore& defaults_;
    std::vector<Bookmark> bookmarks_;
    Changed changed_;
};

} // namespace quiverleaf
