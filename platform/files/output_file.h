#pragma once
#include <cstdio>
#include <string>

// A file written whole or not at all: everything goes to a temporary file beside the
// target, which takes the target's name only when commit() succeeds. A program ended
// by end_program() or a signal leaves no temporary file behind.
class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file() { discard(); }

    // false, with the reason naming the file, when the temporary file cannot be made.
    bool open(const std::string& path, std::string& reason);
    FILE* stream() const { return stream_; }
    // Flushes and closes, checking both, then renames; false with the reason on failure,
    // and nothing is left behind.
    bool commit(std::string& reason);
    void discard();

private:
    std::string path_;
    std::string temporary_;  // its name; empty when there is none
    FILE* stream_ = nullptr;
};

// The reason for a figure that cannot be written to `path`, from the errno value.
std::string cannot_write(const std::string& path, int error);
