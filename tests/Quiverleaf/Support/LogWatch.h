// The messages GLib writes while a watch is alive that contain a given text, for tests that look for GTK's
// complaints. GLib takes one log writer per process, so every watch shares the one installed here, which passes
// every message on to the default writer as well.
#pragma once

#include <glib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf::testing {

class LogWatch {
public:
    explicit LogWatch(std::string text) : text_(std::move(text)) {
        static std::once_flag installed;
        std::call_once(installed, [] { g_log_set_writer_func(write, nullptr, nullptr); });
        std::lock_guard lock(mutex());
        watches().push_back(this);
    }
    ~LogWatch() {
        std::lock_guard lock(mutex());
        std::erase(watches(), this);
    }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    std::vector<std::string> written() const {
        std::lock_guard lock(mutex());
        return written_;
    }
    std::size_t count() const { return written().size(); }

private:
    static GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
        for (gsize index = 0; index < count; ++index) {
            if (std::string_view(fields[index].key) != "MESSAGE" || fields[index].length != -1) continue;
            const auto* message = static_cast<const char*>(fields[index].value);
            if (!message) continue;
            std::lock_guard lock(mutex());
            for (auto* watch : watches()) {
                if (std::string_view(message).find(watch->text_) != std::string_view::npos) {
                    watch->written_.emplace_back(message);
                }
            }
        }
        return g_log_writer_default(level, fields, count, nullptr);
    }
    static std::mutex& mutex() {
        static std::mutex value;
        return value;
    }
    static std::vector<LogWatch*>& watches() {
        static std::vector<LogWatch*> value;
        return value;
    }

    std::string text_;
    std::vector<std::string> written_;
};

}  // namespace quiverleaf::testing
