#pragma once
#include <cstdio>
#include <string>

// A file written whole or not at all. It is made unnamed in the target's folder and takes
// the target's name only when commit() succeeds, so no kill can leave a part of it behind;
// where the file system cannot make unnamed files, a temporary file beside the target
// does the same, and end_program() or a signal removes it. A symbolic link is written
// through: its target is replaced. A file replaced keeps its permissions.
class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file() { discard(); }

    // false, with the reason naming the file, when the file cannot be made.
    bool open(const std::string& path, std::string& reason);
    FILE* stream() const { return stream_; }
    // Flushes and closes, checking both, then names the file; false with the reason on
    // failure, and nothing is left behind.
    bool commit(std::string& reason);
    void discard();

private:
    std::string path_;  // as asked for, for the messages
    std::string target_;  // the file replaced: the path, or where its symbolic links lead
    std::string temporary_;  // the named temporary's name; empty when there is none
    FILE* stream_ = nullptr;
};

// The reason for a figure that cannot be written to `path`, from the errno value.
std::string cannot_write(const std::string& path, int error);
