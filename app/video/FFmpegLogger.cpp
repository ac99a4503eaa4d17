/*
 * Turns the libraries' raw log calls into whole lines. Callback forwards to the one live logger,
 * Log joins a message to the unfinished text its thread left behind, and Deliver passes each
 * finished line to the handler, directly on the application's thread or queued from another. The
 * mutex is held only for short accesses to shared state, not while a handler runs, so a handler
 * may log or call SetOnLog itself.
 */
#include "app/video/FFmpegLogger.h"

#include "app/video/FFmpegFunctions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <vector>

namespace framory {

namespace {
TFFLogger* g_instance = nullptr;
}

TLogLevel LogLevelFromLibrary(int level)
{
    // Tested before the division, which rounds towards zero: -1 / 8 + 1 would give llPanic.
    if (level < 0)
        return llQuiet;
    if (level >= 48)
        return llDebug;
    // 16 gives 16 / 8 + 1 = 3, llError; a value between two steps, such as 20, gives the same.
    return static_cast<TLogLevel>(level / 8 + 1);
}

int LibraryLevelOf(TLogLevel level) { return (static_cast<int>(level) - 1) * 8; }

std::uint64_t CurrentLogThreadId() { return static_cast<std::uint64_t>(pthread_self()); }

TFFLogger::TFFLogger()
{
    assert(!g_instance && "FFmpegLogger: a second logger");
    g_instance = this;
    if (const char* path = std::getenv("FRAMORY_DEBUG_LOG"); path && *path)
        m_debugLogPath = path;
}

TFFLogger::~TFFLogger()
{
    if (ff::av_log_set_callback && ff::av_log_default_callback)
        ff::av_log_set_callback(ff::av_log_default_callback);
    g_instance = nullptr;
}

TFFLogger* TFFLogger::Instance() { return g_instance; }

void TFFLogger::SetOnLog(TLogEvent handler)
{
    std::lock_guard lock(m_mutex);
    m_onLog = std::move(handler);
}

void TFFLogger::Install()
{
    if (ff::av_log_set_callback)
        ff::av_log_set_callback(&TFFLogger::Callback);
}

void TFFLogger::Callback(void* context, int level, const char* format, va_list args)
{
    if (TFFLogger* logger = g_instance)
        logger->Log(CurrentLogThreadId(), context, level, format, args);
}

void TFFLogger::Log(std::uint64_t threadId, void* context, int level, const char* format, va_list args)
{
    // A higher number means more detail: at llInfo the limit is 32, so a message of level 40 ends
    // here and leaves the thread's pending text alone.
    if (level > LibraryLevelOf(m_logLevel) || !format)
        return;

    std::string text;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_pending.find(threadId);
        if (it != m_pending.end()) {
            text = std::move(it->second);
            m_pending.erase(it);
        }
    }

    // Only the start of a line gets a prefix; a continuation already carries the one it began
    // with.
    if (text.empty() && context) {
        // Every object the libraries log for starts with its class pointer.
        const AVClass* cls = *static_cast<AVClass* const*>(context);
        const char* name = cls && cls->item_name ? cls->item_name(context) : "";
        char prefix[256];
        int n = ff::my_snprintf ? ff::my_snprintf(prefix, sizeof prefix, "[%s @ %p]", name, context)
                                : std::snprintf(prefix, sizeof prefix, "[%s @ %p]", name, context);
        // snprintf returns the length it wanted, which may exceed the buffer, hence the cap at 255
        // characters.
        if (n > 0)
            text.assign(prefix, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof prefix - 1));
    }

    // The buffer is sized for the message first, so a long message (a file's
    // own metadata, say) is never cut and never overruns it.
    va_list measure;
    // Formatting uses up a va_list, so measuring and writing each work on a copy.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        va_list copy;
        va_copy(copy, args);
        if (ff::my_vsprintf)
            ff::my_vsprintf(buffer.data(), format, copy);
        else
            std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        text.append(buffer.data(), static_cast<std::size_t>(length));
    }

    // A line put together from several messages takes the level of the one that ends it.
    const TLogLevel mapped = LogLevelFromLibrary(level);
    std::size_t start = 0;
    // "ab\ncd" delivers "ab" and keeps "cd" for this thread's next message.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        Deliver(threadId, mapped, QString::fromUtf8(text.data() + start, static_cast<qsizetype>(end - start)));
    if (start < text.size()) {
        std::lock_guard lock(m_mutex);
        m_pending[threadId] = text.substr(start);
    }
}

void TFFLogger::Deliver(std::uint64_t threadId, TLogLevel level, const QString& line)
{
    TLogEvent handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_onLog;
    }
    if (!handler) {
        if (m_debugLogPath.empty())
            return;
        // The lambda holds its own copy of the path, not the logger, because a queued call may run
        // later.
        const std::string path = m_debugLogPath;
        handler = [path](std::uint64_t id, TLogLevel lvl, const QString& text) {
            std::ofstream out(path, std::ios::app);
            out << id << ' ' << static_cast<int>(lvl) << ' ' << text.toStdString() << '\n';
        };
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        handler(threadId, level, line);
        return;
    }
    QMetaObject::invokeMethod(
        app, [handler, threadId, level, line] { handler(threadId, level, line); }, Qt::QueuedConnection);
}

} // namespace framory
