// The diagnostic log sink: receives the video libraries' log messages on any
// thread, assembles them into whole lines per thread and hands every line to
// OnLog on the program's main thread.
#pragma once

#include <QString>

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace framory {

enum TLogLevel : int {
    llQuiet,
    llPanic,
    llFatal,
    llError,
    llWarning,
    llInfo,
    llVerbose,
    llDebug,
};

// Library level (-8, 0, 8, 16 ...) to TLogLevel and back.
TLogLevel LogLevelFromLibrary(int level);
int LibraryLevelOf(TLogLevel level);

using TLogEvent = std::function<void(std::uint64_t threadId, TLogLevel level, const QString& line)>;

class TFFLogger {
public:
    // One per process: a second instance is a programming error.
    TFFLogger();
    ~TFFLogger();
    TFFLogger(const TFFLogger&) = delete;
    TFFLogger& operator=(const TFFLogger&) = delete;

    static TFFLogger* Instance();

    // Messages above this level are ignored (default llInfo).
    TLogLevel LogLevel() const { return m_logLevel; }
    void SetLogLevel(TLogLevel level) { m_logLevel = level; }

    // Raised on the main thread for every complete line. Without a handler
    // the lines are dropped, unless FRAMORY_DEBUG_LOG names a file, where
    // they are appended.
    void SetOnLog(TLogEvent handler);

    // Installs Callback as the libraries' log callback (avutil bound).
    void Install();

    // The function handed to av_log_set_callback.
    static void Callback(void* context, int level, const char* format, va_list args);

    // The sink's work, also reachable without the library for tests.
    void Log(std::uint64_t threadId, void* context, int level, const char* format, va_list args);

private:
    void Deliver(std::uint64_t threadId, TLogLevel level, const QString& line);

    TLogLevel m_logLevel = llInfo;
    std::mutex m_mutex;                             // guards m_pending and m_onLog
    std::map<std::uint64_t, std::string> m_pending; // unfinished line per thread
    TLogEvent m_onLog;
    std::string m_debugLogPath;
};

// Thread id as the sink keys its pending lines.
std::uint64_t CurrentLogThreadId();

} // namespace framory
