// Key reads and audits of the Lighthouse audit model that wait until a test answers them.
#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Lighthouse/LighthouseAuditModel.h"

namespace quiverleaf::testing {

// As slow keyrings and networks do, they answer only when the test calls their `done`.
struct PendingServices {
    struct AuditCall {
        quiverbed::AbsoluteURL url;
        LighthouseDevice device;
        std::optional<std::string> apiKey;
        std::stop_token stop;
        std::function<void(LighthouseAuditModel::AuditOutcome)> done;
    };
    std::vector<std::function<void(PageSpeedKeyOutcome)>> keyReads;
    std::vector<AuditCall> audits;

    LighthouseAuditModel::KeyLoader keyLoader() {
        return [this](auto done) { keyReads.push_back(std::move(done)); };
    }
    LighthouseAuditModel::Audit audit() {
        return [this](const quiverbed::AbsoluteURL& url, LighthouseDevice device,
                      const std::optional<std::string>& key, std::stop_token stop, auto done) {
            audits.push_back({url, device, key, stop, std::move(done)});
        };
    }
};

}  // namespace quiverleaf::testing
