/*
 * Delivers each log line to every registered capture and then, unless switched off, to the
 * terminal. The three level helpers go through Write, which holds one mutex while it stores and
 * prints the text. That mutex also guards the list of captures, which a LogCapture joins on
 * construction and leaves on destruction. The capture's own queries take no lock, so they must not
 * overlap with logging on another thread.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::mutex log_mutex;
std::vector<LogCapture*> captures;
bool terminal_output = true;
}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(log_mutex);
    // Captures are served before the terminal check, so they still record while terminal output is
    // off.
    for (LogCapture* c : captures)
        c->entries_.push_back({level, std::string(text)});
    if (!terminal_output)
        return;
    switch (level) {
        case LogLevel::Info:
            // A string_view need not end in a null character, so its length is passed as the
            // precision.
            std::fprintf(stdout, "%.*s\n", static_cast<int>(text.size()), text.data());
            std::fflush(stdout);
            break;
        case LogLevel::Warning:
            std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
            break;
        case LogLevel::Error:
            std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
            break;
    }
}

void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void SetTerminalOutput(bool on) {
    std::lock_guard lock(log_mutex);
    terminal_output = on;
}

}  // namespace Log

LogCapture::LogCapture() {
    std::lock_guard lock(log_mutex);
    captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(log_mutex);
    // Removal is by address, so captures may end in any order.
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

std::vector<std::string> LogCapture::Lines(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.level == level)
            out.push_back(e.text);
    return out;
}

bool LogCapture::Has(LogLevel level, std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

bool LogCapture::HasContaining(LogLevel level, std::string_view fragment) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(fragment) != std::string::npos;
    });
}

size_t LogCapture::Count(LogLevel level) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace engine
