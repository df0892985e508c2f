/*
 * Runs an audit in two asynchronous steps: run() asks for the key, and the key's answer starts the
 * audit with it. Both answers return through onSchedulerThread, which posts them to the scheduler,
 * and count only if isCurrent still accepts the generation and stop source that the run captured.
 * finish() publishes an outcome and ends the run, while cancel() ends it without one.
 */
#include "Quiverleaf/Model/Lighthouse/LighthouseAuditModel.h"

#include <utility>

#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {

LighthouseAuditModel::LighthouseAuditModel(std::weak_ptr<Scheduler> scheduler, quiverbed::AbsoluteURL url,
                                           Audit audit, KeyLoader loadKey)
    : scheduler_(std::move(scheduler)),
      url_(std::move(url)),
      audit_(std::move(audit)),
      loadKey_(std::move(loadKey)) {}

LighthouseAuditModel::~LighthouseAuditModel() {
    if (task_) task_->request_stop();
}

LighthouseAuditModel::Audit LighthouseAuditModel::clientAudit(std::shared_ptr<BackgroundWorker> worker,
                                                              LighthouseTransport transport) {
    return [worker = std::move(worker), transport = std::move(transport)](
               const quiverbed::AbsoluteURL& url, LighthouseDevice device, const std::optional<std::string>& apiKey,
               std::stop_token stop, std::function<void(AuditOutcome)> done) {
        // The job holds its own copies of all it needs, so it does not depend on the model. The
        // copied stop token still sees a stop requested by the model while the audit is running.
        worker->run([transport, url, device, apiKey, stop, done = std::move(done)] {
            AuditOutcome outcome;
            try {
                outcome = LighthouseClient(transport).run(url, device, apiKey, stop);
            } catch (...) {
                // Carries the exception back as a value, so that `done` is called for a failed
                // audit too.
                outcome = std::current_exception();
            }
            done(std::move(outcome));
        });
    };
}

LighthouseAuditModel::KeyLoader LighthouseAuditModel::savedKey(std::shared_ptr<const PageSpeedKeyStore> store,
                                                               std::shared_ptr<BackgroundWorker> keyring,
                                                               std::weak_ptr<Scheduler> scheduler) {
    return [store = std::move(store), keyring = std::move(keyring),
            scheduler = std::move(scheduler)](std::function<void(PageSpeedKeyOutcome)> done) {
        loadPageSpeedKey(store, keyring, scheduler, std::move(done));
    };
}

void LighthouseAuditModel::setDevice(LighthouseDevice device) {
    const bool changed = device != device_;
    device_ = device;
    if (!changed) return;
    // This already announces a change, with the new device set but the old report and error still
    // in place. The announcement below follows once they are cleared.
    cancel();
    report_.reset();
    error_.reset();
    changed_.emit();
}

void LighthouseAuditModel::cancel() {
    // Disowns steps that are already posted to the scheduler: they compare the generation they
    // captured with this one.
    generation_ = UUID::random();
    if (task_) {
        task_->request_stop();
        task_.reset();
    }
    loading_ = false;
    loadingKey_ = false;
    changed_.emit();
}

template <class Outcome>
std::function<void(Outcome)> LighthouseAuditModel::onSchedulerThread(std::function<void(Outcome)> step) {
    // Only weak references are captured, so a late answer keeps neither the scheduler nor the
    // model's marker alive. The marker is tested inside the posted step rather than here, because
    // the model may be destroyed between posting and running.
    return [scheduler = scheduler_, alive = std::weak_ptr<bool>(alive_), step = std::move(step)](Outcome outcome) {
        const auto home = scheduler.lock();
        if (!home) return;
        home->post([alive, step, outcome = std::move(outcome)]() mutable {
            if (alive.lock()) step(std::move(outcome));
        });
    };
}

bool LighthouseAuditModel::isCurrent(const UUID& generation, const std::stop_source& task) const {
    return generation == generation_ && !task.stop_requested();
}

void LighthouseAuditModel::finish(std::optional<LighthouseReport> report, std::optional<std::string> error) {
    report_ = std::move(report);
    error_ = std::move(error);
    loading_ = false;
    loadingKey_ = false;
    task_.reset();
    changed_.emit();
}

void LighthouseAuditModel::run() {
    // Must come before the generation is read, because it replaces generation_; a run that
    // captured the old one would reject its own answers.
    cancel();
    // The run keeps what it started with: a later change of device does not alter it.
    const UUID generation = generation_;
    const LighthouseDevice device = device_;
    const quiverbed::AbsoluteURL url = url_;
    Audit audit = audit_;
    std::stop_source task;

    loading_ = true;
    loadingKey_ = true;
    usedSavedKey_.reset();
    report_.reset();
    error_.reset();
    // Copies of a stop source share one stop state, so a request through task_ is seen by the
    // captured copy and by the token given to the audit.
    task_ = task;
    changed_.emit();

    // The bare `this` is used only inside the step, which onSchedulerThread skips once the model
    // is gone.
    auto audited = onSchedulerThread<AuditOutcome>([this, generation, task](AuditOutcome outcome) {
        if (!isCurrent(generation, task)) return;
        if (auto* report = std::get_if<LighthouseReport>(&outcome)) {
            finish(std::move(*report), std::nullopt);
        } else {
            finish(std::nullopt, lighthouseErrorDescription(std::get<std::exception_ptr>(outcome)));
        }
    });
    loadKey_(onSchedulerThread<PageSpeedKeyOutcome>(
        [this, generation, task, device, url, audit, audited](PageSpeedKeyOutcome outcome) {
            if (!isCurrent(generation, task)) return;
            if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
                finish(std::nullopt, lighthouseErrorDescription(*failure));
                return;
            }
            // An empty key is passed on as loaded; the client leaves it out of the request.
            const auto& key = std::get<std::optional<std::string>>(outcome);
            // Only the first step is over: loading_ stays true until finish() or cancel().
            loadingKey_ = false;
            usedSavedKey_ = key.has_value() && !key->empty();
            changed_.emit();
            audit(url, device, key, task.get_token(), audited);
        }));
}

// Rethrows the failure to find its type, so it must hold an exception. Something not derived from
// std::exception has no text to offer and gives an empty string.
std::string lighthouseErrorDescription(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LighthouseClientError& error) {
        return error.errorDescription([](const std::string& text) { return L10n::string(text); });
    } catch (const PageSpeedKeyStore::KeyError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "";
    }
}

}  // namespace quiverleaf
