#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace quiverleaf {

// Writes the data to a temporary file beside the target and renames it into place, so a reader sees the old
// file or the new one, never a part. An existing file is replaced. Throws std::system_error; on failure the
// target is untouched and no temporary file is left.
void writeFileAtomically(const std::filesystem::path& target, std::string_view data);

// Hands the data on as it is made, part by part, so that a file of any size is written while only a part is held.
using FilePartWriter = std::function<void(std::string_view part)>;

// The same for data made while it is written: `produce` hands its parts, in order, to the writer it is given. A throw
// from `produce` passes on like a failed write: the target untouched, no temporary file left.
void writeFileAtomically(const std::filesystem::path& target, const std::function<void(const FilePartWriter&)>& produce);

} // namespace quiverleaf
