/*
 * Writes a figure under a temporary name, so that the target path changes only once the file is
 * complete. open() makes the temporary, commit() flushes, closes and renames it, and discard()
 * removes it. The name sits in one static buffer shared with the undo action, so only one output
 * can be open at a time.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exit_guard.h"

namespace {

// The temporary file's name, for the undo action, which may run in a signal handler.
char temporary_name[4096];

void remove_temporary() { unlink(temporary_name); }

std::string failure(const std::string& path, const char* what, int err) {
    return path + ": " + what + ": " + std::strerror(err);
}

}  // namespace

bool output_file::open(const std::string& path, std::string& reason) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason = failure(path, "cannot write the figure", EISDIR);
        return false;
    }
    // Beside the target, not in a temporary folder: rename() cannot cross file systems.
    const std::string pattern = path + ".XXXXXX";
    if (pattern.size() >= sizeof temporary_name) {
        reason = failure(path, "cannot write the figure", ENAMETOOLONG);
        return false;
    }
    std::memcpy(temporary_name, pattern.c_str(), pattern.size() + 1);
    const int fd = mkstemp(temporary_name);
    if (fd < 0) {
        reason = failure(path, "cannot write the figure", errno);
        return false;
    }
    push_undo(remove_temporary);
    // mkstemp makes the file private; the figure gets the permissions of any new file.
    const mode_t mask = umask(0);
    // umask() can be read only by setting it, so it is put back at once; a mask of 022 gives the
    // file mode 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        reason = failure(path, "cannot write the figure", errno);
        close(fd);
        discard();
        return false;
    }
    path_ = path;
    return true;
}

bool output_file::commit(std::string& reason) {
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    // Kept now because fclose() may overwrite errno.
    const int write_error = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        reason = failure(path_, "cannot write the figure", written ? errno : write_error);
        discard();
        return false;
    }
    if (std::rename(temporary_name, path_.c_str()) != 0) {
        reason = failure(path_, "cannot write the figure", errno);
        discard();
        return false;
    }
    pop_undo(remove_temporary);
    temporary_name[0] = '\0';
    path_.clear();
    return true;
}

void output_file::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    // After a failed fdopen() path_ is still empty, and only the name shows that there is a file
    // to remove.
    if (path_.empty() && temporary_name[0] == '\0') return;
    remove_temporary();
    pop_undo(remove_temporary);
    temporary_name[0] = '\0';
    path_.clear();
}
