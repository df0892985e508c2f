/*
 * Checks that bookmarks toggled through a BookmarkStore reach the settings file, by reading them
 * back through new KeyFileSettingsStore objects on the same path. The objects share nothing but
 * that file, so both the two additions and the later removal have to pass through it.
 */
#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Platform/KeyFileSettingsStore.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quiverleaf {
namespace BookmarkStorePersistenceTests {

quiverbed::PageSnapshot fetchedPage(const std::string& url) {
    quiverbed::PageSnapshot snapshot;
    snapshot.provenance.origin = quiverbed::ResponseProvenance::Origin::http;
    snapshot.provenance.finalURL = url;
    return snapshot;
}

// A failed stat marks the test as failed but lets it run on; the zeroed struct then gives 0.
ino_t inode(const std::filesystem::path& file) {
    struct stat attributes {};
    EXPECT_EQ(::stat(file.c_str(), &attributes), 0) << file;
    return attributes.st_ino;
}

TEST(BookmarkStorePersistence, BookmarksOutliveTheStoreThatMadeThem) {
    testing::TemporaryDirectory folder("quiverleaf-bookmarks");
    const auto file = folder.path() / "quiverleaf" / "settings.ini";
    std::vector<Bookmark> made;
    {
        KeyFileSettingsStore settings(file);
        BookmarkStore store(settings);
        store.toggle(fetchedPage("https://example.com/"));
        const auto first = inode(file);
        store.toggle(fetchedPage("https://example.com/a?b=c d#e"));
        // A new file renamed over the old one: a reader never sees a half-written list.
        EXPECT_NE(inode(file), first);
        made = store.bookmarks();
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
        << "no temporary file is left";

    KeyFileSettingsStore reopened(file);
    BookmarkStore store(reopened);
    EXPECT_EQ(store.bookmarks(), made);
    store.remove(made[0].id);
    // Opened while the second pair of stores still lives, so the removal must already be in the
    // file, not left for a destructor to write.
    KeyFileSettingsStore third(file);
    EXPECT_EQ(BookmarkStore(third).bookmarks(), std::vector<Bookmark>{made[1]});
}

}  // namespace BookmarkStorePersistenceTests
} // namespace quiverleaf
