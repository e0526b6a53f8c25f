#pragma once
// Logging with levels. Lines go to standard error and to any sinks added
// (tests add one to read what was logged). Debug lines carry no behaviour,
// except the few the game's contract names, which tests read back.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void Write(LogLevel level, std::string_view text);
    static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    /// Lines below this level are not printed to standard error (sinks still
    /// see every line).
    static void SetPrintLevel(LogLevel level);
    static LogLevel PrintLevel();

    /// Adds a sink; returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

/// Collects every line logged while it lives (for tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    int id_;
    std::vector<LogLine> lines_;
};

} // namespace platform
