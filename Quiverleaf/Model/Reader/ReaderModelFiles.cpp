// Local HTML files in, exports and prompts out: the dialogs, the clipboard and the banner texts around them.
#include "QuiverbedCore/Review/FixPromptBuilder.h"
#include "Quiverleaf/Model/Reader/InspectableURL.h"
#include "Quiverleaf/Model/Reader/LocalHTMLFile.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Reader/ReaderModelTexts.h"

namespace quiverleaf {

void ReaderModel::openLocalHTMLFile() {
    OpenDialogRequest request;
    request.filters = {{"HTML", {"text/html"}, {"*.html", "*.htm"}}, {"Plain text", {"text/plain"}, {"*.txt"}}};
    request.message = std::string(kOpenHTMLFileTitle);
    request.note = localHTMLFileNote();
    // Held weakly, since the dialog may answer after the model is gone; then, or when no file
    // comes back, nothing happens.
    std::weak_ptr<ReaderModel> weak = weak_from_this();
    fileDialogs_->chooseFileToOpen(std::move(request), [weak](std::optional<std::filesystem::path> file) {
        auto self = weak.lock();
        if (self && file) self->inspectLocalHTMLFile(*file);
    });
}

// Sets the loading state here, analyzes the file in the background and hands the outcome to
// finishInspection, along with the ticket that identifies this load. The returned task is the one
// started here.
ReaderModel::Task ReaderModel::inspectLocalHTMLFile(const std::filesystem::path& file) {
    // Relative links resolve against the page named in the address field, else against a host that never resolves.
    const auto documentURL = normalizedURL(addressField_.text()).value_or(placeholderDocumentURL());
    // The address typed has served: the file's page shows its own once presented.
    addressField_.endEdit();
    stopLoading();
    browser_->reset();
    Task task = loadTask_.start();
    const auto ticket = loadTask_.ticket();
    publish(loading_, true, Group::loading);
    setError(std::nullopt);
    // Captures copies of what the work needs and no reference to the model, which the continuation
    // receives as its argument instead.
    runInBackground([analyze = analyzeLocalFile_, file, documentURL, ticket]() -> std::function<void(ReaderModel&)> {
        const auto& stop = ticket.stop;
        // An empty function leaves nothing to run on the model, so finishInspection isn't called
        // for a load stopped this early.
        if (stop.stop_requested()) return {};
        Snapshot snapshot;
        RenderCache cache;
        std::exception_ptr failure;
        try {
            cache = analyze(file, documentURL, stop);
            snapshot = cache->sharedSnapshot();
        } catch (...) {
            // An exception can't cross to the continuation by itself, so it travels as a pointer;
            // the snapshot then stays empty.
            failure = std::current_exception();
        }
        return [ticket, snapshot, cache, failure](ReaderModel& model) mutable {
            model.finishInspection(ticket, std::move(snapshot), std::move(cache), failure, kLocalFileErrorPrefix);
        };
    });
    return task;
}

// A capture is exported and prompted with the original response its shown review was made with.
std::optional<ReportExportInput> ReaderModel::exportInput(bool markdown) const {
    // Both export paths get their input here, so neither exports outside reader mode or without a
    // page.
    if (browserMode_ != BrowserMode::reader || !snapshot_) return std::nullopt;
    return ReportExportInput{snapshot_, renderCache_, markdown, mainOnly_};
}

std::optional<std::string> ReaderModel::exportData(bool markdown) const {
    const auto input = exportInput(markdown);
    if (!input) return std::nullopt;
    return makeReportExport(*input);
}

// A count rather than a flag, because exports can overlap: with two running it goes 1, 2, 1, 0,
// and only the last to end brings it back to zero. Each call with 1 needs its matching -1.
void ReaderModel::countExport(int change) {
    preparingExports_ += change;
    emit(Group::loading);
}

void ReaderModel::copyExport(bool markdown) {
    auto input = exportInput(markdown);
    if (!input) return;
    copy_.start();
    // Taken right after start, so the continuation can tell whether this copy is still the current
    // one when its text is ready.
    const auto ticket = copy_.ticket();
    countExport(1);
    runInBackground([input = std::move(*input), ticket]() mutable -> std::function<void(ReaderModel&)> {
        // Shared, so that no copy of the continuation copies the text.
        auto text = std::make_shared<std::string>();
        std::exception_ptr failure;
        try {
            *text = makeReportExport(input);
        } catch (...) {
            failure = std::current_exception();
        }
        input = {};  // the page and its render may be the last references: they go here, off the main loop
        return [text, failure, ticket](ReaderModel& model) {
            // Comes before the ticket check: a copy that is no longer current has still ended, and
            // returning first would leave the count raised for good.
            model.countExport(-1);
            // A copy that has been overtaken drops its text and its error alike, so it can't
            // overwrite the clipboard or show a banner for a request no longer current.
            if (!model.copy_.isCurrent(ticket)) return;
            model.copy_.finish();
            if (failure) {
                model.setError(errorDescription(failure));
                return;
            }
            // The text is moved out of the shared string, which is fine because this continuation
            // is its last reader.
            model.clipboard_->takeText(std::move(*text));
        };
    });
}

void ReaderModel::exportReport(bool markdown) {
    // Only spares the user a pointless dialog; the check that counts is exportInput's, made after
    // the dialog closes, when the page or mode may have changed.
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
        auto input = self->exportInput(markdown);
        if (!input) return;
        self->countExport(1);
        self->runInBackground([input = std::move(*input), target = *target]() mutable -> std::function<void(ReaderModel&)> {
            std::exception_ptr failure;
            try {
                writeReportExport(target, input);
            } catch (...) {
                failure = std::current_exception();
            }
            // Released here for the same reason as in copyExport: freeing a page and its render
            // could otherwise hold up the main loop.
            input = {};
            // No ticket is kept for saves: a later one doesn't replace an earlier one, as each may
            // write its own file, so every failure is reported.
            return [failure](ReaderModel& model) {
                model.countExport(-1);
                if (failure) model.setError(std::string(kSaveErrorPrefix) + errorDescription(failure));
            };
        });
    });
}

// Without a list the model's own reviewIssues() are used. A list that is present but empty is
// passed on as it is, so an empty selection doesn't turn into all issues.
std::optional<std::string> ReaderModel::fixPrompt(
    const std::optional<std::vector<quiverbed::ReviewIssue>>& issues) const {
    if (browserMode_ != BrowserMode::reader || !snapshot_) return std::nullopt;
    return quiverbed::FixPromptBuilder::prompt(*snapshot_, issues ? *issues : reviewIssues(), originalResponse());
}

void ReaderModel::copyFixPrompt(const std::optional<std::vector<quiverbed::ReviewIssue>>& issues) {
    const auto prompt = fixPrompt(issues);
    if (!prompt) return;
    clipboard_->setText(*prompt);
    // Reached only once a prompt was handed to the clipboard; without a page in reader mode the
    // function has already returned and nothing is announced.
    publish(promptCopied_, true, Group::promptCopied);
}

void ReaderModel::copyText(const std::string& text) { clipboard_->setText(text); }

} // namespace quiverleaf
