// Local HTML files in, exports and prompts out: the dialogs, the clipboard and the banner texts around them.
#include "QuiverbedCore/Export/JSONExport.h"
#include "QuiverbedCore/Export/MarkdownReport.h"
#include "QuiverbedCore/Review/FixPromptBuilder.h"
#include "Quiverleaf/Model/Foundation/AtomicFileWriter.h"
#include "Quiverleaf/Model/Reader/LocalHTMLFile.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Reader/ReaderModelSupport.h"

namespace quiverleaf {

void ReaderModel::openLocalHTMLFile() {
    OpenDialogRequest request;
    request.filters = {{"HTML", {"text/html"}, {"*.html", "*.htm"}}, {"Plain text", {"text/plain"}, {"*.txt"}}};
    request.message = std::string(kOpenHTMLFileTitle);
    request.note = localHTMLFileNote();
    std::weak_ptr<ReaderModel> weak = weak_from_this();
    fileDialogs_->chooseFileToOpen(std::move(request), [weak](std::optional<std::filesystem::path> file) {
        auto self = weak.lock();
        if (self && file) self->inspectLocalHTMLFile(*file);
    });
}

ReaderModel::Task ReaderModel::inspectLocalHTMLFile(const std::filesystem::path& file) {
    stopLoading();
    browser_->reset();
    const UUID expected = generation_;
    // Relative links resolve against the page named in the address field, else against a host that never resolves.
    const auto documentURL = normalizedURL(address_).value_or(placeholderDocumentURL());
    publish(loading_, true, Group::loading);
    setError(std::nullopt);
    Task task;
    task_ = task;
    runInBackground([analyze = analyzeLocalFile_, file, documentURL, stop = task.get_token(),
                     expected]() -> std::function<void(ReaderModel&)> {
        if (stop.stop_requested()) return {};
        Snapshot snapshot;
        RenderCache cache;
        std::exception_ptr failure;
        try {
            cache = analyze(file, documentURL, stop);
            snapshot = cache->sharedSnapshot();
        } catch (...) {
            failure = std::current_exception();
        }
        return [stop, expected, snapshot, cache, failure](ReaderModel& model) mutable {
            model.finishInspection(stop, expected, std::move(snapshot), std::move(cache), failure,
                                   kLocalFileErrorPrefix);
        };
    });
    return task;
}

// A capture is exported and prompted with the original response its shown review was made with.
std::optional<std::string> ReaderModel::exportData(bool markdown) const {
    if (browserMode_ != BrowserMode::reader || !snapshot_) return std::nullopt;
    if (markdown) return quiverbed::SnapshotExporter::markdown(*snapshot_, mainOnly_, originalResponse());
    // The page source never leaves in a JSON export.
    const auto bytes = quiverbed::SnapshotExporter::json(*snapshot_, false, originalResponse());
    return std::string(bytes.begin(), bytes.end());
}

void ReaderModel::copyExport(bool markdown) {
    std::optional<std::string> data;
    try {
        data = exportData(markdown);
    } catch (...) {
        setError(errorDescription(std::current_exception()));
        return;
    }
    if (data) clipboard_->setText(*data);
}

void ReaderModel::exportReport(bool markdown) {
    if (!snapshot_) return;
    SaveDialogRequest request;
    request.proposedName = markdown ? "Quiverleaf.md" : "Quiverleaf.json";
    request.filters = {markdown ? FileTypeFilter{"Markdown", {"text/markdown"}, {"*.md"}}
                                : FileTypeFilter{"JSON", {"application/json"}, {"*.json"}}};
    request.message = std::string(markdown ? kExportMarkdownTitle : kExportJSONTitle);
    request.note = std::string(kExportMessage);
    std::weak_ptr<ReaderModel> weak = weak_from_this();
    fileDialogs_->chooseSaveLocation(std::move(request), [weak, markdown](std::optional<std::filesystem::path> target) {
        auto self = weak.lock();
        if (!self || !target) return;
        // The export is made only now, from what is shown once the user confirmed.
        try {
            if (auto data = self->exportData(markdown)) writeFileAtomically(*target, *data);
        } catch (...) {
            self->setError(std::string(kSaveErrorPrefix) + errorDescription(std::current_exception()));
        }
    });
}

std::optional<std::string> ReaderModel::fixPrompt(
    const std::optional<std::vector<quiverbed::ReviewIssue>>& issues) const {
    if (browserMode_ != BrowserMode::reader || !snapshot_) return std::nullopt;
    return quiverbed::FixPromptBuilder::prompt(*snapshot_, issues ? *issues : reviewIssues(), originalResponse());
}

void ReaderModel::copyFixPrompt(const std::optional<std::vector<quiverbed::ReviewIssue>>& issues) {
    const auto prompt = fixPrompt(issues);
    if (!prompt) return;
    clipboard_->setText(*prompt);
    publish(promptCopied_, true, Group::promptCopied);
}

void ReaderModel::copyText(const std::string& text) { clipboard_->setText(text); }

} // namespace quiverleaf
