// The PageSpeed key controls of the Settings window: the draft in the masked field, the message under it, and
// the save and load of the stored key. The draft the user typed is never replaced by the stored key.
#pragma once

#include <sigc++/signal.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Quiverleaf/Model/Lighthouse/PageSpeedKeyStore.h"
#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

class PageSpeedKeyField {
public:
    // Starts reading the stored key and calls `done` exactly once, on the main thread.
    using Load = std::function<void(std::function<void(PageSpeedKeyOutcome)> done)>;
    // Starts storing the key and calls `done` exactly once with null or the error, on the main thread.
    using Save = std::function<void(std::string key, std::function<void(std::exception_ptr)> done)>;
    using Changed = sigc::signal<void()>;

    PageSpeedKeyField(Load load, Save save);
    // Both through the store, on the keyring's worker.
    PageSpeedKeyField(std::shared_ptr<const PageSpeedKeyStore> store, std::shared_ptr<BackgroundWorker> keyring,
                      std::weak_ptr<Scheduler> scheduler);
    PageSpeedKeyField(const PageSpeedKeyField&) = delete;
    PageSpeedKeyField& operator=(const PageSpeedKeyField&) = delete;

    const std::string& pageSpeedKey() const { return pageSpeedKey_; }
    const std::optional<std::string>& keyMessage() const { return keyMessage_; }
    // While true the field and the save button are disabled.
    bool savingKey() const { return savingKey_; }
    bool keyDraftEdited() const { return keyDraftEdited_; }

    // The user typed in the field.
    void edit(std::string text);
    // Stores the draft as it is (the store trims it); ignored while a save runs.
    void saveKey();
    // When the view appears: reads the stored key into the field unless the user has typed by then.
    void loadSavedKey();
    // When the view disappears: a load still running changes nothing any more.
    void cancelLoad();

    Changed& signalChanged() { return changed_; }

private:
    Load load_;
    Save save_;
    std::string pageSpeedKey_;
    std::optional<std::string> keyMessage_;
    bool savingKey_ = false;
    bool keyDraftEdited_ = false;
    // Replaced by every load and cancellation; a load's answer counts only while its token is current.
    std::shared_ptr<bool> loadToken_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Changed changed_;
};

} // namespace quiverleaf
