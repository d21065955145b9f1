#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace cvn::render
{

/** Checks before any work is done that `file` could be written: its folder exists and is
    writable, it is not a folder, and, when it exists, it is a regular file, a FIFO or a
    character device that may be written. A symbolic link is judged by what it points to. */
bool canWrite (const juce::File& file, juce::String& error);

/** A file being written. A regular file (or none yet) is written into a hidden temporary file
    in the same folder, which replaces it only on `commit`, so a failed or interrupted write
    never leaves a partial file under its name. A FIFO or a character device is written in
    place, since replacing it would destroy it. A symbolic link is followed: what it points to
    is written that way, and the link itself stays. Destroyed without a commit, the temporary
    file is removed. */
class OutputFile
{
public:
    static std::unique_ptr<OutputFile> open (const juce::File& file, juce::String& error);
    ~OutputFile();

    /** Writes all of `data`; false once any write has failed. */
    bool write (const void* data, size_t bytes);

    /** True once a write has failed; `commit` then says why. */
    bool failed() const { return writeErrno != 0; }

    /** Completes the file: renames the temporary file onto the target. */
    bool commit (juce::String& error);

    const juce::File& file() const { return named; }

    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

private:
    OutputFile (juce::File named, std::string target, std::string temporary, int fd);

    juce::File named;      // as the user gave it, for messages
    std::string target;    // after following links
    std::string temporary; // empty when written in place
    int fd = -1;
    int writeErrno = 0;
    bool committed = false;
};

/** Writes a block of bytes the all-or-nothing way above. */
bool writeBytes (const juce::File& file, const juce::MemoryBlock& data, juce::String& error);

} // namespace cvn::render
