#include "platform/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/console/codepage.h"
#include "platform/console/console.h"
#include "platform/undo_on_exit.h"

namespace {

// The undo action's context is the temporary's name: unlink is async-signal-safe.
void remove_temporary(const void* name) { unlink(static_cast<const char*>(name)); }

}  // namespace

std::string cannot_write(const std::string& path, int error) {
    return path + terminal_text(cp866(": не удаётся записать фигуру: ").c_str()) + error_text(error);
}

bool output_file::open(const std::string& path, std::string& reason) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason = cannot_write(path, EISDIR);
        return false;
    }
    std::vector<char> name(path.begin(), path.end());
    for (const char c : std::string_view(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        reason = cannot_write(path, errno);
        return false;
    }
    path_ = path;
    temporary_ = name.data();
    push_undo(remove_temporary, temporary_.c_str());
    // mkstemp makes the file private; the figure gets the permissions of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        reason = cannot_write(path, errno);
        close(fd);
        discard();
        return false;
    }
    return true;
}

bool output_file::commit(std::string& reason) {
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const int write_error = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        reason = cannot_write(path_, written ? errno : write_error);
        discard();
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        reason = cannot_write(path_, errno);
        discard();
        return false;
    }
    pop_undo(remove_temporary, temporary_.c_str());
    temporary_.clear();
    path_.clear();
    return true;
}

void output_file::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (temporary_.empty()) return;
    remove_temporary(temporary_.c_str());
    pop_undo(remove_temporary, temporary_.c_str());
    temporary_.clear();
    path_.clear();
}
