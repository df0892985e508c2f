/*
 * Checks how BookmarkStore loads, changes and saves its list through a settings store kept in
 * memory. Loading reads the JSON text under kKey and writes nothing; toggle and remove then change
 * the list, write it and announce the change. The tests follow these effects through the store's
 * bookmarks, the stored text, the write counter and a signal counter. UUID parsing is covered at
 * the end, since the saved form depends on it.
 */
#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quiverleaf {
namespace BookmarksTests {

using quiverbed::MetadataOccurrence;
using quiverbed::PageSnapshot;
using quiverbed::ResponseProvenance;
using testing::MemorySettingsStore;

// The letters make this ID sensitive to case; kID2 has digits only and reads the same either way.
constexpr const char* kID1 = "0F1E2D3C-4B5A-4978-8877-665544332211";
constexpr const char* kID2 = "11111111-2222-4333-8444-555555555555";

// A given title is placed after a description and before a second title, so the store has to
// choose by kind and take the first match. Without a title the snapshot has no metadata at all.
PageSnapshot page(const std::string& finalURL, std::optional<std::string> title = std::nullopt,
                  ResponseProvenance::Origin origin = ResponseProvenance::Origin::http) {
    PageSnapshot snapshot;
    snapshot.provenance.origin = origin;
    snapshot.provenance.requestedURL = finalURL;
    snapshot.provenance.finalURL = finalURL;
    if (title) {
        MetadataOccurrence description;
        description.kind = MetadataOccurrence::Kind::description;
        description.value = "not the title";
        snapshot.metadata.push_back(description);
        MetadataOccurrence occurrence;
        occurrence.kind = MetadataOccurrence::Kind::title;
        occurrence.value = *title;
        snapshot.metadata.push_back(occurrence);
        occurrence.value = "a second title";
        snapshot.metadata.push_back(occurrence);
    }
    return snapshot;
}

// Throws when nothing is stored under the key, so call it only after a write or after seeding the
// value.
std::string stored(const MemorySettingsStore& defaults) { return defaults.values.at(BookmarkStore::kKey); }

std::vector<std::string> urls(const BookmarkStore& store) {
    std::vector<std::string> result;
    for (const auto& bookmark : store.bookmarks()) result.push_back(bookmark.url);
    return result;
}

TEST(BookmarkStore, FreshInstallationStartsEmptyAndWritesNothing) {
    MemorySettingsStore defaults;
    BookmarkStore store(defaults);
    EXPECT_TRUE(store.bookmarks().empty());
    EXPECT_EQ(defaults.writes, 0);
}

TEST(BookmarkStore, StoredListDecodesAllOrNothing) {
    // A valid entry, used below beside one that lacks its title: the good one must be dropped
    // along with it.
    const std::string good = std::string(R"({"id":")") + kID1 + R"(","url":"https://example.com/","title":"Home"})";
    const struct {
        const char* name;
        std::string json;
    } cases[] = {
        {"not JSON", "[{"},
        {"an object, not an array", R"({"id":")" + std::string(kID1) + R"(","url":"https://a.test/","title":"A"})"},
        {"an array of strings", R"(["https://example.com/"])"},
        {"a good entry and one without a title", "[" + good + R"(,{"id":")" + kID2 + R"(","url":"https://b.test/"}])"},
        {"a title that is a number", R"([{"id":")" + std::string(kID2) + R"(","url":"https://b.test/","title":7}])"},
        {"an id that is no UUID", R"([{"id":"bookmark-1","url":"https://b.test/","title":"B"}])"},
        {"an empty URL", R"([{"id":")" + std::string(kID2) + R"(","url":"","title":"B"}])"},
        {"a null URL", R"([{"id":")" + std::string(kID2) + R"(","url":null,"title":"B"}])"},
    };
    for (const auto& c : cases) {
        MemorySettingsStore defaults;
        // Seeding the map directly leaves the write counter alone, so the counter shows only what
        // the store itself writes.
        defaults.values[BookmarkStore::kKey] = c.json;
        BookmarkStore store(defaults);
        EXPECT_TRUE(store.bookmarks().empty()) << c.name;
        EXPECT_EQ(stored(defaults), c.json) << c.name << ": nothing is written back at load";
    }
}

TEST(BookmarkStore, ReadsFieldsByKeyInAnyOrderAndCase) {
    MemorySettingsStore defaults;
    // Covers another key order, an ID in lower case and an unknown key. The second entry shows
    // that an empty title is accepted, unlike an empty URL, and that a URL with a space is kept as
    // it stands.
    defaults.values[BookmarkStore::kKey] =
        R"([{"title":"Home","url":"https://example.com/","id":"0f1e2d3c-4b5a-4978-8877-665544332211","extra":1},)"
        R"({"id":")" + std::string(kID2) + R"(","url":"https://example.com/a b","title":""}])";
    BookmarkStore store(defaults);
    ASSERT_EQ(store.bookmarks().size(), 2u);
    EXPECT_EQ(store.bookmarks()[0], (Bookmark{*UUID::fromString(kID1), "https://example.com/", "Home"}));
    EXPECT_EQ(store.bookmarks()[1].url, "https://example.com/a b");
    EXPECT_EQ(store.bookmarks()[1].title, "");
}

TEST(BookmarkStore, StoredFormIsACompactArrayWithUpperCaseIDs) {
    const std::vector<Bookmark> bookmarks{
        {*UUID::fromString(kID1), "https://example.com/", "Caf\u00e9 \"quoted\""},
        {*UUID::fromString(kID2), "https://b.test/x?y=1#z", "b.test"},
    };
    const auto json = encodeBookmarks(bookmarks);
    EXPECT_EQ(json, std::string(R"([{"id":")") + kID1 + R"(","url":"https://example.com/","title":)" +
                        "\"Caf\u00e9 \\\"quoted\\\"\"}," + R"({"id":")" + kID2 +
                        R"(","url":"https://b.test/x?y=1#z","title":"b.test"}])");
    EXPECT_EQ(decodeBookmarks(json), bookmarks);
    EXPECT_EQ(encodeBookmarks({}), "[]");
}

TEST(BookmarkStore, TogglingAddsThenRemovesAndWritesEachStep) {
    MemorySettingsStore defaults;
    BookmarkStore store(defaults);
    int announced = 0;
    // Counts announcements, to show that each toggle makes exactly one.
    store.signalChanged().connect([&] { ++announced; });

    store.toggle(page("https://example.com/", "  Example  Domain "));
    ASSERT_EQ(store.bookmarks().size(), 1u);
    EXPECT_EQ(store.bookmarks()[0].title, "  Example  Domain ") << "the first title, unchanged";
    EXPECT_TRUE(store.contains("https://example.com/"));
    EXPECT_FALSE(store.contains("https://example.com")) << "a trailing slash makes another URL";
    EXPECT_EQ(decodeBookmarks(stored(defaults)), store.bookmarks());
    EXPECT_EQ(announced, 1);

    // The title differs from the stored one, yet the bookmark is removed: pages are matched by URL
    // alone.
    store.toggle(page("https://example.com/", "Example Domain"));
    EXPECT_TRUE(store.bookmarks().empty());
    // An emptied list is stored as an empty array; the key is not dropped.
    EXPECT_EQ(stored(defaults), "[]");
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(defaults.writes, 2);
}

TEST(BookmarkStore, TitleFallsBackToTheHost) {
    MemorySettingsStore defaults;
    BookmarkStore store(defaults);
    // Only the host becomes the title; port, path and query are left out.
    store.toggle(page("https://www.example.com:8443/a/b?c"));
    ASSERT_EQ(store.bookmarks().size(), 1u);
    EXPECT_EQ(store.bookmarks()[0].title, "www.example.com");
}

TEST(BookmarkStore, OnlyFetchedPagesCanBeBookmarked) {
    for (const auto origin : {ResponseProvenance::Origin::localFixture, ResponseProvenance::Origin::webKitDOM}) {
        MemorySettingsStore defaults;
        BookmarkStore store(defaults);
        int announced = 0;
        store.signalChanged().connect([&] { ++announced; });
        // The page would be accepted with the http origin, so the refusal comes from the origin
        // alone. A refused toggle neither writes nor announces.
        store.toggle(page("https://example.com/", "Example", origin));
        EXPECT_TRUE(store.bookmarks().empty()) << toString(origin);
        EXPECT_EQ(defaults.writes, 0) << toString(origin);
        EXPECT_EQ(announced, 0) << toString(origin);
    }
}

TEST(BookmarkStore, TogglingAPageStoredTwiceRemovesBothAndKeepsTheOthersInOrder) {
    MemorySettingsStore defaults;
    // Each entry has an ID of its own, so the two for twice.test can only be removed together by
    // their URL.
    defaults.values[BookmarkStore::kKey] = encodeBookmarks({
        {UUID::random(), "https://a.test/", "A"},
        {UUID::random(), "https://twice.test/", "1"},
        {UUID::random(), "https://b.test/", "B"},
        {UUID::random(), "https://twice.test/", "2"},
        {UUID::random(), "https://c.test/", "C"},
    });
    BookmarkStore store(defaults);
    store.toggle(page("https://twice.test/"));
    EXPECT_EQ(urls(store), (std::vector<std::string>{"https://a.test/", "https://b.test/", "https://c.test/"}));
    store.toggle(page("https://d.test/"));
    EXPECT_EQ(urls(store).back(), "https://d.test/") << "new bookmarks go last";
}

TEST(BookmarkStore, RemovingWritesEvenWhenNothingMatched) {
    MemorySettingsStore defaults;
    const Bookmark first{*UUID::fromString(kID1), "https://a.test/", "A"};
    const Bookmark second{*UUID::fromString(kID2), "https://b.test/", "B"};
    defaults.values[BookmarkStore::kKey] = encodeBookmarks({first, second});
    BookmarkStore store(defaults);
    int announced = 0;
    store.signalChanged().connect([&] { ++announced; });

    // This ID is not in the list. The bookmarks stay as they are, but the write and the signal
    // still happen, unlike a refused toggle.
    store.remove(UUID::random());
    EXPECT_EQ(store.bookmarks(), (std::vector<Bookmark>{first, second}));
    EXPECT_EQ(defaults.writes, 1);
    EXPECT_EQ(announced, 1);

    store.remove(first.id);
    EXPECT_EQ(store.bookmarks(), std::vector<Bookmark>{second});
    EXPECT_EQ(decodeBookmarks(stored(defaults)), std::vector<Bookmark>{second});
}

TEST(BookmarkStore, ATitleThatCannotBeEncodedKeepsTheStoredList) {
    MemorySettingsStore defaults;
    BookmarkStore store(defaults);
    store.toggle(page("https://a.test/", "A"));
    const auto before = stored(defaults);
    // The byte \xff cannot occur in UTF-8, so the list cannot be encoded as JSON. The stored text
    // keeps only the first bookmark while memory holds both, and the toggle must not let the
    // failure escape.
    store.toggle(page("https://b.test/", std::string("broken \xff title")));
    EXPECT_EQ(store.bookmarks().size(), 2u) << "the list in memory still changes";
    EXPECT_EQ(stored(defaults), before);
}

TEST(UUIDText, ReadsBothCasesAndRejectsOtherText) {
    const auto uuid = UUID::random();
    EXPECT_EQ(UUID::fromString(uuid.string()), uuid);
    // string() gives lower case although the ID was read from upper case, so the upper case in the
    // saved form has to come from encodeBookmarks.
    EXPECT_EQ(UUID::fromString(kID1)->string(), "0f1e2d3c-4b5a-4978-8877-665544332211");
    // In turn: empty, without hyphens, a last digit that is not hexadecimal, an underscore where
    // the last hyphen belongs, and one digit too many.
    for (const char* text : {"", "0f1e2d3c4b5a49788877665544332211", "0f1e2d3c-4b5a-4978-8877-66554433221g",
                             "0f1e2d3c-4b5a-4978-8877_665544332211", "0f1e2d3c-4b5a-4978-8877-6655443322110"}) {
        EXPECT_EQ(UUID::fromString(text), std::nullopt) << text;
    }
}

}  // namespace BookmarksTests
} // namespace quiverleaf
