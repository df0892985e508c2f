#pragma once

#include <filesystem>
#include <string_view>

namespace quiverleaf {

// Writes the data to a temporary file beside the target and renames it into place, so a reader sees the old
// file or the new one, never a part. An existing file is replaced. Throws std::system_error; on failure the
// target is untouched and no temporary file is left.
void writeFileAtomically(const std::filesystem::path& target, std::string_view data);

} // namespace quiverleaf
