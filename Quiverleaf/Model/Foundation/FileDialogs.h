// The save and open dialogs as the model uses them. They return at once and answer later on the main loop, so the
// rest of a step runs in the callback; a cancelled dialog answers with no path.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quiverleaf {

struct FileTypeFilter {
    std::string name;                   // shown in the dialog's type list
    std::vector<std::string> mimeTypes; // e.g. "text/markdown"
    std::vector<std::string> patterns;  // e.g. "*.md"
};

struct SaveDialogRequest {
    std::string proposedName;
    std::vector<FileTypeFilter> filters;
    std::string message; // shown as the dialog's title: it names the action
    // A sentence about what is saved, for a dialog with room for one below its title. GTK's native chooser has no
    // such place, so there it is not shown.
    std::string note = {};
};

struct OpenDialogRequest {
    std::vector<FileTypeFilter> filters;
    std::string message; // shown as the dialog's title: it names the action
    // A sentence about the file asked for, for a dialog with room for one below its title. GTK's native chooser has
    // no such place, so there it is not shown; Help says it.
    std::string note = {};
};

class FileDialogs {
public:
    using Chosen = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~FileDialogs() = default;
    virtual void chooseSaveLocation(SaveDialogRequest request, Chosen chosen) = 0;
    // One file only.
    virtual void chooseFileToOpen(OpenDialogRequest request, Chosen chosen) = 0;
};

} // namespace quiverleaf
