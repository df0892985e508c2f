// Dialogs that stay open until the test answers them, as the asynchronous GTK dialogs do.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "Quiverleaf/Model/Foundation/FileDialogs.h"

namespace quiverleaf::testing {

class FakeFileDialogs final : public FileDialogs {
public:
    void chooseSaveLocation(SaveDialogRequest request, Chosen chosen) override {
        saveRequest = std::move(request);
        pending = std::move(chosen);
    }
    void chooseFileToOpen(OpenDialogRequest request, Chosen chosen) override {
        openRequest = std::move(request);
        pending = std::move(chosen);
    }

    bool isOpen() const { return static_cast<bool>(pending); }
    // The user's answer: a path, or nothing for Cancel.
    void answer(std::optional<std::filesystem::path> path) {
        if (!pending) throw std::logic_error("no dialog is open");
        auto chosen = std::move(pending);
        pending = nullptr;
        chosen(std::move(path));
    }

    std::optional<SaveDialogRequest> saveRequest;
    std::optional<OpenDialogRequest> openRequest;

private:
    Chosen pending;
};

} // namespace quiverleaf::testing
