/*
 * Writes output so that a regular file appears under its name whole or not at all, while FIFOs and
 * character devices are written in place. A name is first resolved to the path to write, or to an
 * error; canWrite stops there, and open goes on to return an object that holds a descriptor. Data
 * then goes through write, which remembers the first failure, and commit reports it or moves the
 * temporary file onto the target. Callers must commit, since destruction alone discards the
 * temporary file.
 */
#include "OutputFile.h"

#include "Interrupts.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn::render
{
namespace
{
    namespace fs = std::filesystem;

    // Where a chain of symbolic links ends (which may not exist yet); empty for a loop.
    fs::path followLinks (fs::path path)
    {
        std::error_code ec;
        // The limit turns a loop into an empty result. A chain of 39 links still resolves; with 40
        // the count runs out before the end is looked at, so it is treated as a loop too.
        for (int hops = 0; hops < 40; ++hops)
        {
            if (! fs::is_symlink (fs::symlink_status (path, ec)))
                return path;
            const auto next = fs::read_symlink (path, ec);
            if (ec)
                return {};
            // A relative link starts from its own folder: /a/link pointing to b.wav becomes
            // /a/b.wav, whatever the working directory is.
            path = next.is_absolute() ? next : path.parent_path() / next;
        }
        return {};
    }

    enum class Kind { missing, regular, inPlace, folder, unsupported };

    Kind kindOf (const fs::path& path)
    {
        // stat follows links, so a dangling link is missing, as is anything stat fails on;
        // resolve's folder check then decides whether it can be created.
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0)
            return Kind::missing;
        if (S_ISREG (info.st_mode))
            return Kind::regular;
        if (S_ISFIFO (info.st_mode) || S_ISCHR (info.st_mode))
            return Kind::inPlace;
        if (S_ISDIR (info.st_mode))
            return Kind::folder;
        return Kind::unsupported; // block devices and sockets: never audio's place
    }

    juce::String cannotWrite (const juce::File& file, const juce::String& why)
    {
        return "cannot write " + file.getFullPathName() + ": " + why;
    }

    // Where to write, with `error` set when it cannot be written. A FIFO or a device is opened
    // by the name given, which also serves /dev/stdout and other links only the kernel can
    // follow; a file to be replaced is found by following the links to it.
    std::optional<fs::path> resolve (const juce::File& file, juce::String& error)
    {
        const fs::path given = file.getFullPathName().toStdString();
        switch (kindOf (given))
        {
            case Kind::folder:
                error = cannotWrite (file, "it is a folder");
                return std::nullopt;
            case Kind::unsupported:
                error = cannotWrite (file, "it is neither a file, a FIFO nor a character device");
                return std::nullopt;
            case Kind::inPlace:
                if (::access (given.c_str(), W_OK) != 0)
                {
                    error = cannotWrite (file, "permission denied");
                    return std::nullopt;
                }
                return given;
            case Kind::regular:
            case Kind::missing:
                break;
        }
        const auto target = followLinks (given);
        if (target.empty())
        {
            error = cannotWrite (file, "too many levels of symbolic links");
            return std::nullopt;
        }
        const auto folder = target.parent_path();
        // The folder must be writable even when the target exists, because the temporary file is
        // created and renamed there. The target's own permission is checked too, as a rename alone
        // would replace a read-only file.
        if (kindOf (folder) != Kind::folder)
            error = cannotWrite (file, "no such folder " + juce::String (folder.string()));
        else if (::access (folder.c_str(), W_OK) != 0 || (kindOf (target) == Kind::regular && ::access (target.c_str(), W_OK) != 0))
            error = cannotWrite (file, "permission denied");
        else
            return target;
        return std::nullopt;
    }
} // namespace

bool canWrite (const juce::File& file, juce::String& error)
{
    return resolve (file, error).has_value();
}

std::unique_ptr<OutputFile> OutputFile::open (const juce::File& file, juce::String& error)
{
    const auto target = resolve (file, error);
    if (! target)
        return nullptr;

    if (kindOf (*target) == Kind::inPlace)
    {
        // Blocks until a FIFO has a reader, as any writer of a FIFO does.
        const auto fd = ::open (target->c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
        {
            error = cannotWrite (file, juce::String (std::strerror (errno)));
            return nullptr;
        }
        // The empty temporary path marks writing in place: commit then renames nothing and the
        // destructor discards nothing.
        return std::unique_ptr<OutputFile> (new OutputFile (file, *target, {}, fd));
    }

    // Hidden, beside the target, so that the rename stays within one file system.
    static std::atomic<unsigned> serial { 0 };
    // Process id and serial keep names apart between processes and between threads: mix.wav in
    // process 4711 may give .mix.wav.part-4711-0.
    const auto stem = "." + target->filename().string() + ".part-" + std::to_string (::getpid()) + "-";
    for (int attempt = 0;; ++attempt)
    {
        const auto temporary = (target->parent_path() / (stem + std::to_string (serial++))).string();
        const auto fd = temporaries::create (temporary);
        if (fd >= 0)
            return std::unique_ptr<OutputFile> (new OutputFile (file, *target, temporary, fd));
        // Only a name already taken is worth another try, with the next serial. The loop gives up
        // after 102 tries, and other errors end it at once.
        if (errno != EEXIST || attempt > 100)
        {
            error = cannotWrite (file, juce::String (std::strerror (errno)));
            return nullptr;
        }
    }
}

OutputFile::OutputFile (juce::File namedFile, std::string targetPath, std::string temporaryPath, int descriptor)
    : named (std::move (namedFile)), target (std::move (targetPath)), temporary (std::move (temporaryPath)), fd (descriptor)
{
}

OutputFile::~OutputFile()
{
    if (fd >= 0)
        ::close (fd);
    if (! committed && ! temporary.empty())
        temporaries::discard (temporary);
}

bool OutputFile::write (const void* data, size_t bytes)
{
    auto* next = static_cast<const char*> (data);
    // The kernel may take fewer bytes than asked: of 1000 it may take 600, and the next round
    // sends the other 400. After a failure, later calls write nothing.
    while (bytes > 0 && writeErrno == 0)
    {
        const auto written = ::write (fd, next, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that takes nothing without an error could repeat forever, so it is recorded
            // as a full disk.
            writeErrno = written < 0 ? errno : ENOSPC;
            break;
        }
        next += written;
        bytes -= static_cast<size_t> (written);
    }
    return writeErrno == 0;
}

bool OutputFile::commit (juce::String& error)
{
    // Some errors surface only at close, so its result counts, but an earlier write error is kept
    // as the cause.
    if (::close (fd) != 0 && writeErrno == 0 && errno != EINTR)
        writeErrno = errno;
    fd = -1;
    if (writeErrno != 0)
    {
        error = cannotWrite (named, juce::String (std::strerror (writeErrno)));
        return false;
    }
    if (! temporary.empty() && ! temporaries::commit (temporary, target))
    {
        error = "cannot replace " + named.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return false;
    }
    committed = true;
    return true;
}

bool writeBytes (const juce::File& file, const juce::MemoryBlock& data, juce::String& error)
{
    auto out = OutputFile::open (file, error);
    if (out == nullptr)
        return false;
    // The result can be ignored here because commit reports a failed write.
    out->write (data.getData(), data.getSize());
    return out->commit (error);
}

} // namespace cvn::render
