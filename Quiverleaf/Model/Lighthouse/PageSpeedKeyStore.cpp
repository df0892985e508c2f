/*
 * Runs the store's blocking read and write on the keyring's worker and brings the result back
 * through the scheduler. Whatever the store throws is caught on the worker and travels as a value,
 * so done receives failures as an argument.
 */
#include "Quiverleaf/Model/Lighthouse/PageSpeedKeyStore.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf {
namespace {

constexpr const char* kUnavailableMessage = "The PageSpeed API key could not be accessed in this computer’s keyring.";

}  // namespace

std::string PageSpeedKeyStore::KeyError::description() const { return L10n::string(kUnavailableMessage); }

// Gives the untranslated text, a constant that needs no allocation and so suits noexcept;
// description() looks up the translation.
const char* PageSpeedKeyStore::KeyError::what() const noexcept { return kUnavailableMessage; }

std::string trimmedPageSpeedKey(std::string_view key) { return std::string(quiverbed::trimUnicodeWhiteSpace(key)); }

// The worker runs the keyring call to its end and the caller decides whether the answer still matters.
void loadPageSpeedKey(std::shared_ptr<const PageSpeedKeyStore> store, std::shared_ptr<BackgroundWorker> keyring,
                      std::weak_ptr<Scheduler> scheduler, std::function<void(PageSpeedKeyOutcome)> done) {
    keyring->run([store = std::move(store), scheduler = std::move(scheduler), done = std::move(done)]() mutable {
        PageSpeedKeyOutcome outcome;
        try {
            outcome = store->read();
        } catch (...) {
            outcome = std::current_exception();
        }
        // Locked only after the read, so a keyring call that blocks for long does not keep the
        // scheduler alive meanwhile.
        const auto home = scheduler.lock();
        if (!home) return;
        home->post([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
}

void savePageSpeedKey(std::shared_ptr<const PageSpeedKeyStore> store, std::shared_ptr<BackgroundWorker> keyring,
                      std::weak_ptr<Scheduler> scheduler, std::string key,
                      std::function<void(std::exception_ptr)> done) {
    keyring->run([store = std::move(store), scheduler = std::move(scheduler), key = std::move(key),
                 done = std::move(done)]() mutable {
        // Stays null when write() returns normally, which is how done tells success from failure.
        std::exception_ptr failure;
        try {
            store->write(key);
        } catch (...) {
            failure = std::current_exception();
        }
        const auto home = scheduler.lock();
        if (!home) return;
        // The exception_ptr shares ownership of the exception, so it outlives the catch block and
        // this task.
        home->post([done = std::move(done), failure] { done(failure); });
    });
}

}  // namespace quiverleaf
