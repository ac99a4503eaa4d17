// Runs one hostile-input case in a child process, so that a crash, a hang or
// a giant allocation becomes that case's reported outcome instead of taking
// the whole table down. The child sends back what it saw as "key=value" lines.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define FRAMORY_HOSTILE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FRAMORY_HOSTILE_ASAN 1
#endif
#endif

namespace framory::hostile {

// Whatever the child reports, plus how it ended.
struct ChildResult {
    std::map<std::string, std::string> values;
    bool hung = false;
    bool crashed = false; // killed by a signal or a non-zero exit
    std::string how;      // the signal or exit code, for messages
    double seconds = 0;

    std::string get(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    long long number(const std::string& key) const
    {
        const std::string v = get(key);
        return v.empty() ? -1 : std::atoll(v.c_str());
    }
    bool flag(const std::string& key) const { return get(key) == "1"; }
    // For assertion messages.
    std::string describe() const
    {
        std::string s = hung ? "HUNG " : crashed ? "CRASHED (" + how + ") " : "";
        for (const auto& [k, v] : values)
            s += k + "=" + v + " ";
        return s;
    }
};

// Lets the child report one value; line breaks in the value are escaped.
class Reporter {
public:
    explicit Reporter(int fd) : m_fd(fd) {}
    void operator()(const std::string& key, const std::string& value) const
    {
        std::string line = key + "=";
        for (char c : value)
            line += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
        line += '\n';
        (void)!::write(m_fd, line.data(), line.size());
    }
    void operator()(const std::string& key, long long value) const { (*this)(key, std::to_string(value)); }

private:
    int m_fd;
};

// Bytes that look like nothing: an xorshift sequence from the given state,
// the same on every run.
inline std::vector<char> JunkBytes(std::uint32_t state, std::size_t size)
{
    std::vector<char> b(size);
    for (char& c : b) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    return b;
}

// The most address space a case may use outside the sanitizer build; a
// picture buffer for a 60000 x 60000 header would need about 10 GB.
constexpr rlim_t AddressSpaceLimit = rlim_t(3) << 30;

// Runs body in a child with a memory limit and waits at most timeoutSeconds.
inline ChildResult RunInChild(const std::function<void(const Reporter&)>& body, int timeoutSeconds)
{
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    std::fflush(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Its own process group, so that a writer it starts dies with it.
        ::setpgid(0, 0);
#ifndef FRAMORY_HOSTILE_ASAN
        // The sanitizer build bounds allocations through its own option
        // (__asan_default_options in the test program); its shadow memory
        // rules out an address limit.
        rlimit limit{AddressSpaceLimit, AddressSpaceLimit};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        Reporter report(fds[1]);
        try {
            body(report);
        } catch (const std::exception& e) {
            report("exception", e.what());
        } catch (...) {
            report("exception", "unknown");
        }
        ::close(fds[1]);
        // exit, not _exit: the leak checker of the sanitizer build runs at exit.
        std::exit(0);
    }
    ::close(fds[1]);
    std::string text;
    bool timedOut = false;
    for (;;) {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const int left = timeoutSeconds * 1000 -
                         static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            timedOut = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (timedOut) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        result.hung = true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A writer the case started may outlive it; its group goes now.
    ::kill(-pid, SIGKILL);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!result.hung) {
        if (WIFSIGNALED(status)) {
            result.crashed = true;
            result.how = std::string("signal ") + strsignal(WTERMSIG(status));
        } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            result.crashed = true;
            result.how = "exit code " + std::to_string(WEXITSTATUS(status));
        }
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            result.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return result;
}

} // namespace framory::hostile
