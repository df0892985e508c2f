// A browser controller that only records what the reader model asks of it; tests set its state and deliver
// captures by hand.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Browser/ReaderBrowser.h"

namespace quiverleaf::testing {

class FakeReaderBrowser final : public ReaderBrowser {
public:
    struct Load {
        quiverbed::AbsoluteURL url;
        bool javaScript;
        bool transient;
        std::string defaultEncoding;
        bool operator==(const Load&) const = default;
    };

    bool isLoading() const override { return loading; }
    bool canGoBack() const override { return back; }
    bool canGoForward() const override { return forward; }
    std::optional<quiverbed::AbsoluteURL> currentURL() const override { return url; }
    std::optional<std::string> error() const override { return failure; }

    using ReaderBrowser::load;
    void load(const quiverbed::AbsoluteURL& to, bool javaScript, bool transient,
              const std::string& defaultEncoding) override {
        loads.push_back({to, javaScript, transient, defaultEncoding});
        loading = true;
        url = to;
        changed_.emit();
        if (onState) onState();
    }
    void prepareLoad(bool) override { ++preparations; }
    void stop() override {
        ++stops;
        loading = false;
        changed_.emit();
        if (onState) onState();  // as the real controller does, with the live view's URL as it was
    }
    void reset() override {
        ++resets;
        loading = false;
        url.reset();
    }
    void clearError() override { failure.reset(); }
    void goBack() override { ++backSteps; }
    void goForward() override { ++forwardSteps; }

    // What the live view reports after the user browsed on: a new URL, announced like the real controller does.
    void navigateTo(const quiverbed::AbsoluteURL& to) {
        url = to;
        changed_.emit();
        if (onState) onState();
    }
    // A finished rendered-DOM capture of the last transient load.
    void deliverCapture(quiverbed::PageSnapshot snapshot, quiverbed::ParsedDocument document) {
        loading = false;
        if (onCapture) onCapture(std::move(snapshot), std::move(document));
        if (onState) onState();
    }

    bool loading = false;
    bool back = false;
    bool forward = false;
    std::optional<quiverbed::AbsoluteURL> url;
    std::optional<std::string> failure;

    std::vector<Load> loads;
    int preparations = 0;
    int stops = 0;
    int resets = 0;
    int backSteps = 0;
    int forwardSteps = 0;
};

} // namespace quiverleaf::testing
