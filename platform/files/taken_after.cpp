#include "platform/files/taken_after.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/terminal_text.h"
#include "platform/files/file_steps.h"
#include "platform/files/output_file.h"

namespace {

constexpr const char* access_acl = "system.posix_acl_access";

// An attribute's value, or false with errno set.
bool attribute(int fd, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(size_t(size));
        const ssize_t n = fgetxattr(fd, name, value.data(), value.size());
        if (n >= 0) {
            value.resize(size_t(n));
            return true;
        }
        if (errno != ERANGE) return false;  // else it grew meanwhile
    }
}

// The names of a file's extended attributes, each ending in NUL; none where the file
// system has none. False with errno set.
bool attribute_names(int fd, std::vector<char>& names) {
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP || errno == ENOSYS;
        }
        names.resize(size_t(size));
        const ssize_t n = flistxattr(fd, names.data(), names.size());
        if (n >= 0) {
            names.resize(size_t(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// Attributes that belong to the old file's contents or grant privilege, as its set-id
// bits do: a capability set and the integrity measures of its bytes.
bool of_the_old_contents(const char* name) {
    return std::strcmp(name, "security.capability") == 0 || std::strcmp(name, "security.ima") == 0 ||
           std::strcmp(name, "security.evm") == 0;
}

// `to` gets the extended attributes of `from`, its ACL among them, as GNU tools keep them,
// where it has not the same already and but those of the old contents; an ACL that `to`
// took from its folder goes.
refusal copy_attributes(const std::string& path, int from, int to) {
    std::vector<char> names, value, had;
    if (!attribute_names(from, names)) return cannot_write(path, errno);
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (of_the_old_contents(name)) continue;
        if (!attribute(from, name, value)) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return cannot_write(path, errno);
        }
        if (attribute(to, name, had) && had == value) continue;
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            const int error = errno;
            return refused_because(path, "новому файлу не передать расширенный атрибут ") + name + ": " +
                   error_text(error);
        }
    }
    return "";
}

// The file at `name` in `folder`, opened to read its attributes: for reading, else for
// writing, which a file may allow alone; never truncated, never through a link. A file
// that allows neither is opened O_PATH, which reads none (`readable` false).
int open_replaced(int folder, const std::string& name, bool& readable) {
    const int flags = O_NOFOLLOW | O_NONBLOCK;
    int fd = open_at(folder, name.c_str(), O_RDONLY | flags);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = open_at(folder, name.c_str(), O_WRONLY | flags);
    readable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = open_at(folder, name.c_str(), O_PATH | O_NOFOLLOW);
    return fd;
}

// Whether the file of the O_PATH descriptor has no extended attributes (and no ACL), as
// /proc tells; where it cannot, it may have some.
bool has_no_attributes(int fd) {
    const ssize_t size = listxattr(("/proc/self/fd/" + std::to_string(fd)).c_str(), nullptr, 0);
    return size == 0 || (size < 0 && errno == ENOTSUP);
}

}  // namespace

refusal take_after(const std::string& path, int fd, int folder, const std::string& name, const struct stat& judged) {
    struct stat mine;
    if (fstat(fd, &mine) != 0) return cannot_write(path, errno);
    if ((judged.st_uid != mine.st_uid || judged.st_gid != mine.st_gid) && fchown(fd, judged.st_uid, judged.st_gid) != 0)
        return refused_because(path, "у файла другой владелец, а отдать ему новый файл нельзя");
    bool readable;
    const int old = open_replaced(folder, name, readable);
    if (old < 0) return errno == ELOOP || errno == ENOENT ? path_changed(path) : cannot_write(path, errno);
    struct stat st;
    refusal refused;
    if (fstat(old, &st) != 0) {
        refused = cannot_write(path, errno);
    } else if (!same_file(st, judged)) {
        refused = path_changed(path);
    } else if (!readable && !has_no_attributes(old)) {
        refused = cannot_write(path, EACCES);
    } else if (fremovexattr(fd, access_acl) != 0 && errno != ENODATA && errno != ENOTSUP && errno != ENOSYS) {
        refused = cannot_write(path, errno);
    } else if (fchmod(fd, st.st_mode & 0777) != 0) {
        refused = cannot_write(path, errno);
    } else if (readable) {
        refused = copy_attributes(path, old, fd);
    }
    close(old);
    return refused;
}
