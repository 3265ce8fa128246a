#include "platform/files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/undo_on_exit.h"
#include "platform/console/console.h"

namespace {

// The undo action's context is the temporary's name: unlink is async-signal-safe.
void remove_temporary(const void* name) { unlink(static_cast<const char*>(name)); }

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// No signal's undo runs while the file is being named, so none sees it half-named.
struct signals_held {
    sigset_t old;
    signals_held() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Where the open file `fd` lies, as the kernel knows it; "" where /proc cannot tell.
std::string where_open(int fd) {
    std::vector<char> text(PATH_MAX);
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), text.data(), text.size());
    if (n <= 0 || size_t(n) == text.size() || text[0] != '/') return "";
    return std::string(text.data(), size_t(n));
}

// The file the path names, its symbolic links followed by the kernel, whose protections
// (of links in sticky folders) so hold; a link to no file yet leads where the kernel
// would make the file. Where /proc cannot tell where a link leads, it is refused.
refusal resolve(const std::string& path, std::string& target) {
    struct stat link;
    const bool there = lstat(path.c_str(), &link) == 0;
    if (!there && errno != ENOENT) return cannot_write(path, errno);
    target = path;
    if (!there || !S_ISLNK(link.st_mode)) return "";
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    bool made = false;
    const signals_held held;
    if (fd < 0 && errno == ENOENT) {
        // The kernel makes the link's end, which is taken away again at once.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        made = true;
    }
    if (fd < 0) return cannot_write(path, errno);
    target = where_open(fd);
    struct stat st;
    if (made && !target.empty() && fstat(fd, &st) == 0 && st.st_size == 0) unlink(target.c_str());
    close(fd);
    if (target.empty()) return path + say(": не удаётся записать фигуру: не видно, куда ведёт ссылка (нет /proc)");
    return "";
}

bool is_a_standard_stream(const struct stat& file) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) return true;
    }
    return false;
}

// The permissions of the file replaced, without its set-user-id, set-group-id and sticky
// bits, which the figure must not carry; else those of any new file.
mode_t mode_for(const struct stat* replaced) {
    if (replaced) return replaced->st_mode & 0777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Gives the unnamed file `fd` the name `target`, replacing what is there: a new name is
// linked directly; over an existing file, a short name of its own in the folder is linked
// and renamed over it, so that a target of any length the file system takes works.
bool name_unnamed(int fd, const std::string& target) {
    const std::string from = "/proc/self/fd/" + std::to_string(fd);
    const signals_held held;
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
    for (int attempt = 0;; ++attempt) {
        const std::string link =
            folder_of(target) + "/.selfsim-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, link.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (std::rename(link.c_str(), target.c_str()) == 0) return true;
        const int error = errno;
        unlink(link.c_str());
        errno = error;
        return false;
    }
}

}  // namespace

refusal cannot_write(const std::string& path, int error) {
    return path + say(": не удаётся записать фигуру: ") + error_text(error);
}

refusal output_file::open(const std::string& path) {
    std::string target;
    if (refusal refused = resolve(path, target); !refused.empty()) return refused;
    struct stat st;
    const bool replacing = stat(target.c_str(), &st) == 0;
    if (replacing && S_ISDIR(st.st_mode)) return cannot_write(path, EISDIR);
    // A device, a pipe or a socket is never replaced by a file.
    if (replacing && !S_ISREG(st.st_mode)) return path + say(": не удаётся записать фигуру: не обычный файл");
    // The dialogue's own streams are never replaced: not the answers read, nor what is
    // written of the dialogue, whatever name or link leads to them (/dev/stdout, say).
    if (replacing && is_a_standard_stream(st))
        return path + say(": не удаётся записать фигуру: это файл стандартного ввода или вывода "
                          "программы");
    const mode_t mode = mode_for(replacing ? &st : nullptr);
    // Linking an unnamed file needs /proc; a file system without unnamed files refuses O_TMPFILE.
    int fd = access("/proc/self/fd", X_OK) == 0
                 ? ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                 : (errno = EOPNOTSUPP, -1);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A short name of its own, which a target's name of any length leaves room for;
        // made and given its undo with the signals held, so that none leaves it behind.
        const std::string pattern = folder_of(target) + "/.selfsim-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const signals_held held;
        fd = mkstemp(name.data());
        if (fd >= 0) {
            temporary_ = name.data();
            push_undo(remove_temporary, temporary_.c_str());
        }
    }
    if (fd < 0) return cannot_write(path, errno);
    path_ = path;
    target_ = target;
    // A file replaced keeps its owner and group, or is not replaced.
    if (replacing && (st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0) {
        close(fd);
        discard();
        return path + say(": не удаётся записать фигуру: у файла другой владелец, а отдать ему "
                          "новый файл нельзя");
    }
    // The umask would take bits from a replaced file's permissions, and mkstemp makes the file private.
    fchmod(fd, mode);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const refusal refused = cannot_write(path, errno);
        close(fd);
        discard();
        return refused;
    }
    return "";
}

refusal output_file::commit() {
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const int write_error = errno;
    // The unnamed file lives while a descriptor does: one is kept to name it by.
    const int kept = temporary_.empty() ? fcntl(fileno(stream_), F_DUPFD_CLOEXEC, 0) : -1;
    const bool closed = std::fclose(stream_) == 0;
    const int close_error = errno;
    stream_ = nullptr;
    bool named = false;
    if (written && closed)
        named = temporary_.empty() ? kept >= 0 && name_unnamed(kept, target_)
                                   : std::rename(temporary_.c_str(), target_.c_str()) == 0;
    const int name_error = errno;
    if (kept >= 0) close(kept);
    if (!named) {
        const refusal refused = cannot_write(path_, !written ? write_error : !closed ? close_error : name_error);
        discard();
        return refused;
    }
    if (!temporary_.empty()) pop_undo(remove_temporary, temporary_.c_str());
    temporary_.clear();
    path_.clear();
    target_.clear();
    return "";
}

void output_file::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    path_.clear();
    target_.clear();
    if (temporary_.empty()) return;
    remove_temporary(temporary_.c_str());
    pop_undo(remove_temporary, temporary_.c_str());
    temporary_.clear();
}
