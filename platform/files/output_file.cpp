#include "platform/files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/base/terminal_text.h"
#include "platform/base/undo_on_exit.h"
#include "platform/files/file_steps.h"
#include "platform/files/taken_after.h"

namespace {

constexpr int most_links = 40;  // followed in one path, as the kernel allows
constexpr long proc_file_system = 0x9fa0;  // its magic number in statfs
constexpr int most_names_tried = 100;  // of our own in a folder, each taken meanwhile

// The undo action's context is the temporary's folder and name: unlinkat is
// async-signal-safe.
void remove_temporary(const void* context) {
    const auto* temporary = static_cast<const output_file::temporary_name*>(context);
    unlinkat(temporary->folder, temporary->name, 0);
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

// "a/b" is the name "b" in the folder "a"; "b" in "."; "/b" in "/"; "a/" names no file.
void split(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}


bool is_a_standard_stream(const struct stat& file) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st;
        if (fstat(fd, &st) == 0 && same_file(st, file)) return true;
    }
    return false;
}

// Why a file of this kind is not replaced by the figure; empty for a regular file.
refusal refusal_of_kind(const std::string& path, const struct stat& st) {
    // The dialogue's own streams are never replaced: not the answers read, nor what is
    // written of the dialogue, whatever name or link leads to them (/dev/stdout, say).
    if (is_a_standard_stream(st)) return refused_because(path, "это файл стандартного ввода или вывода программы");
    if (S_ISDIR(st.st_mode)) return cannot_write(path, EISDIR);
    // A device, a pipe or a socket is never replaced by a file.
    if (!S_ISREG(st.st_mode)) return refused_because(path, "не обычный файл");
    return "";
}

// Whether the kernel protects links in sticky folders; where /proc cannot tell, they are
// taken to be protected.
bool links_protected() {
    static const bool protected_ = [] {
        char on = '1';
        const int fd = open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && read(fd, &on, 1) != 1) on = '1';
        if (fd >= 0) close(fd);
        return on != '0';
    }();
    return protected_;
}

// Whether the kernel would follow the link `link` in `folder`: not another user's link in
// a sticky folder that anyone may write in, unless the folder is that user's.
bool may_follow(int folder, const struct stat& link) {
    if (!links_protected() || link.st_uid == geteuid()) return true;
    struct stat st;
    if (fstat(folder, &st) != 0) return false;
    return (st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || st.st_uid == link.st_uid;
}

// The file a link in /proc leads to is the kernel's to find, whatever its text says (a
// deleted file's " (deleted)", a pipe's "pipe:[...]"): judged here, and `found` is it.
refusal judge_through_proc(const std::string& path, int folder, const std::string& name, struct stat& found) {
    const int fd = open_at(folder, name.c_str(), O_PATH);
    if (fd < 0) return cannot_write(path, errno);
    const int error = fstat(fd, &found) == 0 ? 0 : errno;
    close(fd);
    if (error != 0) return cannot_write(path, error);
    if (refusal refused = refusal_of_kind(path, found); !refused.empty()) return refused;
    if (found.st_nlink == 0) return refused_because(path, "ссылка ведёт на удалённый файл");
    return "";
}

// The folder that the path leads to, opened O_PATH, and the name of the file in it: its
// symbolic links followed as the kernel follows them. On a refusal `folder` is -1.
refusal where_it_leads(const std::string& path, int& folder, std::string& name) {
    std::string rest = path, folder_part;
    int at = AT_FDCWD;  // the folder that a relative link's text starts from
    bool through_proc = false;
    struct stat kernels_file;  // where a link in /proc led
    for (int links = 0;; ++links) {
        split(rest, folder_part, name);
        folder = open_at(at, folder_part.c_str(), O_PATH | O_DIRECTORY);
        const int error = errno;
        if (at != AT_FDCWD) close(at);
        if (folder < 0) {
            if (error == ENOENT && rest.rfind("/proc/", 0) == 0 && access("/proc/self", F_OK) != 0)
                return refused_because(path, "не видно, куда ведёт ссылка (нет /proc)");
            return cannot_write(path, error);
        }
        refusal refused;
        struct stat st;
        const bool there = fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (name.empty() || name == "." || name == "..") {
            refused = cannot_write(path, EISDIR);
        } else if (!there && errno != ENOENT) {
            refused = cannot_write(path, errno);
        } else if (!there || !S_ISLNK(st.st_mode)) {
            if (!through_proc || (there && same_file(st, kernels_file))) return "";
            refused = refused_because(path, "не видно, где лежит файл, на который ведёт ссылка");
        } else if (links == most_links) {
            refused = cannot_write(path, ELOOP);
        } else if (!may_follow(folder, st)) {
            refused = cannot_write(path, EACCES);
        } else {
            struct statfs fs;
            if (fstatfs(folder, &fs) == 0 && fs.f_type == proc_file_system) {
                refused = judge_through_proc(path, folder, name, kernels_file);
                through_proc = true;
            }
            std::vector<char> text(PATH_MAX + 1);
            const ssize_t n = readlinkat(folder, name.c_str(), text.data(), text.size());
            if (refused.empty() && n <= 0) refused = cannot_write(path, n < 0 ? errno : ENOENT);
            if (refused.empty() && size_t(n) == text.size()) refused = cannot_write(path, ENAMETOOLONG);
            if (refused.empty()) {
                rest.assign(text.data(), size_t(n));
                if (rest[0] == '/') {
                    close(folder);
                    at = AT_FDCWD;
                } else {
                    at = folder;
                }
                continue;
            }
        }
        close(folder);
        folder = -1;
        return refused;
    }
}

// A name of its own in the folder, for a file while it is made or named, short enough
// that a target's name of any length leaves room for it.
void temporary_name_for(int attempt, char (&name)[64]) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::snprintf(name, sizeof name, ".selfsim-%ld-%lx", long(getpid()), (unsigned long)(now.tv_nsec) ^ attempt);
}

// Gives the unnamed file `fd` the name `name`: a new name is linked directly, never over
// a file that appeared meanwhile (EEXIST); over a file, a name of its own is linked and
// renamed over it.
bool name_unnamed(int fd, int folder, const std::string& name, bool replacing) {
    const std::string from = "/proc/self/fd/" + std::to_string(fd);
    if (!replacing) return linkat(AT_FDCWD, from.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    for (int attempt = 0; attempt < most_names_tried; ++attempt) {
        char link[64];
        temporary_name_for(attempt, link);
        if (linkat(AT_FDCWD, from.c_str(), folder, link, AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (renameat(folder, link, folder, name.c_str()) == 0) return true;
        const int error = errno;
        unlinkat(folder, link, 0);
        errno = error;
        return false;
    }
    return false;  // errno EEXIST
}

// Gives the named temporary its name: a new name never over a file that appeared meanwhile
// (EEXIST), where the file system has hard links.
bool name_temporary(int folder, const char* temporary, const std::string& name, bool replacing) {
    if (!replacing) {
        if (linkat(folder, temporary, folder, name.c_str(), 0) == 0) {
            unlinkat(folder, temporary, 0);
            return true;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) return false;
    }
    return renameat(folder, temporary, folder, name.c_str()) == 0;
}

}  // namespace

refusal cannot_write(const std::string& path, int error) { return refused_because(path, "") + error_text(error); }

output_file::~output_file() { release(); }

// What is at the name now: nothing, or a regular file to replace, its status in `st`.
refusal output_file::judge_there(bool& there, struct stat& st) const {
    there = fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there) return errno == ENOENT ? "" : cannot_write(path_, errno);
    // A link that appeared at the name leads elsewhere than the path did.
    if (S_ISLNK(st.st_mode)) return path_changed(path_);
    return refusal_of_kind(path_, st);
}

refusal output_file::still_leads_here() const {
    int folder;
    std::string name;
    if (!where_it_leads(path_, folder, name).empty()) return path_changed(path_);
    struct stat now, held;
    const bool same = fstat(folder, &now) == 0 && fstat(folder_, &held) == 0 && same_file(now, held) && name == name_;
    close(folder);
    return same ? "" : path_changed(path_);
}

// The new file in the folder held: unnamed where the file system and /proc allow, else
// under a temporary name of its own, made and given its undo with the signals held, so
// that none leaves it behind. A new file's permissions are those the umask or the
// folder's default ACL give; a file replaced is taken after.
refusal output_file::make(int& fd) {
    bool there;
    struct stat st;
    if (refusal refused = judge_there(there, st); !refused.empty()) return refused;
    // Private until it is taken after the file it replaces, so that no one opens it before.
    const mode_t mode = there ? 0600 : 0666;
    // Linking an unnamed file needs /proc; a file system without unnamed files refuses O_TMPFILE.
    fd = access("/proc/self/fd", X_OK) == 0 ? open_at(folder_, ".", O_TMPFILE | O_WRONLY, mode)
                                            : (errno = EOPNOTSUPP, -1);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        const signals_held held;
        for (int attempt = 0; fd < 0 && attempt < most_names_tried; ++attempt) {
            temporary_name_for(attempt, temporary_.name);
            fd = open_at(folder_, temporary_.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd >= 0) {
            temporary_.folder = folder_;
            push_undo(remove_temporary, &temporary_);
        } else {
            temporary_.name[0] = '\0';
        }
    }
    if (fd < 0) return cannot_write(path_, errno);
    refusal refused = there ? take_after(path_, fd, folder_, name_, st) : "";
    if (!refused.empty()) {
        close(fd);
        fd = -1;
        drop_temporary();
    }
    return refused;
}

// Judges what is at the name once more, takes after it, and names the file; a file that
// appears at the name between the two is judged in turn.
refusal output_file::name_file(int fd) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (refusal refused = still_leads_here(); !refused.empty()) return refused;
        bool there;
        struct stat st;
        if (refusal refused = judge_there(there, st); !refused.empty()) return refused;
        if (refusal refused = there ? take_after(path_, fd, folder_, name_, st) : ""; !refused.empty()) {
            struct stat now;
            if (fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, st)) return refused;
            continue;  // the file changed meanwhile: judged again
        }
        const signals_held held;
        const bool named = temporary_.name[0] ? name_temporary(folder_, temporary_.name, name_, there)
                                              : name_unnamed(fd, folder_, name_, there);
        if (named) {
            if (temporary_.name[0]) pop_undo(remove_temporary, &temporary_);
            temporary_.name[0] = '\0';
            return "";
        }
        if (errno != EEXIST) return cannot_write(path_, errno);
    }
    return path_changed(path_);
}

refusal output_file::hold(const std::string& path) {
    release();
    path_ = path;
    if (refusal refused = where_it_leads(path, folder_, name_); !refused.empty()) return refused;
    int fd;
    const refusal refused = make(fd);
    if (fd >= 0) close(fd);
    drop_temporary();
    if (!refused.empty()) release();
    return refused;
}

refusal output_file::open(const std::string& path) {
    discard();
    if (folder_ < 0 || path != path_)
        if (refusal refused = hold(path); !refused.empty()) return refused;
    if (refusal refused = still_leads_here(); !refused.empty()) return refused;
    int fd;
    if (refusal refused = make(fd); !refused.empty()) return refused;
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const refusal refused = cannot_write(path_, errno);
        close(fd);
        discard();
        return refused;
    }
    return "";
}

refusal output_file::commit() {
    // Its bytes reach the disk before it is named: a crash then leaves no figure cut short
    // under its name.
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    const int write_error = errno ? errno : EIO;
    // The file is taken after what it replaces and named by a descriptor of its own, which
    // also keeps an unnamed file alive.
    const int kept = fcntl(fileno(stream_), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int keep_error = errno;
    const bool closed = std::fclose(stream_) == 0;
    const int close_error = errno;
    stream_ = nullptr;
    refusal refused = !written   ? cannot_write(path_, write_error)
                      : !closed  ? cannot_write(path_, close_error)
                      : kept < 0 ? cannot_write(path_, keep_error)
                                 : name_file(kept);
    if (kept >= 0) close(kept);
    discard();
    return refused;
}

void output_file::drop_temporary() {
    if (!temporary_.name[0]) return;
    remove_temporary(&temporary_);
    pop_undo(remove_temporary, &temporary_);
    temporary_.name[0] = '\0';
}

void output_file::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    drop_temporary();
}

void output_file::release() {
    discard();
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
    name_.clear();
}
