// What a reader model uses of its window's browser controller: the live view's state, the loads it starts, and
// the two hooks through which the controller reports back. The WebKit-backed controller implements it; the
// reader model's tests use a fake.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

class ReaderBrowser {
public:
    using CaptureHandler = std::function<void(quiverbed::PageSnapshot, quiverbed::ParsedDocument)>;
    using StateHandler = std::function<void()>;
    using Changed = sigc::signal<void()>;

    virtual ~ReaderBrowser() = default;

    // A load is in progress: until its main-frame navigation finished (live) or its capture was delivered
    // (transient), or until it stopped or failed.
    virtual bool isLoading() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // The web view's URL as last seen, only when it passes the navigation gate.
    virtual std::optional<quiverbed::AbsoluteURL> currentURL() const = 0;
    // The message of the last failure, shown in the window's error banner.
    virtual std::optional<std::string> error() const = 0;

    // Starts a load in a fresh web view; a transient load is the hidden rendered-DOM capture. A document that
    // declares no encoding is read in `defaultEncoding` (such as "utf-8"); an empty one leaves the engine's own.
    virtual void load(const quiverbed::AbsoluteURL& url, bool javaScript, bool transient,
                      const std::string& defaultEncoding) = 0;
    void load(const quiverbed::AbsoluteURL& url, bool javaScript, bool transient) {
        load(url, javaScript, transient, std::string());
    }
    // A load is likely soon (an inspection started that a capture or the live view follows): what it needs is
    // started ahead, so that it need not wait for it; `transient` as the load will be. Nothing by default.
    virtual void prepareLoad(bool /*transient*/) {}
    virtual void stop() = 0;
    // Forgets the current load without calling onState; the error keeps its value.
    virtual void reset() = 0;
    virtual void clearError() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;

    // Called after state changes the owner follows: an accepted load, a state refresh, a finished live
    // navigation, stop() and a delivered capture. Never by reset() or a rejected load.
    StateHandler onState;
    // Receives each finished rendered-DOM capture, on the main loop.
    CaptureHandler onCapture;

    // Announced after every change of a published field (loading, back/forward, URL, web view, error), so a view
    // reads the new state.
    Changed& signalChanged() { return changed_; }

protected:
    Changed changed_;
};

} // namespace quiverleaf
