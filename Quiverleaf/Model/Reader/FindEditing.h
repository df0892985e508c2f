// What the find bar needs of the window: the find text that filters the report and whether the bar is shown.
#pragma once

#include <string>

namespace quiverleaf {

class FindEditing {
public:
    virtual ~FindEditing() = default;
    virtual const std::string& search() const = 0;
    virtual bool finding() const = 0;
    virtual void setSearch(std::string search) = 0;
    virtual void setFinding(bool finding) = 0;
};

} // namespace quiverleaf
