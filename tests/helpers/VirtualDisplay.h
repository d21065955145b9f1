#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cvn::test
{

/** What every host does before it opens a plug-in window, and a plug-in build of the framework
    leaves to the host: Xlib in thread-safe mode, and an error handler, so that a request the
    server refuses (a bare test server has no window manager and lacks its atoms) is dropped
    rather than ending the process. */
inline void prepareXlibLikeAHost()
{
    using ErrorHandler = int (*) (void*, void*);
    static bool done = false;

    if (done)
        return;

    done = true;

    if (void* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
    {
        if (auto* initThreads = reinterpret_cast<int (*)()> (dlsym (xlib, "XInitThreads")))
            initThreads();

        if (auto* setErrorHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (xlib, "XSetErrorHandler")))
            setErrorHandler ([] (void*, void*) { return 0; });
    }
}

/** Gives the process a private Xvfb server on the first free display number, stopped when the
    process exits (or dies: the server gets SIGTERM with its parent), whatever DISPLAY says: tests
    that run in parallel on one shared display would steal each other's keyboard focus and cover
    each other's windows. Returns false with `error` filled when no display can be had. */
inline bool ensureDisplay (std::string& error)
{
    static bool ready = false;
    static pid_t server = 0;

    if (ready)
        return true;

    prepareXlibLikeAHost();

    int fds[2];

    if (pipe (fds) != 0)
    {
        error = "pipe failed";
        return false;
    }

    // Everything the child needs is prepared before fork: only async-signal-safe calls follow there.
    const auto fdText = std::to_string (fds[1]);
    const pid_t pid = fork();

    if (pid < 0)
    {
        error = "fork failed";
        close (fds[0]);
        close (fds[1]);
        return false;
    }

    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        close (fds[0]);
        const int devNull = open ("/dev/null", O_RDWR);
        dup2 (devNull, 0);
        dup2 (devNull, 1);
        dup2 (devNull, 2);
        // -displayfd: the server picks a free display itself and writes its number once it accepts clients.
        execlp ("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                static_cast<char*> (nullptr));
        _exit (127);
    }

    close (fds[1]);
    std::string number;
    pollfd readable { fds[0], POLLIN, 0 };

    while (poll (&readable, 1, 30000) > 0)
    {
        char c = 0;

        if (read (fds[0], &c, 1) != 1 || c == '\n')
            break;

        number += c;
    }

    close (fds[0]);

    if (number.empty())
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        error = "Xvfb did not start (is it installed? scripts/setup installs it)";
        return false;
    }

    server = pid;
    setenv ("DISPLAY", (":" + number).c_str(), 1);
    std::atexit ([] {
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
    });
    return ready = true;
}

} // namespace cvn::test
