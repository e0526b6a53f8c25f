/*
 * Prints log lines to standard error from a minimum level up and hands each one to the registered
 * sinks whatever its level. The level, the sinks and the id counter form one state shared by the
 * whole process. A capture is itself a sink that stores what arrives between its construction and
 * destruction.
 */
#include "platform/system/Log.h"

#include <cstdio>
#include <map>

namespace platform {
namespace {

struct LogState {
    LogLevel printLevel = LogLevel::Info;
    int nextId = 1;
    std::map<int, Log::Sink> sinks;
};

LogState& State() {
    // Built on first use, so a line logged while other globals are being constructed finds it
    // ready.
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

} // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (level >= s.printLevel) {
        // A string_view need not end in a zero, so its length bounds the output.
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    }
    if (s.sinks.empty()) {
        return;
    }
    LogLine line{level, std::string(text)};
    for (auto& [id, sink] : s.sinks) {
        sink(line);
    }
}

void Log::SetPrintLevel(LogLevel level) { State().printLevel = level; }
LogLevel Log::PrintLevel() { return State().printLevel; }

int Log::AddSink(Sink sink) {
    LogState& s = State();
    int id = s.nextId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void Log::RemoveSink(int id) { State().sinks.erase(id); }

LogCapture::LogCapture() {
    id_ = Log::AddSink([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { Log::RemoveSink(id_); }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line holding the text twice adds one.
int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (const LogLine& l : lines_) {
        if (l.text.find(text) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

} // namespace platform
