// The state of the Lighthouse sheet for one page: the chosen device, the audit in progress and the outcome of
// the last one. One audit at a time; every run and every cancellation starts a new generation, and an outcome
// is published only while its generation is current, so an abandoned audit never overwrites a newer state.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include <sigc++/signal.h>

#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseReport.h"
#include "Quiverleaf/Model/Lighthouse/PageSpeedKeyStore.h"
#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"
#include "Quiverleaf/Model/Foundation/UUID.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

class LighthouseAuditModel {
public:
    // A report, or the error the audit ended with (a LighthouseClientError or a quiverbed::CancellationError).
    using AuditOutcome = std::variant<LighthouseReport, std::exception_ptr>;
    // Starts one audit and calls `done` exactly once, from any thread. A stop request asks it to end early.
    using Audit = std::function<void(const quiverbed::AbsoluteURL& url, LighthouseDevice device,
                                     const std::optional<std::string>& apiKey, std::stop_token stop,
                                     std::function<void(AuditOutcome)> done)>;
    // Starts reading the saved key and calls `done` exactly once, from any thread.
    using KeyLoader = std::function<void(std::function<void(PageSpeedKeyOutcome)> done)>;
    // Announced after every published change, on the scheduler's thread.
    using Changed = sigc::signal<void()>;

    // Everything runs on the scheduler's thread. The scheduler is held weakly: an answer that comes after it is
    // gone (its window closed) is dropped.
    LighthouseAuditModel(std::weak_ptr<Scheduler> scheduler, quiverbed::AbsoluteURL url, Audit audit,
                         KeyLoader loadKey);
    // Abandons the audit in progress: nothing can observe its outcome any more.
    ~LighthouseAuditModel();

    LighthouseAuditModel(const LighthouseAuditModel&) = delete;
    LighthouseAuditModel& operator=(const LighthouseAuditModel&) = delete;

    // Each audit on the worker through a new client with the given transport. An audit waits on the network for
    // long: the worker is one for audits, not the one that computes.
    static Audit clientAudit(std::shared_ptr<BackgroundWorker> worker,
                             LighthouseTransport transport = LighthouseClient::defaultTransport);
    // The store's saved key, read on the keyring's worker.
    static KeyLoader savedKey(std::shared_ptr<const PageSpeedKeyStore> store, std::shared_ptr<BackgroundWorker> keyring,
                              std::weak_ptr<Scheduler> scheduler);

    LighthouseDevice device() const { return device_; }
    // A different device abandons the audit in progress and clears the outcome; the same one changes nothing.
    void setDevice(LighthouseDevice device);

    const std::optional<LighthouseReport>& report() const { return report_; }
    bool loading() const { return loading_; }
    bool loadingKey() const { return loadingKey_; }
    // Known once the current run has read the key: whether a non-empty key was found.
    std::optional<bool> usedSavedKey() const { return usedSavedKey_; }
    const std::optional<std::string>& error() const { return error_; }
    const quiverbed::AbsoluteURL& url() const { return url_; }

    // Abandons any audit in progress and starts a new one of the page with the current device.
    void run();
    // Abandons the audit in progress, if any, and keeps the outcome shown.
    void cancel();

    Changed& signalChanged() { return changed_; }

private:
    bool isCurrent(const UUID& generation, const std::stop_source& task) const;
    void finish(std::optional<LighthouseReport> report, std::optional<std::string> error);
    // Runs `step` on the scheduler's thread while this model exists.
    template <class Outcome>
    std::function<void(Outcome)> onSchedulerThread(std::function<void(Outcome)> step);

    std::weak_ptr<Scheduler> scheduler_;
    LighthouseDevice device_ = LighthouseDevice::desktop;
    std::optional<LighthouseReport> report_;
    bool loading_ = false;
    bool loadingKey_ = false;
    std::optional<bool> usedSavedKey_;
    std::optional<std::string> error_;
    quiverbed::AbsoluteURL url_;
    Audit audit_;
    KeyLoader loadKey_;
    std::optional<std::stop_source> task_;
    UUID generation_ = UUID::random();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Changed changed_;
};

// What a user reads about a failure: the message of an audit or key error in the interface language.
std::string lighthouseErrorDescription(std::exception_ptr failure);

}  // namespace quiverleaf
