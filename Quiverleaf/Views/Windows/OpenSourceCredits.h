// The libraries and data Quiverleaf is built on, with the versions in use and their licences.
#pragma once

#include <string>
#include <vector>

namespace quiverleaf {

struct OpenSourceCredit {
    std::string name;
    std::string version;
    std::string license;
    std::string sourceURL;

    bool operator==(const OpenSourceCredit&) const = default;
};

// The libraries linked into the application, each at the version this process uses.
std::vector<OpenSourceCredit> openSourceCredits();

// The vocabulary file the structured-data checks read, shipped unchanged.
inline constexpr std::string_view kSchemaVocabularyURL = "https://schema.org/version/30.0/";
inline constexpr std::string_view kSchemaLicenseURL = "https://creativecommons.org/licenses/by-sa/3.0/";

} // namespace quiverleaf
