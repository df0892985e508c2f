/*
 * Holds the draft of the key and moves it to and from storage through load_ and save_, whose
 * answers come back later. Each answer first checks a weak pointer, to alive_ for a save and to
 * loadToken_ for a load, so one that comes too late leaves the field untouched.
 */
#include "Quiverleaf/Model/Lighthouse/PageSpeedKeyField.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseAuditModel.h"

namespace quiverleaf {
namespace {

constexpr const char* kKeySaved = "API key saved in keyring.";
constexpr const char* kKeyRemoved = "API key removed.";

} // namespace

PageSpeedKeyField::PageSpeedKeyField(Load load, Save save) : load_(std::move(load)), save_(std::move(save)) {}

PageSpeedKeyField::PageSpeedKeyField(std::shared_ptr<const PageSpeedKeyStore> store,
                                     std::shared_ptr<BackgroundWorker> keyring, std::weak_ptr<Scheduler> scheduler)
    : PageSpeedKeyField(LighthouseAuditModel::savedKey(store, keyring, scheduler),
                        [store, keyring, scheduler](std::string key, std::function<void(std::exception_ptr)> done) {
                            savePageSpeedKey(store, keyring, scheduler, std::move(key), std::move(done));
                        }) {}

void PageSpeedKeyField::edit(std::string text) {
    pageSpeedKey_ = std::move(text);
    // Nothing resets this flag, so after the first edit no load replaces the draft, not even one
    // the user has emptied.
    keyDraftEdited_ = true;
    changed_.emit();
}

void PageSpeedKeyField::saveKey() {
    if (savingKey_) return;
    std::string key = pageSpeedKey_;
    savingKey_ = true;
    changed_.emit();
    // The keyring write runs to its end even when the window has gone; only its message needs the field.
    save_(key, [this, alive = std::weak_ptr<bool>(alive_), key](std::exception_ptr failure) {
        // Must come before any member is touched, since the captured this dangles once the field
        // is destroyed.
        if (alive.expired()) return;
        if (failure) {
            keyMessage_ = lighthouseErrorDescription(failure);
        } else {
            // Judged by the key captured at the call, as edit() may have changed pageSpeedKey_
            // since. A key of two spaces trims to nothing and reports a removal.
            keyMessage_ = L10n::string(trimmedPageSpeedKey(key).empty() ? kKeyRemoved : kKeySaved);
        }
        savingKey_ = false;
        changed_.emit();
    });
}

void PageSpeedKeyField::loadSavedKey() {
    // Assigning drops the token before it, so an earlier load still running finds its weak pointer
    // expired.
    loadToken_ = std::make_shared<bool>(true);
    load_([this, token = std::weak_ptr<bool>(loadToken_)](PageSpeedKeyOutcome outcome) {
        // The token dies with the field and with every later load or cancellation.
        if (token.expired() || keyDraftEdited_) return;
        if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
            keyMessage_ = lighthouseErrorDescription(*failure);
        } else {
            const auto& key = std::get<std::optional<std::string>>(outcome);
            pageSpeedKey_ = key.value_or("");
            if (key) keyMessage_ = L10n::string(kKeySaved);
        }
        changed_.emit();
    });
}

void PageSpeedKeyField::cancelLoad() { loadToken_.reset(); }

} // namespace quiverleaf
