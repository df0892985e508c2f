#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "Quiverleaf/Model/Reader/LocalHTMLFile.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Support/WaitUntil.h"

namespace quiverleaf {
namespace LocalHTMLFileTests {

using quiverbed::ResponseProvenance;

constexpr const char* kTooLarge = "HTML files must be smaller than 5 MB.";
constexpr const char* kNotUTF8 = "Invalid byte sequence in conversion input";

class LocalHTMLFileTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto file = folder_.path() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    std::filesystem::path fifo(const std::string& name) {
        const auto file = folder_.path() / name;
        if (::mkfifo(file.c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category(), "mkfifo");
        return file;
    }

    // The message of what reading throws, prefixed with the kind of failure.
    static std::string failure(const std::filesystem::path& file, std::stop_token stop = {},
                               std::chrono::seconds waitForData = kMaximumLocalFileSilence) {
        try {
            readLocalHTMLFile(file, std::move(stop), waitForData);
        } catch (const LocalHTMLFailure& error) {
            return std::string("too large: ") + error.what();
        } catch (const std::system_error& error) {
            return std::string("system: ") + error.what();
        } catch (const std::runtime_error& error) {
            return std::string("text: ") + error.what();
        }
        return "no failure";
    }

    testing::TemporaryDirectory folder_{"quiverleaf-local-html"};
};

TEST_F(LocalHTMLFileTest, SizeLimitIsFiveMillionBytes) {
    // The bound holds for the bytes read, not only for the size the file system reports.
    const std::string exact(kMaximumLocalHTMLBytes, 'a');
    EXPECT_EQ(readLocalHTMLFile(write("exact.html", exact)).size(), kMaximumLocalHTMLBytes);
    EXPECT_EQ(failure(write("over.html", exact + "a")), std::string("too large: ") + kTooLarge);
}

TEST_F(LocalHTMLFileTest, OnlyUTF8TextIsRead) {
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> failure;
    } cases[] = {
        {"ascii", "<!doctype html><title>Plain</title><p>Hello</p>\n", std::nullopt},
        {"utf-8", "<p>Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8d\xb5</p>", std::nullopt},
        {"empty", "", std::nullopt},
        {"latin-1", "<p>Caf\xe9</p>", std::string("text: ") + kNotUTF8},
        {"utf-16 with byte-order mark", std::string("\xff\xfe<\0p\0>\0", 8), std::string("text: ") + kNotUTF8},
        {"cut multi-byte sequence", "<p>\xe2\x80</p>", std::string("text: ") + kNotUTF8},
    };
    for (const auto& c : cases) {
        const auto file = write(std::string(c.name) + ".html", c.bytes);
        if (c.failure) EXPECT_EQ(failure(file), *c.failure) << c.name;
        else EXPECT_EQ(readLocalHTMLFile(file), c.bytes) << c.name;
    }
}

TEST_F(LocalHTMLFileTest, UnreadablePathsGiveTheSystemsDescription) {
    std::filesystem::create_directory(folder_.path() / "folder.html");
    EXPECT_EQ(failure(folder_.path() / "missing.html"),
              "system: Failed to open file \u201cmissing.html\u201d: No such file or directory");
    EXPECT_EQ(failure(folder_.path() / "folder.html"),
              "system: Failed to read from file \u201cfolder.html\u201d: Is a directory");
}

// Whether the thread sleeps in the kernel, as a read waiting on a FIFO does.
bool sleeping(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto name = line.rfind(')');
    return name != std::string::npos && line.compare(name, 3, ") S") == 0;
}

// Reads the file on a thread of its own and, once that thread waits on the file, does what the case does to it:
// the outcome never depends on how soon either thread runs. The text read, or what ended the read.
std::string readWhile(const std::filesystem::path& file, std::stop_token stop, std::chrono::seconds bound,
                      const std::function<void()>& meanwhile) {
    std::promise<pid_t> started;
    auto reading = std::async(std::launch::async, [&] {
        started.set_value(::gettid());
        try {
            return readLocalHTMLFile(file, stop, bound);
        } catch (const quiverbed::CancellationError&) {
            return std::string("cancelled");
        } catch (const std::runtime_error& error) {
            return std::string("text: ") + error.what();
        }
    });
    const pid_t reader = started.get_future().get();
    // Should the thread be caught asleep elsewhere for a moment, what follows comes before the wait instead,
    // which ends the same way.
    EXPECT_TRUE(quiverbed::testing::waitUntil([&] {
        return sleeping(reader) || reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    if (meanwhile) meanwhile();
    return reading.get();
}

// A FIFO nobody has opened for writing yet is no empty document: it is waited for like a silent writer, and
// what a writer that comes later sends is read.
TEST_F(LocalHTMLFileTest, AFIFOWithoutAWriterIsWaitedForLikeASilentOne) {
    using namespace std::chrono_literals;
    const struct {
        const char* name;
        // What comes to the FIFO once the reader waits; nothing when none.
        std::optional<std::string> writerSends;
        bool stop;
        std::string read;
    } cases[] = {
        {"no writer ever", std::nullopt, false, "text: The file sent no data for 1 second."},
        {"no writer, the load stopped", std::nullopt, true, "cancelled"},
        {"a writer comes and sends the page", "<p>late</p>", false, "<p>late</p>"},
        {"a writer comes and leaves without a byte", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = fifo(std::string("late-") + std::to_string(&c - cases) + ".html");
        std::stop_source stop;
        // Only the bound ends the wait where nothing comes; elsewhere it lies far beyond the test's run, so that
        // what comes ends the wait.
        const auto bound = c.stop || c.writerSends ? std::chrono::seconds(std::chrono::hours(1)) : 1s;
        const auto read = readWhile(file, stop.get_token(), bound, [&] {
            if (c.stop) stop.request_stop();
            if (!c.writerSends) return;
            // The reader is there, so this open does not wait.
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            (void)!::write(fd, c.writerSends->data(), c.writerSends->size());
            ::close(fd);
        });
        EXPECT_EQ(read, c.read);
    }
}

// A writer that holds the FIFO open and sends nothing: the read waits for the stop or the time bound.
TEST_F(LocalHTMLFileTest, ASilentWriterIsWaitedForUntilTheStopOrTheBound) {
    const auto file = fifo("silent.html");
    const int writerFD = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writerFD, 0);

    EXPECT_EQ(failure(file, {}, std::chrono::seconds(0)), "text: The file sent no data for 0 seconds.");

    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stopped before the read" : "stopped while the read waits");
        std::stop_source stop;
        if (stopFirst) stop.request_stop();
        // Bounded far beyond the test's run, so only the stop can end the wait.
        EXPECT_EQ(readWhile(file, stop.get_token(), std::chrono::hours(1), [&] { stop.request_stop(); }), "cancelled");
    }
    ::close(writerFD);
}

TEST_F(LocalHTMLFileTest, SourcesWithoutASizeStopOnePastTheLimit) {
    const auto file = fifo("endless.html");
    // Opened for reading and writing, the FIFO has its writer before the reader comes; a writer that opened
    // for writing only might come too late and the FIFO would read as empty.
    const int writerFD = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(writerFD, 0);
    // A little more than the reader takes, so the rest fits the pipe and the writer finishes.
    std::jthread writer([writerFD] {
        const std::string chunk(4096, 'a');
        std::size_t left = kMaximumLocalHTMLBytes + chunk.size();
        while (left > 0) {
            const ssize_t written = ::write(writerFD, chunk.data(), std::min(left, chunk.size()));
            if (written <= 0) break;
            left -= static_cast<std::size_t>(written);
        }
        ::close(writerFD);
    });
    EXPECT_EQ(failure(file), std::string("too large: ") + kTooLarge) << "a FIFO";
    writer.join();

    EXPECT_EQ(failure("/dev/zero"), std::string("too large: ") + kTooLarge) << "a device";
}

TEST_F(LocalHTMLFileTest, AnalysisRecordsALocalProvenanceAndResolvesAgainstTheDocumentURL) {
    const auto file = write("page.html", "<!doctype html><title>Local</title><main><h1>Heading</h1>"
                                         "<p><a href=\"next/page.html\">Next</a> <a href=\"/top\">Top</a></p></main>");
    const auto before = std::chrono::system_clock::now();
    const auto cache = analyzeLocalHTML(file, "https://example.com/docs/index.html");
    const auto after = std::chrono::system_clock::now();
    ASSERT_TRUE(cache);
    const auto& provenance = cache->snapshot().provenance;
    ResponseProvenance expected(ResponseProvenance::Origin::localFixture, "https://example.com/docs/index.html",
                                "https://example.com/docs/index.html", provenance.fetchedAt,
                                quiverbed::RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {},
                                std::nullopt);
    EXPECT_EQ(provenance, expected);
    EXPECT_GE(provenance.fetchedAt, before);
    EXPECT_LE(provenance.fetchedAt, after);
    ASSERT_TRUE(cache->document());
    EXPECT_EQ(cache->document()->source.pointer(), cache->snapshot().source.pointer())
        << "the snapshot and the document hold one source";

    std::vector<std::string> destinations;
    for (const auto& link : cache->snapshot().links) destinations.push_back(link.destination->url.value_or(""));
    EXPECT_EQ(destinations,
              (std::vector<std::string>{"https://example.com/docs/next/page.html", "https://example.com/top"}));
    EXPECT_TRUE(cache->document().has_value()) << "the report's parsed document";
}

TEST_F(LocalHTMLFileTest, PlaceholderDocumentURLNeverResolves) {
    const auto host = placeholderDocumentHost();
    ASSERT_GT(host.size(), std::string(".invalid").size());
    EXPECT_TRUE(host.ends_with(".invalid"));
    EXPECT_EQ(placeholderDocumentURL(), "https://" + host + "/");

    const auto cache = analyzeLocalHTML(write("page.html", "<a href=\"a.html\">A</a>"), placeholderDocumentURL());
    ASSERT_EQ(cache->snapshot().links.size(), 1u);
    EXPECT_EQ(cache->snapshot().links[0].destination->url, "https://" + host + "/a.html");
}

TEST_F(LocalHTMLFileTest, AnalysisPassesOnTheParsersLimit) {
    std::string deep;
    for (int i = 0; i < 600; ++i) deep += "<div>";
    EXPECT_THROW(analyzeLocalHTML(write("deep.html", deep), "https://example.com/"), quiverbed::HTMLParserFailure);
}

}  // namespace LocalHTMLFileTests
} // namespace quiverleaf
