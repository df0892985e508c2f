// Where the user's optional PageSpeed API key is kept: the desktop keyring, never a file. The store holds
// nothing in memory, so every call sees the keyring as it is now.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

class PageSpeedKeyStore {
public:
    // Every keyring failure, and a stored value that is not UTF-8 text. The keyring's own code is not kept.
    class KeyError : public std::exception {
    public:
        // The only text a caller shows, in the interface language.
        std::string description() const;
        const char* what() const noexcept override;
    };

    virtual ~PageSpeedKeyStore() = default;

    // The stored key exactly as stored, or none when no key is saved. Blocks on the keyring: never call it on
    // the main loop. Throws KeyError.
    virtual std::optional<std::string> read() const = 0;
    // Stores the key trimmed of surrounding white space; a key that trims to nothing removes the stored one
    // (removing a key that is not there succeeds). Blocks like read(). Throws KeyError.
    virtual void write(std::string_view key) const = 0;
};

// The key as it is stored: white space and line breaks of the whole Unicode set removed from both ends.
std::string trimmedPageSpeedKey(std::string_view key);

// The stored key, or the error the read threw.
using PageSpeedKeyOutcome = std::variant<std::optional<std::string>, std::exception_ptr>;

// read() on the keyring's worker; `done` runs on the scheduler's thread. A keyring prompt may hold the worker for
// as long as the user leaves it open, so the keyring has a worker of its own rather than a place among others' work.
// The keyring may answer after the scheduler's window has closed: the scheduler is held weakly, and without it
// `done` never runs.
void loadPageSpeedKey(std::shared_ptr<const PageSpeedKeyStore> store, std::shared_ptr<BackgroundWorker> keyring,
                      std::weak_ptr<Scheduler> scheduler, std::function<void(PageSpeedKeyOutcome)> done);
// write() on the keyring's worker; `done` gets null or the error, on the scheduler's thread while it exists.
void savePageSpeedKey(std::shared_ptr<const PageSpeedKeyStore> store, std::shared_ptr<BackgroundWorker> keyring,
                      std::weak_ptr<Scheduler> scheduler, std::string key,
                      std::function<void(std::exception_ptr)> done);

}  // namespace quiverleaf
