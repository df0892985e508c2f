// Reads the body of a successful PageSpeed answer into a report: the four category scores, the key metrics and
// the audits below full marks. Every other member of the answer is ignored.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"
#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {
namespace {

using quiverbed::JSONValue;

[[noreturn]] void invalidReport() { throw LighthouseClientError(LighthouseClientError::InvalidReport{}); }

// An object with at least one member, else nothing.
const JSONValue::Map* nonEmptyObject(const JSONValue* value) {
    auto* object = value ? std::get_if<JSONValue::Object>(&value->value) : nullptr;
    return object && !object->members.empty() ? &object->members : nullptr;
}

const JSONValue::Map* object(const JSONValue* value) {
    auto* object = value ? std::get_if<JSONValue::Object>(&value->value) : nullptr;
    return object ? &object->members : nullptr;
}

const std::string& requiredText(const JSONValue::Map& members, std::string_view name) {
    const auto* found = stringMember(members, name);
    if (!found) invalidReport();
    return *found;
}

// A score must be present: null (no score) or a finite number from 0 to 1. A boolean is not a number here.
std::optional<double> score(const JSONValue::Map& members) {
    const auto* value = members.find("score");
    if (!value) invalidReport();
    if (std::holds_alternative<JSONValue::Null>(value->value)) return std::nullopt;
    const auto* number = std::get_if<JSONValue::Number>(&value->value);
    if (!number) invalidReport();
    double fraction = 0;
    const auto* end = number->text.data() + number->text.size();
    auto [stop, status] = std::from_chars(number->text.data(), end, fraction);
    if (status != std::errc() || stop != end || !std::isfinite(fraction) || fraction < 0 || fraction > 1) {
        invalidReport();
    }
    return fraction;
}

std::vector<LighthouseCategory> categories(const JSONValue::Map& result) {
    const auto* members = object(result.find("categories"));
    if (!members) invalidReport();
    std::vector<LighthouseCategory> categories;
    for (std::string_view id : LighthouseClient::categoryIDs) {
        const auto* category = object(members->find(id));
        if (!category) invalidReport();
        std::string name = requiredText(*category, "title");
        categories.push_back({std::string(id), std::move(name), score(*category)});
    }
    return categories;
}

// Every audit is checked, also those not kept; only the scored ones below full marks are kept, by id.
std::vector<LighthouseAudit> auditsBelowFullMarks(const JSONValue::Map& audits) {
    std::vector<LighthouseAudit> kept;
    for (const auto& [id, value] : audits) {
        const auto* audit = object(&value);
        if (!audit) invalidReport();
        const auto& title = requiredText(*audit, "title");
        const auto& description = requiredText(*audit, "description");
        const auto fraction = score(*audit);
        if (!fraction || *fraction >= 1) continue;
        std::optional<std::string> displayValue;
        if (const auto* display = stringMember(*audit, "displayValue")) displayValue = *display;
        kept.push_back({id, title, description, fraction, std::move(displayValue)});
    }
    // Byte order of UTF-8 is code point order.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return kept;
}

// The "displayValue" text, else the number (or boolean, as 1 or 0) of "numericValue"; integral numbers are
// written as their digits alone.
std::optional<std::string> metricValue(const JSONValue::Map& audit) {
    if (const auto* display = stringMember(audit, "displayValue")) return *display;
    const auto* numeric = audit.find("numericValue");
    if (!numeric) return std::nullopt;
    if (const auto* number = std::get_if<JSONValue::Number>(&numeric->value)) return number->text;
    if (const auto* boolean = std::get_if<JSONValue::Bool>(&numeric->value)) return boolean->value ? "1" : "0";
    return std::nullopt;
}

std::vector<LighthouseMetric> metrics(const JSONValue::Map& audits) {
    std::vector<LighthouseMetric> metrics;
    for (std::string_view id : LighthouseClient::metricIDs) {
        const auto* audit = object(audits.find(id));
        const auto* title = audit ? stringMember(*audit, "title") : nullptr;
        if (!title) continue;
        if (auto value = metricValue(*audit)) metrics.push_back({std::string(id), *title, std::move(*value)});
    }
    return metrics;
}

std::optional<quiverbed::AbsoluteURL> finalURL(const JSONValue::Map& result) {
    const auto* url = stringMember(result, "finalUrl");
    if (!url || url->empty() || !quiverbed::parseURLComponents(*url)) return std::nullopt;
    // As a URL holds it: spaces, controls and letters beyond ASCII escaped, so no line break reaches a report.
    return quiverbed::percentEncodeURLText(*url);
}

}  // namespace

LighthouseReport LighthouseClient::parseReport(std::string_view data, const quiverbed::AbsoluteURL& requestedURL,
                                               LighthouseDevice device, quiverbed::Timestamp fetchedAt) {
    validatePublicURL(requestedURL);
    if (data.size() > kMaximumAnswerBytes) throw LighthouseClientError(LighthouseClientError::ResponseTooLarge{});
    const auto document = quiverbed::JSONReader::read(data);
    const auto* top = nonEmptyObject(document ? &*document : nullptr);
    const auto* result = top ? nonEmptyObject(top->find("lighthouseResult")) : nullptr;
    if (!result) invalidReport();
    // Whatever it holds, null included; what it says is not shown.
    if (result->find("runtimeError")) throw LighthouseClientError(LighthouseClientError::RuntimeError{});

    LighthouseReport report;
    report.categories = categories(*result);
    const auto* audits = object(result->find("audits"));
    if (!audits) invalidReport();
    report.audits = auditsBelowFullMarks(*audits);
    report.metrics = metrics(*audits);
    report.finalURL = finalURL(*result);
    if (const auto* version = stringMember(*result, "lighthouseVersion")) report.engineVersion = *version;
    report.requestedURL = requestedURL;
    report.device = device;
    report.fetchedAt = fetchedAt;
    return report;
}

}  // namespace quiverleaf
