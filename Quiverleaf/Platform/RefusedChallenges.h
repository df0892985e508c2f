// Tells a load that a refused credentials challenge ended from one that the next load replaced.
#pragma once

#include <string>
#include <vector>

namespace quiverleaf {

// WebKit reports both as a cancelled load. The challenge may reach the application before the load it belongs to
// is reported as started, so a refusal is kept until a load commits rather than dropped when one starts; it is
// matched by origin, so that a challenge of some other resource does not turn a replaced load into a failure.
class RefusedChallenges {
public:
    void refused(std::string origin);
    // A load that commits got its document: a refusal kept before it belonged to none of its successors.
    void committed();
    // Whether a challenge from the failing address's origin was refused; it is consumed.
    bool endedLoadAt(const std::string& failingOrigin);

private:
    std::vector<std::string> origins_;
};

} // namespace quiverleaf
