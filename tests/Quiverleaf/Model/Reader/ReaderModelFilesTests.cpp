/*
 * Checks how the reader model brings a local HTML file in and gets a report out as Markdown, JSON
 * or a fix prompt. The harness stands in for the worker, dialogs, clipboard and browser: a request
 * queues a job or opens a dialog, the test answers it, and settle() lets outstanding work and its
 * results land. States in between, such as loading or a pending job, must therefore be checked
 * before settle(). The import tests set up a harness of their own, while the export tests share a
 * fixture that has already visited one page.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <semaphore>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QuiverbedCore/Export/JSONExport.h"
#include "QuiverbedCore/Export/MarkdownReport.h"
#include "QuiverbedCore/Review/FixPromptBuilder.h"
#include "Quiverleaf/Model/Reader/LocalHTMLFile.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"

namespace quiverleaf {
namespace ReaderModelFilesTests {

using namespace quiverbed;

using testing::ReaderModelHarness;
using testing::TemporaryDirectory;

constexpr const char* kPage = "https://example.com/page";
// Start of the message for a failed import. Tests compare the whole message where the cause has a
// fixed sentence, and only this prefix where the rest is left open.
constexpr const char* kOpenPrefix = "Could not open this UTF-8 HTML file: ";

// Replaces an existing file. Binary mode keeps the bytes as given, which the size and encoding
// tests rely on. The stream is a temporary, so it is flushed and closed before the path is
// returned and a reader finds the full contents.
std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A file that cannot be opened reads as an empty string, so comparing the result with a non-empty
// export also fails when nothing was saved.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The relative link is the probe for the document URL: what next.html resolves to shows which base
// the model used.
const std::string kLocalPage =
    "<title>Local page</title><main><h1>Local</h1><p>Read <a href=\"next.html\">the next page</a>.</p></main>";

// The reference points into the snapshot, so the snapshot has to outlive its use.
const LinkOccurrence& onlyLink(const PageSnapshot& snapshot) {
    EXPECT_EQ(snapshot.links.size(), 1u);
    return snapshot.links.front();
}

TEST(ReaderModelLocalFile, AChosenFileIsShownAsTheOriginalInReadingModeWithJavaScriptOff) {
    TemporaryDirectory directory("reader-local");
    const auto file = writeFile(directory.path() / "page.html", kLocalPage);
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    // Live mode, with JavaScript on from the harness, makes the final checks for reading mode and
    // JavaScript off prove a change rather than a starting value.
    model.setBrowserMode(BrowserMode::live);
    model.setAddress("example.org/docs/");

    model.openLocalHTMLFile();
    ASSERT_TRUE(harness.dialogs->openRequest);
    // A dialog's title is a short name; the sentence goes where a dialog has room for it.
    EXPECT_EQ(harness.dialogs->openRequest->message, "Open HTML File");
    EXPECT_EQ(harness.dialogs->openRequest->note,
              "Open a UTF-8 HTML file. Relative links use the current website URL, or local-file.quiverleaf.invalid.");
    harness.dialogs->answer(file);
    // The load counts as running as soon as the dialog is answered, before the worker has done
    // anything.
    EXPECT_TRUE(model.loading());
    harness.settle();

    EXPECT_FALSE(model.loading());
    EXPECT_EQ(model.error(), std::nullopt);
    ASSERT_TRUE(model.snapshot());
    EXPECT_EQ(model.snapshot()->provenance.origin, ResponseProvenance::Origin::localFixture);
    EXPECT_EQ(model.snapshot()->provenance.finalURL, "https://example.org/docs/");
    EXPECT_EQ(onlyLink(*model.snapshot()).destination->url, "https://example.org/docs/next.html");
    // Shown snapshot, original and render cache must all hold the same object, not equal copies.
    EXPECT_EQ(model.originalSnapshot(), model.snapshot());
    EXPECT_EQ(model.renderCache()->sharedSnapshot(), model.snapshot());
    EXPECT_EQ(model.history().entries().size(), 1u);
    EXPECT_EQ(model.browserMode(), BrowserMode::reader);
    EXPECT_FALSE(model.javaScriptEnabled());
    // JavaScript was on when the import was asked for, but the file must not be passed to the
    // browser for a capture.
    EXPECT_TRUE(harness.browser->loads.empty());
}

TEST(ReaderModelLocalFile, RelativeLinksUseThePlaceholderWhenTheAddressNamesNoPage) {
    TemporaryDirectory directory("reader-local");
    const auto file = writeFile(directory.path() / "page.html", kLocalPage);
    // Three addresses that give no usable base: nothing at all, text that is not a URL, and a URL
    // carrying credentials. The last shows that a user name and password do not end up in the
    // resolved links.
    for (const char* address : {"", "two words", "https://user:pw@example.org/"}) {
        ReaderModelHarness harness(JavaScript::off);
        harness.model->setAddress(address);
        harness.model->inspectLocalHTMLFile(file);
        harness.settle();
        ASSERT_TRUE(harness.model->snapshot()) << address;
        const auto& url = *onlyLink(*harness.model->snapshot()).destination->url;
        // Only the scheme and the ending are compared. The .invalid domain is reserved and never
        // resolves, so a link resolved against it leads to no real site.
        EXPECT_TRUE(url.starts_with("https://") && url.ends_with(".invalid/next.html")) << url;
    }
}

TEST(ReaderModelLocalFile, ACancelledDialogChangesNothing) {
    ReaderModelHarness harness(JavaScript::off);
    harness.visit(kPage);
    const auto shown = harness.model->snapshot();
    harness.model->openLocalHTMLFile();
    // An empty answer is how the dialog reports a cancel.
    harness.dialogs->answer(std::nullopt);
    EXPECT_FALSE(harness.model->loading());
    EXPECT_EQ(harness.model->error(), std::nullopt);
    EXPECT_EQ(harness.model->snapshot(), shown);
    // Nothing was even queued, so no later result can replace the shown page.
    EXPECT_EQ(harness.worker->pendingCount(), 0u);
}

// The limit is inclusive: 5,000,000 bytes pass and one byte more is refused, so both sides of the
// boundary are tried.
TEST(ReaderModelLocalFile, FilesUpToFiveMillionBytesAreAcceptedAndLargerOnesRefused) {
    TemporaryDirectory directory("reader-local");
    const std::string head = "<title>Big</title><p>";
    struct Case {
        std::size_t bytes;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {5'000'000, std::nullopt},
        {5'000'001, std::string(kOpenPrefix) + "HTML files must be smaller than 5 MB."},
    };
    for (const auto& row : cases) {
        // The filler makes up the difference to the exact size: the head has 21 bytes, so the
        // first case adds 4,999,979 letters. Both rounds write to the same path, the second
        // replacing the first.
        const auto file = writeFile(directory.path() / "big.html", head + std::string(row.bytes - head.size(), 'a'));
        ReaderModelHarness harness(JavaScript::off);
        harness.model->inspectLocalHTMLFile(file);
        harness.settle();
        EXPECT_EQ(harness.model->error(), row.error) << row.bytes;
        // A snapshot has to exist exactly when no error is expected, so a refused file leaves no
        // partial report.
        EXPECT_EQ(harness.model->snapshot() != nullptr, !row.error) << row.bytes;
        EXPECT_FALSE(harness.model->loading());
    }
}

// A valid file under 5 MB that the parser refuses says what it exceeded.
TEST(ReaderModelLocalFile, AFileBeyondTheParserLimitsNamesTheLimit) {
    TemporaryDirectory directory("reader-local");
    std::string html = "<title>Many</title><body>";
    // The loop runs 100,001 times, which alone exceeds the node limit. At 7 bytes a round the file
    // stays near 700 KB, so the size limit cannot be what refuses it.
    for (int i = 0; i <= 100000; ++i) html += "<b></b>";
    const auto file = writeFile(directory.path() / "many.html", html);
    ReaderModelHarness harness(JavaScript::off);
    harness.model->inspectLocalHTMLFile(file);
    harness.settle();
    EXPECT_EQ(harness.model->error(), std::string(kOpenPrefix) +
                                          "The page has more than 100,000 HTML nodes, the most that can be analyzed.");
    EXPECT_EQ(harness.model->snapshot(), nullptr);
}

// A FIFO whose writer never writes holds the worker until the load is stopped; then the worker is free and the
// stopped load reports nothing.
TEST(ReaderModelLocalFile, StopReleasesAFileThatSendsNothing) {
    TemporaryDirectory directory("reader-local");
    const auto file = directory.path() / "silent.html";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Opening a FIFO for reading and writing does not wait for a peer on Linux. While this
    // descriptor stays open the reader gets no end of file, so its read blocks instead of
    // returning empty.
    const int writer = ::open(file.c_str(), O_RDWR | O_CLOEXEC);  // a writer that is there and silent
    ASSERT_GE(writer, 0);

    ReaderModelHarness harness(JavaScript::off);
    // Released once the job has entered the analysis. Without it the stop could come while the job
    // is still waiting to run, and the test would pass without touching the file.
    std::binary_semaphore reading(0);
    // A second model is built over the harness's fakes, because the analysis function is part of
    // the services handed over at creation.
    ReaderModel::Services services{harness.browser, harness.scheduler, harness.worker, harness.clipboard,
                                   harness.dialogs, nullptr, nullptr};
    services.analyzeLocalFile = [&](const std::filesystem::path& path, const AbsoluteURL& url, std::stop_token stop) {
        reading.release();
        // The real analysis runs here with the model's own stop token; the wrapper only adds the
        // signal.
        return analyzeLocalHTML(path, url, std::move(stop));
    };
    auto model = ReaderModel::create(std::move(services), JavaScript::off);
    model->inspectLocalHTMLFile(file);
    ASSERT_EQ(harness.worker->pendingCount(), 1u);
    // The job blocks in its read, so it needs a thread of its own while this one asks for the
    // stop.
    std::thread worker([&] { harness.worker->runJob(0); });
    reading.acquire();

    // Should the stop not reach the read, a late line from the writer ends it, and the test fails instead of
    // hanging.
    std::mutex mutex;
    // Tells the rescue thread that the worker has returned. The flag beside it covers a
    // notification sent before that thread starts to wait.
    std::condition_variable finished;
    bool done = false;
    bool rescued = false;
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        // Returns early once done is set. Only after 20 seconds without it does the thread write
        // and close, which gives the blocked read both data and an end of file.
        if (finished.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) return;
        rescued = true;
        (void)!::write(writer, "late", 4);
        ::close(writer);
    });
    model->stopLoading();
    // Returns only when the read has ended, through the stop or through the rescue.
    worker.join();
    {
        // Setting the flag under the mutex means the rescue thread either sees it before waiting
        // or is woken by the notification; it cannot miss both.
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    // Joining comes before rescued is read: the flag is a plain bool written by that thread, and
    // the join orders the write before the reads below.
    rescue.join();
    EXPECT_FALSE(rescued) << "the stop did not release the read";
    // The descriptor is closed once, here or by the rescue thread. A second close could hit a
    // number already reused for another file.
    if (!rescued) ::close(writer);
    // Gives a late result of the stopped load its chance to be applied, so the checks below show
    // that it is dropped.
    harness.settle();
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_EQ(model->snapshot(), nullptr);
    EXPECT_FALSE(model->loading());
}

TEST(ReaderModelLocalFile, UnreadableFilesKeepTheShownReportUnderTheError) {
    TemporaryDirectory directory("reader-local");
    // The byte 0xE9 is a letter in Latin-1, but in UTF-8 it opens a three-byte sequence, which the
    // following < cannot continue. The file exists and can be read, yet it is not valid UTF-8.
    const auto latin1 = writeFile(directory.path() / "latin1.html", "<title>Caf\xe9</title><p>Caf\xe9</p>");
    for (const auto& file : {directory.path() / "missing.html", latin1}) {
        ReaderModelHarness harness(JavaScript::off);
        harness.visit(kPage);
        const auto shown = harness.model->snapshot();
        harness.model->selectPane(ReaderPane::links);
        harness.model->inspectLocalHTMLFile(file);
        harness.settle();
        ASSERT_TRUE(harness.model->error()) << file;
        EXPECT_TRUE(harness.model->error()->starts_with(kOpenPrefix)) << *harness.model->error();
        // Some reason has to follow the prefix; its wording is not fixed here, since the two files
        // fail for different causes.
        EXPECT_GT(harness.model->error()->size(), std::string_view(kOpenPrefix).size());
        EXPECT_EQ(harness.model->snapshot(), shown);
        EXPECT_EQ(harness.model->reportNavigation(), std::nullopt);
        EXPECT_FALSE(harness.model->loading());
        EXPECT_FALSE(harness.model->hasTask());
    }
}

TEST(ReaderModelLocalFile, AnImportOvertakenByAFetchLeavesNoTrace) {
    TemporaryDirectory directory("reader-local");
    // A finished import could leave a report and a history entry, a failed one an error, so both
    // outcomes are tried against the same later fetch.
    for (const bool importFails : {false, true}) {
        ReaderModelHarness harness(JavaScript::off);
        harness.model->inspectLocalHTMLFile(importFails ? directory.path() / "missing.html"
                                                        : writeFile(directory.path() / "page.html", kLocalPage));
        harness.worker->runJob(0);  // its result waits on the main loop
        harness.model->load(kPage);
        harness.settle();
        EXPECT_EQ(harness.model->error(), std::nullopt);
        EXPECT_EQ(harness.model->snapshot()->provenance.finalURL, kPage);
        // One entry, that of the fetch: the import's result was already made but must not be
        // recorded.
        EXPECT_EQ(harness.model->history().entries().size(), 1u);
    }
}

TEST(ReaderModelLocalFile, AnalysisCanBeInjected) {
    ReaderModelHarness harness(JavaScript::off);
    std::filesystem::path asked;
    AbsoluteURL documentURL;
    ReaderModel::Services services{harness.browser, harness.scheduler, harness.worker, harness.clipboard,
                                   harness.dialogs, nullptr, nullptr};
    // Records what the model passes on and returns a ready result without opening the path, so the
    // file asked for below need not exist.
    services.analyzeLocalFile = [&](const std::filesystem::path& file, const AbsoluteURL& url, std::stop_token) {
        asked = file;
        documentURL = url;
        auto snapshot = testing::analysedSnapshot(kLocalPage, url, ResponseProvenance::Origin::localFixture);
        return std::make_shared<ReaderRenderCache>(std::make_shared<const PageSnapshot>(snapshot), std::nullopt);
    };
    auto model = ReaderModel::create(std::move(services));
    model->setAddress("https://example.org/a");
    model->inspectLocalHTMLFile("/some/where.html");
    harness.settle();
    EXPECT_EQ(asked, "/some/where.html");
    // The address in the model reaches the analysis as the document URL.
    EXPECT_EQ(documentURL, "https://example.org/a");
    EXPECT_EQ(model->snapshot()->provenance.origin, ResponseProvenance::Origin::localFixture);
}

// --- Export and prompts ----------------------------------------------------------------------------------------

const std::string kReportPage =
    "<title>Report</title><header><p>Site header text</p></header><main><h1>Heading</h1>"
    "<p>Main text.</p><img src=/x.png></main><footer><p>Footer text</p></footer>";

// Starts each export test with a page already shown in reading mode. Its header and footer text
// lies outside main, so an export of the main content differs from a full one.
class ReaderModelExport : public ::testing::Test {
protected:
    ReaderModelExport() : harness(JavaScript::off) {
        // The content has to be registered before the visit that reads it.
        harness.pages[kPage] = kReportPage;
        harness.visit(kPage);
    }
    ReaderModel& model() { return *harness.model; }
    // Looks the snapshot up at each call, so it follows the model; the reference holds only as
    // long as that snapshot is kept.
    const PageSnapshot& snapshot() { return *model().snapshot(); }
    ReaderModelHarness harness;
    TemporaryDirectory directory{"reader-export"};
};

TEST_F(ReaderModelExport, CopiesReachTheClipboardInTheFormAndFilterAsked) {
    // Without main content the filter would have nothing to narrow down, and the comparisons below
    // would prove nothing.
    ASSERT_TRUE(snapshot().mainContent);
    // True asks for Markdown and false for JSON. The main-only setting is a separate one and
    // starts out on, as the expected text shows.
    model().copyExport(true);
    harness.settle();
    EXPECT_EQ(harness.clipboard->text, SnapshotExporter::markdown(snapshot(), true));
    model().setMainOnly(false);
    model().copyExport(true);
    harness.settle();
    EXPECT_EQ(harness.clipboard->text, SnapshotExporter::markdown(snapshot(), false));
    // Guards the two checks above: were both forms equal, a filter that is ignored would go
    // unnoticed.
    EXPECT_NE(SnapshotExporter::markdown(snapshot(), true), SnapshotExporter::markdown(snapshot(), false));

    model().copyExport(false);
    harness.settle();
    const auto json = SnapshotExporter::json(snapshot(), false);
    EXPECT_EQ(harness.clipboard->text, std::string(json.begin(), json.end()));
    // The closing tag matters: the words alone may appear as extracted text, but followed by </p>
    // they could only come from raw HTML.
    EXPECT_EQ(harness.clipboard->text->find("Site header text</p>"), std::string::npos) << "no page source";
    EXPECT_EQ(harness.clipboard->writes, 3);
}

// An export of a large page takes seconds: the main loop only hands the command on, and takes up the text once made.
TEST_F(ReaderModelExport, CopiesAndSavesAreMadeOffTheMainLoopAndALaterCopyWins) {
    int announced = 0;
    // Counts the announcements of the loading group, by which a view learns that an export has
    // begun or ended.
    model().signal(ReaderModel::Group::loading).connect([&] { ++announced; });
    model().copyExport(true);
    model().copyExport(false);
    EXPECT_TRUE(model().preparingExport());
    EXPECT_EQ(harness.clipboard->writes, 0);
    // Both exports are queued and the clipboard is untouched: the second request does not take the
    // first out of the queue.
    EXPECT_EQ(harness.worker->pendingCount(), 2u);

    // The Markdown copy, asked first, is made last: the JSON copy asked after it stays on the clipboard.
    harness.finishJob(1);
    EXPECT_TRUE(model().preparingExport());
    // The Markdown job was queued first and still sits at index 0 after the job behind it was
    // taken out.
    harness.finishJob(0);
    EXPECT_FALSE(model().preparingExport());
    const auto json = SnapshotExporter::json(snapshot(), false);
    EXPECT_EQ(harness.clipboard->text, std::string(json.begin(), json.end()));
    // Two finished exports but one write: the overtaken Markdown text is dropped, not written and
    // then replaced.
    EXPECT_EQ(harness.clipboard->writes, 1);
    // At least one announcement for the start and one for the end; more are allowed.
    EXPECT_GE(announced, 2);

    model().exportReport(false);
    harness.dialogs->answer(directory.path() / "report.json");
    EXPECT_TRUE(model().preparingExport());
    // Answering the dialog only queues the work. The file appears once the worker has run.
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "report.json"));
    harness.settle();
    EXPECT_FALSE(model().preparingExport());
    EXPECT_EQ(readFile(directory.path() / "report.json"), std::string(json.begin(), json.end()));
}

TEST_F(ReaderModelExport, NothingIsCopiedInLiveModeOrWithoutAPage) {
    // The visited page is still there, so it is the live mode alone that refuses the copies.
    model().setBrowserMode(BrowserMode::live);
    model().copyExport(true);
    model().copyFixPrompt();
    EXPECT_EQ(harness.clipboard->writes, 0);
    EXPECT_FALSE(model().promptCopied());

    ReaderModelHarness empty(JavaScript::off);
    empty.model->copyExport(false);
    empty.model->copyFixPrompt();
    empty.model->exportReport(true);
    EXPECT_EQ(empty.clipboard->writes, 0);
    // Without a page the save is refused before the dialog opens, not after the user has picked a
    // place.
    EXPECT_FALSE(empty.dialogs->isOpen());
}

TEST_F(ReaderModelExport, SavingAsksForAPlaceAndWritesTheExportMadeAfterTheAnswer) {
    model().exportReport(true);
    ASSERT_TRUE(harness.dialogs->saveRequest);
    EXPECT_EQ(harness.dialogs->saveRequest->proposedName, "Quiverleaf.md");
    // The title names the action; the sentence about what an export holds is a note, not the title.
    EXPECT_EQ(harness.dialogs->saveRequest->message, "Export Markdown");
    EXPECT_EQ(harness.dialogs->saveRequest->note,
              "Exports include extracted page content and URLs. Review them before sharing. Raw HTML and sensitive "
              "headers are excluded.");
    model().setMainOnly(false);  // changed while the dialog is open: the saved file follows it
    // The chosen file already exists with other text. Comparing the whole file afterwards shows
    // that it is replaced and not appended to.
    const auto target = writeFile(directory.path() / "report.md", "old contents");
    harness.dialogs->answer(target);
    harness.settle();
    EXPECT_EQ(readFile(target), SnapshotExporter::markdown(snapshot(), false));

    model().exportReport(false);
    EXPECT_EQ(harness.dialogs->saveRequest->proposedName, "Quiverleaf.json");
    EXPECT_EQ(harness.dialogs->saveRequest->message, "Export JSON");
    harness.dialogs->answer(directory.path() / "report.json");
    harness.settle();
    const auto json = SnapshotExporter::json(snapshot(), false);
    EXPECT_EQ(readFile(directory.path() / "report.json"), std::string(json.begin(), json.end()));
    EXPECT_EQ(model().error(), std::nullopt);
}

TEST_F(ReaderModelExport, ACancelledSaveOrOneConfirmedInLiveModeWritesNothing) {
    model().exportReport(true);
    harness.dialogs->answer(std::nullopt);
    model().exportReport(true);
    // The dialog was opened in reading mode, so the mode has to be checked again when the answer
    // comes.
    model().setBrowserMode(BrowserMode::live);
    harness.dialogs->answer(directory.path() / "live.md");
    harness.settle();
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "live.md"));
    // Neither a cancel nor a refused save counts as a failure to report.
    EXPECT_EQ(model().error(), std::nullopt);
}

TEST_F(ReaderModelExport, AFailedWriteShowsItsTextAndLeavesTheReport) {
    const auto shown = model().snapshot();
    model().exportReport(true);
    // The parent folder does not exist, so the file cannot be created and the write fails.
    harness.dialogs->answer(directory.path() / "no-such-folder" / "report.md");
    harness.settle();
    ASSERT_TRUE(model().error());
    EXPECT_TRUE(model().error()->starts_with("Could not save the export: ")) << *model().error();
    EXPECT_GT(model().error()->size(), std::string_view("Could not save the export: ").size());
    EXPECT_EQ(model().snapshot(), shown);
}

TEST_F(ReaderModelExport, PromptsCoverEveryIssueOfTheReportOrTheOneGiven) {
    // At least two issues are needed: index 1 has to exist below, and a prompt for one issue must
    // differ from the prompt for all.
    ASSERT_GE(model().reviewIssues().size(), 2u);
    model().copyFixPrompt();
    EXPECT_EQ(harness.clipboard->text, FixPromptBuilder::prompt(snapshot(), model().reviewIssues()));
    EXPECT_TRUE(model().promptCopied());

    // The second issue is taken, so a model that ignored its argument and used the first would be
    // caught.
    const std::vector<ReviewIssue> one{model().reviewIssues()[1]};
    model().copyFixPrompt(one);
    EXPECT_EQ(harness.clipboard->text, FixPromptBuilder::prompt(snapshot(), one));
    EXPECT_NE(harness.clipboard->text, FixPromptBuilder::prompt(snapshot(), model().reviewIssues()));
}

}  // namespace ReaderModelFilesTests
} // namespace quiverleaf
