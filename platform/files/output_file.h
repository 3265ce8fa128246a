#pragma once
#include <cstdio>
#include <string>

#include "platform/base/refusal.h"

// A file written whole or not at all. It is made unnamed in the target's folder and takes
// the target's name only when commit() succeeds, so no kill can leave a part of it behind;
// where the file system cannot make unnamed files, a temporary file beside the target
// does the same, and end_program() or a signal removes it. A symbolic link is written
// through, as the kernel follows it (never a link in a sticky folder that it protects),
// and its target is replaced; where /proc cannot tell where a link leads, it is refused.
// A file replaced keeps its permissions, less the set-user-id, set-group-id and sticky
// bits, and its owner and group, or is refused; so is anything but a regular file (a
// folder, a device, a pipe, a socket).
class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file() { discard(); }

    // The refusal names the file when it cannot be made.
    refusal open(const std::string& path);
    FILE* stream() const { return stream_; }
    // Flushes and closes, checking both, then names the file; on a refusal nothing is
    // left behind.
    refusal commit();
    void discard();

private:
    std::string path_;  // as asked for, for the messages
    std::string target_;  // the file replaced: the path, or where its symbolic links lead
    std::string temporary_;  // the named temporary's name; empty when there is none
    FILE* stream_ = nullptr;
};

// The refusal of a figure that cannot be written to `path`, from the errno value.
refusal cannot_write(const std::string& path, int error);
