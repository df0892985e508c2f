// Where a program of ours finds the files that come with it, read at run time: the Schema.org vocabulary, the
// icons, the translations and the helper programs. Installed, a program lies in <prefix>/bin and those files under
// <prefix>/share and <prefix>/libexec. The build tree has the same folders at its top, with the programs one or
// more folders below it, and is known by the CMakeCache.txt at its top. Both are found from where the running
// program lies, never from a path of the machine that built it, so an installed program reads nothing from a
// source or build tree, even one still on the machine.
#pragma once

#include <filesystem>
#include <optional>

namespace quiverbed::InstallationLayout {

// The folders under the prefix, as the install rules name them ("share", "libexec").
std::filesystem::path dataFolder();
std::filesystem::path helperFolder();

// The file or folder at `relative` (for example share/quiverbed/vocabulary.jsonld) for the program at `program`:
// under the prefix the program is installed in (the parent of its folder), else at the top of the build tree the
// program lies in; none when neither has it.
std::optional<std::filesystem::path> find(const std::filesystem::path& program, const std::filesystem::path& relative);

// The running program's own file, or none when the system does not say.
std::optional<std::filesystem::path> runningProgram();

// find() for the running program.
std::optional<std::filesystem::path> find(const std::filesystem::path& relative);

}  // namespace quiverbed::InstallationLayout
