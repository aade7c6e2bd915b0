#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

// The game's log: information, warning and error lines, to the terminal and to any capture.
namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
// Terminal output is on by default; tests that capture may turn it off to keep output short.
void SetTerminalOutput(bool on);
}  // namespace Log

// Records every line logged while it exists; captures nest.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    std::vector<std::string> Lines(LogLevel level) const;
    bool Has(LogLevel level, std::string_view text) const;
    // True when a line of that level contains the fragment.
    bool HasContaining(LogLevel level, std::string_view fragment) const;
    size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

  private:
    friend void Log::Write(LogLevel, std::string_view);
    std::vector<LogEntry> entries_;
};

}  // namespace engine
