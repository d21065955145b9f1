#pragma once

#include <string>

namespace cvn::render
{

/** Makes Ctrl-C (SIGINT) and SIGTERM end the program at once, whatever it is doing (reading,
    rendering, writing, painting, or blocked opening a FIFO), with status 130 and `message` on
    standard error, after removing every temporary file still registered below: an interrupted
    run leaves no partial file. Call it first in main, before any thread starts: the signals are
    blocked in every thread and taken by a watcher thread alone, which can lock and unlink. */
void handleInterrupts (const char* message);

/** The message printed when interrupted, for runs that change what an interruption means. */
void setInterruptMessage (const char* message);

/** Temporary files that an interruption removes. Each call is atomic with respect to an
    interruption: a file is created and registered, or renamed and forgotten, in one step. */
namespace temporaries
{
    /** Creates `path` exclusively (mode 0666 less the umask) and registers it. Returns the open
        descriptor, or -1 with errno set. */
    int create (const std::string& path);

    /** Renames the temporary onto `target` and forgets it. Returns false with errno set. */
    bool commit (const std::string& path, const std::string& target);

    /** Removes the temporary and forgets it. */
    void discard (const std::string& path);
} // namespace temporaries

} // namespace cvn::render
