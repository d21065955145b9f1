/*
 * Ends the program on SIGINT or SIGTERM by handing both signals to one waiting thread, which
 * deletes the temporary files still registered and exits. Creating, renaming and discarding such
 * files take the same lock as that thread, so it sees a file and its registration change together.
 * The signals must be blocked before other threads start, since a thread inherits the mask of its
 * creator.
 */
#include "Interrupts.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace cvn::render
{
namespace
{
    constexpr int kInterrupted = 130;

    std::mutex& registryLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::set<std::string>& registry()
    {
        static std::set<std::string> paths;
        return paths;
    }

    // Holds the pointer, not a copy of the text, so a message must stay valid until the program
    // ends, as string literals do.
    std::atomic<const char*> interruptMessage { "interrupted" };

    sigset_t interruptSignals()
    {
        sigset_t set;
        sigemptyset (&set);
        sigaddset (&set, SIGINT);
        sigaddset (&set, SIGTERM);
        return set;
    }

    [[noreturn]] void watch (sigset_t signals)
    {
        int signal = 0;
        while (sigwait (&signals, &signal) != 0) {}

        // Held to the end, so that no file is created or renamed behind our back.
        registryLock().lock();
        for (const auto& path : registry())
            ::unlink (path.c_str());
        std::fprintf (stderr, "\ncorvane-render: %s\n", interruptMessage.load());
        std::fflush (stderr);
        ::_exit (kInterrupted);
    }
} // namespace

void handleInterrupts (const char* message)
{
    setInterruptMessage (message);
    auto signals = interruptSignals();
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    // A reader of a FIFO output that goes away shows as a failed write, not as a silent death.
    std::signal (SIGPIPE, SIG_IGN);
    // Started after the signals are blocked, so that the thread inherits the mask that sigwait
    // needs.
    std::thread (watch, signals).detach();
}

void setInterruptMessage (const char* message) { interruptMessage.store (message); }

namespace temporaries
{
    int create (const std::string& path)
    {
        const std::lock_guard<std::mutex> hold (registryLock());
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            registry().insert (path);
        return fd;
    }

    bool commit (const std::string& path, const std::string& target)
    {
        const std::lock_guard<std::mutex> hold (registryLock());
        // A failed rename leaves the path registered, so that an interruption or a later discard
        // still removes it.
        if (::rename (path.c_str(), target.c_str()) != 0)
            return false;
        registry().erase (path);
        return true;
    }

    void discard (const std::string& path)
    {
        const std::lock_guard<std::mutex> hold (registryLock());
        ::unlink (path.c_str());
        registry().erase (path);
    }
} // namespace temporaries

} // namespace cvn::render
