#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/base/refusal.h"

// A file written whole or not at all, in the folder that its path led to when it was
// judged. The path is judged and its folder held once, before the dialogue; the file is
// made unnamed in that folder and takes its name only when commit() succeeds, so no kill
// can leave a part of it behind; where the file system cannot make unnamed files, a
// temporary file beside the target does the same, and end_program() or a signal that can
// be caught removes it (SIGKILL leaves it). A symbolic link is written through, as the kernel follows it (never a link in a
// sticky folder that it protects), and its target is replaced. A path that no longer
// leads to the folder held is refused. Whatever is at the name is judged again when the
// file is made and when it is named: a file replaced keeps its permissions, less the
// set-user-id, set-group-id and sticky bits, its owner and group, its ACL and extended
// attributes, or is refused; so is anything but a regular file (a folder, a device, a
// pipe, a socket), and the dialogue's own streams.
class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file();

    // Judges the path and holds its folder, trying a file there; the refusal names the file.
    refusal hold(const std::string& path);
    // Makes the file, holding the path first unless it is held.
    refusal open(const std::string& path);
    FILE* stream() const { return stream_; }
    // Flushes and closes, checking both, then names the file; on a refusal nothing is
    // left behind.
    refusal commit();
    // The file goes; the folder stays held.
    void discard();

    // The named temporary's folder and name, for its undo, which a signal may run.
    struct temporary_name {
        int folder = -1;
        char name[64] = {};
    };

private:
    refusal judge_there(bool& there, struct stat& st) const;
    refusal still_leads_here() const;
    refusal make(int& fd);
    refusal name_file(int fd);
    void drop_temporary();
    void release();

    std::string path_;  // as asked for, for the messages
    int folder_ = -1;  // held: the folder the path led to, opened O_PATH
    std::string name_;  // of the file in it
    temporary_name temporary_;  // the named temporary; its name empty when there is none
    FILE* stream_ = nullptr;
};

// The refusal of a figure that cannot be written to `path`, from the errno value.
refusal cannot_write(const std::string& path, int error);
