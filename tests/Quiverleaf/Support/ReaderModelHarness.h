// A reader model over fakes in virtual time: pages are inspected from HTML the test names per URL, the browser,
// clipboard and dialogs only record, and slow work waits on a manual worker until the test lets it finish.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Inspection/SnapshotInspector.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Support/FakeClipboard.h"
#include "Quiverleaf/Support/FakeFileDialogs.h"
#include "Quiverleaf/Support/FakeReaderBrowser.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/ManualWorker.h"

namespace quiverleaf::testing {

using namespace quiverbed;

inline std::string simplePage(const std::string& title) {
    return "<title>" + title + "</title><main><h1 id=top>" + title + "</h1><p id=first>Some text of " + title +
           ".</p></main>";
}

// Deeper than the parser allows.
inline std::string tooDeepPage() {
    std::string html;
    for (int i = 0; i < 600; ++i) html += "<div>";
    return html;
}

inline PageSnapshot analysedSnapshot(const std::string& html, const AbsoluteURL& url,
                                     ResponseProvenance::Origin origin = ResponseProvenance::Origin::http,
                                     std::int64_t httpStatus = 200, std::vector<HTTPHeader> headers = {}) {
    ResponseProvenance provenance(origin, url, url, Timestamp{}, RequestProfile{"Test", "", {}},
                                  origin == ResponseProvenance::Origin::http ? std::optional<std::int64_t>(httpStatus)
                                                                             : std::nullopt,
                                  std::move(headers), {}, std::nullopt);
    return SnapshotAnalyzer().analyze(SourceCapture::fromHTML(html), provenance);
}

class ReaderModelHarness {
public:
    explicit ReaderModelHarness(JavaScript javaScript = JavaScript::on) {
        ReaderModel::Services services{browser, scheduler, worker, clipboard, dialogs, nullptr, nullptr};
        services.inspect = [this](const AbsoluteURL& url, std::stop_token) { return inspect(url); };
        model = ReaderModel::create(std::move(services), javaScript);
    }

    // Lets every waiting job finish, in order, and the main loop take up their results.
    void settle() {
        while (worker->pendingCount() > 0 || scheduler->pendingCount() > 0) {
            worker->runAll();
            scheduler->runPending();
        }
    }
    // Runs one waiting job (0 is the oldest) and hands its result to the main loop.
    void finishJob(std::size_t index) {
        worker->runJob(index);
        scheduler->runPending();
    }
    // Loads and lets the inspection finish.
    void visit(const AbsoluteURL& url) {
        model->load(url);
        settle();
    }

    // A capture of the given page as WebKit would deliver it.
    void deliverCapture(const AbsoluteURL& url, const std::string& html) {
        auto snapshot = analysedSnapshot(html, url, ResponseProvenance::Origin::webKitDOM);
        auto document = StandardHTMLParser().parse(snapshot.source, url);
        browser->deliverCapture(std::move(snapshot), std::move(document));
    }

    std::string shownTitle() const {
        if (!model->snapshot()) return "(none)";
        for (const auto& metadata : model->snapshot()->metadata) {
            if (metadata.kind == MetadataOccurrence::Kind::title) return metadata.value;
        }
        return "(untitled)";
    }

    std::map<AbsoluteURL, std::string> pages;     // HTML by URL; others get a simple page titled by their URL
    std::map<AbsoluteURL, std::string> failures;  // URLs whose inspection throws this message
    std::map<AbsoluteURL, std::int64_t> statuses; // URLs whose server answers with this status instead of 200
    std::map<AbsoluteURL, std::vector<HTTPHeader>> headers;  // the response headers of these URLs; none otherwise
    std::map<AbsoluteURL, std::string> robotsTexts;  // the robots.txt of these URLs' origins; not probed otherwise
    // URLs whose snapshot carries this source instead of the analysed one, as if it changed after the analysis.
    std::map<AbsoluteURL, std::string> replacedSources;
    std::vector<AbsoluteURL> inspected;

    std::shared_ptr<FakeReaderBrowser> browser = std::make_shared<FakeReaderBrowser>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<ManualWorker> worker = std::make_shared<ManualWorker>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<ReaderModel> model;

private:
    PageSnapshot inspect(const AbsoluteURL& url) {
        inspected.push_back(url);
        if (auto failure = failures.find(url); failure != failures.end()) throw std::runtime_error(failure->second);
        const auto page = pages.find(url);
        const auto status = statuses.find(url);
        const auto header = headers.find(url);
        auto snapshot = analysedSnapshot(page == pages.end() ? simplePage(url) : page->second, url,
                                         ResponseProvenance::Origin::http,
                                         status == statuses.end() ? 200 : status->second,
                                         header == headers.end() ? std::vector<HTTPHeader>{} : header->second);
        // As the inspector reads the robots.txt of the page's origin, when the test gives one.
        if (auto robots = robotsTexts.find(url); robots != robotsTexts.end()) {
            SnapshotInspector::addCrawlPermissions(
                snapshot, RobotsRetrievalObservation{RobotsRetrieval::http(200, robots->second, 0), Timestamp{}});
        }
        if (auto source = replacedSources.find(url); source != replacedSources.end()) {
            snapshot.source = SourceCapture::fromHTML(source->second);
        }
        return snapshot;
    }
};

// Counts the announcements of each group while it lives.
class GroupCounter {
public:
    explicit GroupCounter(ReaderModel& model) {
        for (std::size_t group = 0; group < ReaderModel::kGroupCount; ++group) {
            connections_[group] = model.signal(static_cast<ReaderModel::Group>(group)).connect([this, group] {
                ++counts_[group];
            });
        }
    }
    ~GroupCounter() {
        for (auto& connection : connections_) connection.disconnect();
    }
    int operator[](ReaderModel::Group group) const { return counts_[static_cast<std::size_t>(group)]; }

private:
    std::array<int, ReaderModel::kGroupCount> counts_{};
    std::array<sigc::connection, ReaderModel::kGroupCount> connections_;
};

} // namespace quiverleaf::testing
