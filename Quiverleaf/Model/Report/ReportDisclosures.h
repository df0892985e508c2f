// Which disclosures the reader opened in the report, by a key of the row's choosing ("<row id>/<part>"). The report
// keeps them while it shows one page, so a row built again (scrolled back, or after another filter) opens the same.
#pragma once

#include <string>
#include <unordered_set>

namespace quiverleaf {

class ReportDisclosures {
public:
    bool isOpen(const std::string& key) const { return open_.contains(key); }
    void setOpen(const std::string& key, bool open);
    void clear() { open_.clear(); }

    static std::string key(const std::string& rowID, const std::string& part) { return rowID + "/" + part; }

private:
    std::unordered_set<std::string> open_;
};

}  // namespace quiverleaf
