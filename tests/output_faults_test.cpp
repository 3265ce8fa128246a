// Faults of the output file, for PNG and SVG: each ends with status 1 and one line on
// standard error that names the file, and leaves the folder as it was: no figure, no
// temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "tests/run_program.h"

namespace {

// A square of 4^5 edges: some 33 KB of SVG and 8 KB of PNG, more than the small disks hold.
const std::string answers = "4 5 3 0.45 0 0.5 0.45 0.55 0 1.0\n";
constexpr uid_t nobody = 65534;
constexpr int could_not_drop_rights = 125;

// A tiny file system of its own over `at`, for as long as the test lasts; root only.
struct small_disk {
    std::string at;
    bool mounted;
    small_disk(const std::string& folder, const char* options) : at(folder) {
        mkdir(at.c_str(), 0755);
        mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
    }
    ~small_disk() {
        if (mounted) umount2(at.c_str(), MNT_DETACH);
    }
};

// For in_child: /proc hidden in a mount namespace of the child's own, as on a system
// without it; status 77 where there can be none here.
void hide_proc() {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
        _exit(77);
}

// Whether /proc can be hidden from a program: not under the sanitizers, whose run-time needs it.
#ifdef SELFSIM_SANITIZED
const bool proc_hidings[] = {false};
#else
const bool proc_hidings[] = {false, true};
#endif

struct fault {
    const char* name;
    const char* folder;  // under the scratch folder; where the figure should go
    const char* disk;  // the options of a tmpfs mounted there, or null
    void (*make)(const std::string& folder);  // or null
    std::function<void()> in_child;
    std::string reason;  // what the line says of the fault, after the file's name
};

const fault faults[] = {
    {"missing_folder", "none", nullptr, nullptr, {}, "нет такого файла или папки"},
    {"read_only_folder", "read_only", nullptr,
     [](const std::string& folder) {
         mkdir(folder.c_str(), 0555);
         chmod(folder.substr(0, folder.rfind('/')).c_str(), 0755);  // the scratch folder: for nobody to reach it
     },
     [] {
         // Root writes anywhere: the program runs as nobody instead.
         if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
             _exit(could_not_drop_rights);
     },
     "нет прав доступа"},
    {"disk_full", "full", "size=4k", nullptr, {}, "на устройстве не осталось места"},
    {"no_inode_for_the_temporary_file", "full", "nr_inodes=1", nullptr, {}, "на устройстве не осталось места"},
    {"file_size_limit", "limited", nullptr, [](const std::string& folder) { mkdir(folder.c_str(), 0755); },
     [] {
         signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
         struct rlimit limit = {4096, 4096};
         setrlimit(RLIMIT_FSIZE, &limit);
     },
     "файл больше, чем разрешено"},
};

TEST(output_file, faults_end_with_status_1_a_line_naming_the_file_and_nothing_left) {
    for (const fault& f : faults) {
        for (const char* extension : {".svg", ".png"}) {
            SCOPED_TRACE(std::string(f.name) + extension);
            const std::string folder = scratch_folder() + "/" + f.folder;
            std::optional<small_disk> disk;
            if (f.disk) {
                disk.emplace(folder, f.disk);
                if (!disk->mounted) {
                    std::cout << "[  SKIPPED ] " << f.name << ": no tmpfs can be mounted here\n";
                    continue;
                }
            }
            if (f.make) f.make(folder);
            const std::string target = folder + "/figure" + extension;
            const program_run run =
                run_program("gencurve", answers, run_options{{"SELFSIM_OUTPUT=" + target}, f.in_child});
            if (run.status == could_not_drop_rights || run.status == 127) {
                std::cout << "[  SKIPPED ] " << f.name << ": the program cannot run as nobody here\n";
                continue;
            }
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(run.err, target + ": не удаётся записать фигуру: " + f.reason + "\n");
            if (access(folder.c_str(), F_OK) == 0) {
                EXPECT_EQ(files_in(folder), std::vector<std::string>{});
            }
        }
    }
}

// What is not a regular file is refused before anything is drawn, itself or through a
// link, and stays as it was: a folder, a pipe, a device, a link that leads to itself.
TEST(output_file, what_is_not_a_regular_file_is_refused_and_stays_as_it_was) {
    const struct {
        const char* name;
        bool (*make)(const std::string& target);  // false where it cannot be made here
        mode_t kind;  // of what the path leads to; 0: it leads to nothing
        const char* reason;
    } cases[] = {
        {"a_folder", [](const std::string& t) { return mkdir(t.c_str(), 0755) == 0; }, S_IFDIR, "это папка"},
        {"a_pipe", [](const std::string& t) { return mkfifo(t.c_str(), 0644) == 0; }, S_IFIFO, "не обычный файл"},
        {"a_link_to_a_pipe",
         [](const std::string& t) {
             return mkfifo((t + ".pipe").c_str(), 0644) == 0 && symlink((t + ".pipe").c_str(), t.c_str()) == 0;
         },
         S_IFIFO, "не обычный файл"},
        // The null device's own numbers, in the scratch folder: root only.
        {"a_device", [](const std::string& t) { return mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, S_IFCHR,
         "не обычный файл"},
        {"a_link_to_itself", [](const std::string& t) { return symlink(t.c_str(), t.c_str()) == 0; }, 0,
         "символические ссылки замкнуты в круг или их слишком много подряд"},
    };
    for (const auto& c : cases)
        for (const char* extension : {".svg", ".png"}) {
            SCOPED_TRACE(std::string(c.name) + extension);
            const std::string folder = scratch_folder();
            const std::string target = folder + "/figure" + extension;
            if (!c.make(target)) {
                std::cout << "[  SKIPPED ] " << c.name << ": it cannot be made here\n";
                continue;
            }
            const std::vector<std::string> before = files_in(folder);
            const program_run run = run_program("gencurve", answers, {"SELFSIM_OUTPUT=" + target});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "\nГрафика не инициализирована!\n");  // before the first question
            EXPECT_EQ(run.err, target + ": не удаётся записать фигуру: " + c.reason + "\n");
            EXPECT_EQ(files_in(folder), before);
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st) == 0, c.kind != 0);
            if (c.kind) {
                EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
            }
        }
}

// The dialogue's own files are never replaced by the figure, whatever name leads to them:
// the answers read, and standard output through the link /dev/stdout; the answers through
// /dev/stdin, on the harness's pipe or from a file already deleted, whose name in /proc
// ends in " (deleted)"; and where /proc is hidden, /dev/stdin is told to lead where /proc
// alone could tell. The output path is a link, as its name must end in .png.
TEST(output_file, the_files_of_the_standard_streams_are_not_replaced) {
    const struct {
        const char* name;
        int stream;  // opened on the answers' file; -1: the answers come on a pipe
        const char* link;  // where the output path leads; nullptr: to the file itself
        bool deleted;  // the file is gone once the stream is open
        bool proc_hidden;
        const char* reason;
    } cases[] = {
        {"the_answers", STDIN_FILENO, nullptr, false, false, "это файл стандартного ввода или вывода программы"},
        {"standard_output_through_its_link", STDOUT_FILENO, "/dev/stdout", false, false,
         "это файл стандартного ввода или вывода программы"},
        {"the_answers_on_a_pipe_through_dev_stdin", -1, "/dev/stdin", false, false,
         "это файл стандартного ввода или вывода программы"},
        {"the_answers_from_a_deleted_file_through_dev_stdin", STDIN_FILENO, "/dev/stdin", true, false,
         "это файл стандартного ввода или вывода программы"},
        {"the_answers_through_dev_stdin_without_proc", STDIN_FILENO, "/dev/stdin", false, true,
         "не видно, куда ведёт ссылка (нет /proc)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.proc_hidden &&
            std::find(std::begin(proc_hidings), std::end(proc_hidings), true) == std::end(proc_hidings))
            continue;
        const std::string folder = scratch_folder(), file = folder + "/answers.txt";
        const std::string output = folder + "/figure.png";
        {
            std::FILE* f = std::fopen(file.c_str(), "w");
            std::fputs(answers.c_str(), f);
            std::fclose(f);
        }
        ASSERT_EQ(symlink(c.link ? c.link : file.c_str(), output.c_str()), 0);
        const int stream = c.stream;
        const bool deleted = c.deleted, proc_hidden = c.proc_hidden;
        const program_run run = run_program(
            "gencurve", answers, run_options{{"SELFSIM_OUTPUT=" + output}, [&] {
                                                 if (proc_hidden) hide_proc();
                                                 if (stream < 0) return;
                                                 const int fd = ::open(file.c_str(), stream == 0 ? O_RDONLY : O_WRONLY);
                                                 if (fd < 0 || dup2(fd, stream) < 0) _exit(126);
                                                 if (deleted && unlink(file.c_str()) != 0) _exit(126);
                                             }});
        if (c.proc_hidden && run.status == 77) {
            std::cout << "[  SKIPPED ] " << c.name << ": no mount namespace of its own here\n";
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, output + ": не удаётся записать фигуру: " + c.reason + "\n");
        const std::vector<std::string> left =
            c.deleted ? std::vector<std::string>{"figure.png"} : std::vector<std::string>{"answers.txt", "figure.png"};
        EXPECT_EQ(files_in(folder), left);
        if (c.stream == STDIN_FILENO && !c.deleted) {
            EXPECT_EQ(read_file(file), answers);
        } else if (c.stream == STDOUT_FILENO) {
            EXPECT_EQ(read_file(file).substr(0, 40).find("PNG"), std::string::npos);
        }
    }
}

// A file replaced keeps its owner and group: root gives the new file to the old owner,
// and a user who cannot leaves the file as it was.
TEST(output_file, a_file_of_another_owner_keeps_its_owner_or_stays) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another owner";
    // The test's own scratch folder opened so that the user nobody reaches the folder within
    // it, which anyone may write in; nothing above the scratch folder is touched.
    const std::string parent = scratch_folder(), folder = parent + "/shared", target = folder + "/figure.png";
    chmod(parent.c_str(), 0755);
    mkdir(folder.c_str(), 0777);
    chmod(folder.c_str(), 0777);
    {
        std::FILE* old = std::fopen(target.c_str(), "w");
        std::fputs("old", old);
        std::fclose(old);
    }
    ASSERT_EQ(chown(target.c_str(), nobody, nobody), 0);
    chmod(target.c_str(), 0600);
    const program_run by_root = run_program("gencurve", answers, {"SELFSIM_OUTPUT=" + target});
    EXPECT_EQ(by_root.status, 0) << by_root.err;
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file(target).substr(1, 3), "PNG");

    ASSERT_EQ(chown(target.c_str(), 0, 0), 0);
    const program_run by_nobody =
        run_program("gencurve", answers,
                    run_options{{"SELFSIM_OUTPUT=" + target}, [] {
                                    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                                        _exit(could_not_drop_rights);
                                }});
    if (by_nobody.status == could_not_drop_rights || by_nobody.status == 127)
        GTEST_SKIP() << "the program cannot run as nobody here";
    EXPECT_EQ(by_nobody.status, 1);
    EXPECT_EQ(by_nobody.err,
              target + ": не удаётся записать фигуру: у файла другой владелец, а отдать ему новый файл нельзя\n");
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"figure.png"});
}

// An empty file with exactly these permissions, whatever the umask.
void make_file(const std::string& path, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, mode);
    fchmod(fd, mode);
    close(fd);
}

// A file that its owner may neither read nor write, whose attributes cannot be read, is
// replaced where it has none, its permissions kept, and stays where it has some.
TEST(output_file, a_file_its_owner_may_not_read_is_replaced_unless_it_has_attributes) {
    if (geteuid() != 0) GTEST_SKIP() << "the program runs as another user than the test";
    for (const bool with_attribute : {false, true}) {
        SCOPED_TRACE(with_attribute ? "with_an_attribute" : "without_attributes");
        const std::string parent = scratch_folder(), folder = parent + "/own", target = folder + "/figure.png";
        chmod(parent.c_str(), 0755);
        mkdir(folder.c_str(), 0755);
        make_file(target, 0);
        ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(target.c_str(), nobody, nobody), 0);
        if (with_attribute && setxattr(target.c_str(), "user.note", "kept", 4, 0) != 0) {
            std::cout << "[  SKIPPED ] no user attributes on the scratch folder's file system\n";
            continue;
        }
        const program_run run =
            run_program("gencurve", answers,
                        run_options{{"SELFSIM_OUTPUT=" + target}, [] {
                                        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                                            _exit(could_not_drop_rights);
                                    }});
        if (run.status == could_not_drop_rights || run.status == 127) GTEST_SKIP() << "nobody cannot run it here";
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0u);
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"figure.png"});
        if (with_attribute) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, target + ": не удаётся записать фигуру: нет прав доступа\n");
            EXPECT_EQ(st.st_size, 0);
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(read_file(target).substr(1, 3), "PNG");
        }
    }
}

// An existing file is replaced whole: through a symbolic link its target, in its own
// folder, the link kept, with /proc or without it; with the permissions it had; under a
// name as long as the file system takes, which leaves no room for a temporary name beside
// it.
TEST(output_file, replaces_the_file_that_is_there) {
    const struct {
        const char* name;
        const char* asked;  // SELFSIM_OUTPUT under the scratch folder
        const char* written;  // the regular file that gets the figure
        void (*make)(const std::string& folder);
        mode_t mode;  // of the file written
    } cases[] = {
        {"a_link_to_a_file_in_another_folder", "figure.png", "elsewhere/real.png",
         [](const std::string& f) {
             mkdir((f + "/elsewhere").c_str(), 0755);
             std::FILE* old = std::fopen((f + "/elsewhere/real.png").c_str(), "w");
             std::fputs("old", old);
             std::fclose(old);
             ASSERT_EQ(symlink("elsewhere/real.png", (f + "/figure.png").c_str()), 0);
         },
         0644},
        {"a_link_to_a_link_to_no_file_yet", "figure.png", "new.png",
         [](const std::string& f) {
             ASSERT_EQ(symlink("middle.png", (f + "/figure.png").c_str()), 0);
             ASSERT_EQ(symlink((f + "/new.png").c_str(), (f + "/middle.png").c_str()), 0);
         },
         0644},
        {"a_private_file_stays_private", "figure.png", "figure.png",
         [](const std::string& f) { make_file(f + "/figure.png", 0600); }, 0600},
        {"a_set_user_id_file_loses_the_bit", "figure.png", "figure.png",
         [](const std::string& f) { make_file(f + "/figure.png", 04755); }, 0755},
        {"a_name_of_255_bytes", nullptr, nullptr, nullptr, 0644},
        {"a_name_of_255_bytes_replaced", nullptr, nullptr,
         [](const std::string& f) { make_file(f + "/" + std::string(251, 'n') + ".png", 0644); }, 0644},
    };
    const std::string long_name = std::string(251, 'n') + ".png";
    // Unnamed files as the program makes them, and a named temporary where /proc is hidden,
    // as on a system without unnamed files.
    for (const bool proc_hidden : proc_hidings)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (proc_hidden ? ", /proc hidden" : ""));
            const std::string folder = scratch_folder();
            std::vector<std::string> before;
            if (c.make) c.make(folder);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                before.push_back(entry.path().lexically_relative(folder));
            const std::string asked = folder + "/" + (c.asked ? c.asked : long_name.c_str());
            const std::string written = folder + "/" + (c.written ? c.written : long_name.c_str());
            run_options options{{"SELFSIM_OUTPUT=" + asked}, {}};
            if (proc_hidden) options.in_child = hide_proc;
            const program_run run = run_program("gencurve", answers, options);
            if (proc_hidden && run.status == 77) GTEST_SKIP() << "no mount namespace of its own here";
            EXPECT_EQ(run.status, 0) << run.err;
            struct stat st;
            ASSERT_EQ(lstat(written.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(read_file(written).substr(1, 3), "PNG");
            // Nothing else appeared, and every link is still a link.
            const std::string written_name = std::filesystem::path(written).lexically_relative(folder);
            if (std::find(before.begin(), before.end(), written_name) == before.end()) before.push_back(written_name);
            std::vector<std::string> after;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                after.push_back(entry.path().lexically_relative(folder));
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before);
            if (c.asked && std::string(c.asked) != (c.written ? c.written : "")) {
                EXPECT_EQ(lstat(asked.c_str(), &st), 0);
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
            }
        }
}

// From a working folder deeper than PATH_MAX, whose path no call takes whole, a link at
// the figure's name is followed to its file, which is replaced, and nothing else is left.
TEST(output_file, a_link_is_followed_from_a_working_folder_deeper_than_path_max) {
    const std::string folder = scratch_folder(), level(200, 'd');
    std::vector<int> levels = {open(folder.c_str(), O_PATH | O_DIRECTORY)};
    while ((levels.size() - 1) * (level.size() + 1) <= PATH_MAX) {
        ASSERT_EQ(mkdirat(levels.back(), level.c_str(), 0755), 0);
        levels.push_back(openat(levels.back(), level.c_str(), O_PATH | O_DIRECTORY));
        ASSERT_GE(levels.back(), 0);
    }
    const int deepest = levels.back();
    ASSERT_EQ(symlinkat("real.png", deepest, "figure.png"), 0);
    const size_t depth = levels.size() - 1;
    const program_run run =
        run_program("gencurve", answers, run_options{{"SELFSIM_OUTPUT=figure.png"}, [&folder, &level, depth] {
                                                         if (chdir(folder.c_str()) != 0) _exit(126);
                                                         for (size_t i = 0; i < depth; ++i)
                                                             if (chdir(level.c_str()) != 0) _exit(126);
                                                     }});
    EXPECT_EQ(run.status, 0) << run.err;
    char header[4] = {};
    const int real = openat(deepest, "real.png", O_RDONLY);
    EXPECT_EQ(read(real, header, sizeof header), 4);
    close(real);
    EXPECT_EQ(std::string(header + 1, 3), "PNG");
    struct stat st;
    EXPECT_EQ(fstatat(deepest, "figure.png", &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Taken down by hand, the paths being too long for the scratch folder's own removal.
    unlinkat(deepest, "figure.png", 0);
    unlinkat(deepest, "real.png", 0);
    for (size_t i = levels.size() - 1; i > 0; --i) {
        close(levels[i]);
        EXPECT_EQ(unlinkat(levels[i - 1], level.c_str(), AT_REMOVEDIR), 0) << "something was left " << i << " deep";
    }
    close(levels[0]);
}

// A link that another user planted in a sticky world-writable folder (another user's
// /tmp) is followed only as the kernel allows: not by root, whose file it leads to stays,
// and no file is made where it leads. Without /proc, which tells whether the kernel
// protects such links, they are taken to be protected.
TEST(output_file, a_link_planted_in_a_sticky_folder_is_not_followed) {
    if (geteuid() != 0) GTEST_SKIP() << "the link must be another user's than the program's";
    const bool kernel_protects = read_file("/proc/sys/fs/protected_symlinks").substr(0, 1) == "1";
    for (const bool proc_hidden : proc_hidings)
        for (const bool to_a_file : {true, false}) {
            SCOPED_TRACE(std::string(to_a_file ? "to_a_file_of_roots" : "to_no_file_yet") +
                         (proc_hidden ? ", /proc hidden" : ""));
            if (!proc_hidden && !kernel_protects) {
                std::cout << "[  SKIPPED ] the kernel does not protect links in sticky folders here\n";
                continue;
            }
            const std::string folder = scratch_folder(), shared = folder + "/shared", own = folder + "/own.png";
            mkdir(shared.c_str(), 0777);
            chmod(shared.c_str(), 01777);
            if (to_a_file) {
                std::FILE* old = std::fopen(own.c_str(), "w");
                std::fputs("old", old);
                std::fclose(old);
            }
            const std::string planted = shared + "/figure.png";
            ASSERT_EQ(symlink(own.c_str(), planted.c_str()), 0);
            ASSERT_EQ(lchown(planted.c_str(), nobody, nobody), 0);
            run_options options{{"SELFSIM_OUTPUT=" + planted}, {}};
            if (proc_hidden) options.in_child = hide_proc;
            const program_run run = run_program("gencurve", answers, options);
            if (proc_hidden && run.status == 77) GTEST_SKIP() << "no mount namespace of its own here";
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, planted + ": не удаётся записать фигуру: нет прав доступа\n");
            if (to_a_file) {
                EXPECT_EQ(read_file(own), "old");
            } else {
                EXPECT_FALSE(file_exists(own));
            }
            EXPECT_EQ(files_in(shared), std::vector<std::string>{"figure.png"});
        }
}

// An access ACL as the kernel keeps it in system.posix_acl_access: the owner's, named
// users', the group's, the mask's and the others' permissions.
std::string access_acl(int owner, std::vector<std::pair<uid_t, int>> users, int group, int mask, int others) {
    std::string acl;
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += char(value >> (8 * i) & 0xff);
    };
    const auto entry = [&](uint16_t tag, int permissions, uint32_t id) {
        put(tag, 2);
        put(uint32_t(permissions), 2);
        put(id, 4);
    };
    constexpr uint32_t no_id = 0xffffffff;
    put(2, 4);  // the format's version
    entry(0x01, owner, no_id);
    for (const auto& [user, permissions] : users) entry(0x02, permissions, user);
    entry(0x04, group, no_id);
    entry(0x10, mask, no_id);
    entry(0x20, others, no_id);
    return acl;
}

// The extended attributes of a file, names and values, in the order listed.
std::vector<std::pair<std::string, std::string>> attributes_of(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<char> names(65536), value(65536);
    const ssize_t n = listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const ssize_t size = getxattr(path.c_str(), names.data() + at, value.data(), value.size());
        found.emplace_back(names.data() + at, std::string(value.data(), size_t(std::max<ssize_t>(size, 0))));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A file replaced keeps its ACL and extended attributes, and its permissions with them:
// the group gains nothing that the ACL's mask gave only to the users it names, nor does a
// replaced file without an ACL take the folder's default one.
TEST(output_file, a_replaced_file_keeps_its_acl_and_extended_attributes) {
    const struct {
        const char* name;
        bool folder_default_acl;  // that a new file there would take
        bool file_acl;  // user nobody may write; the group may only read
        bool note;  // a user.note attribute
        bool capability;  // a capability set, which the figure must not take
        mode_t mode;
    } cases[] = {
        {"an_acl_and_a_note", false, true, true, false, 0660},
        {"a_note_alone", false, false, true, false, 0640},
        {"no_acl_in_a_folder_with_a_default_acl", true, false, false, false, 0640},
        {"a_note_kept_and_a_capability_not", false, false, true, true, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = scratch_folder(), target = folder + "/figure.png";
        make_file(target, 0640);
        const std::string user_acl = access_acl(6, {{nobody, 6}}, 4, 6, 0);
        if (c.file_acl || c.folder_default_acl) {
            const std::string on = c.file_acl ? target : folder;
            const char* name = c.file_acl ? "system.posix_acl_access" : "system.posix_acl_default";
            if (setxattr(on.c_str(), name, user_acl.data(), user_acl.size(), 0) != 0) {
                std::cout << "[  SKIPPED ] " << c.name << ": no ACL on the scratch folder's file system here\n";
                continue;
            }
        }
        if (c.note && setxattr(target.c_str(), "user.note", "kept", 4, 0) != 0) {
            std::cout << "[  SKIPPED ] " << c.name << ": no user attributes on the scratch folder's file system\n";
            continue;
        }
        const auto before = attributes_of(target);
        // CAP_NET_RAW permitted and effective, in the kernel's revision 2 form.
        const uint32_t capability[5] = {0x02000001, 1u << 13, 0, 0, 0};
        if (c.capability && setxattr(target.c_str(), "security.capability", capability, sizeof capability, 0) != 0) {
            std::cout << "[  SKIPPED ] " << c.name << ": no capabilities set here (not root, or not on this file system)\n";
            continue;
        }
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        ASSERT_EQ(st.st_mode & 0777, c.mode);
        const program_run run = run_program("gencurve", answers, {"SELFSIM_OUTPUT=" + target});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(target).substr(1, 3), "PNG");
        EXPECT_EQ(attributes_of(target), before);
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

// The path is judged before the dialogue and again when the figure is named: what changes
// at it meanwhile, in the dialogue or in the drawing, never leads the figure elsewhere, and
// a file that appears or changes at the name is judged as one that was there from the
// start. The program runs as root; what another user would do in their folder d is done
// by the test, which holds the answers back, or stops the drawing, while it does so.
TEST(output_file, a_path_changed_while_the_program_runs_leads_the_figure_nowhere_else) {
    if (geteuid() != 0) GTEST_SKIP() << "the files of another user are made by root";
    const struct {
        const char* name;
        void (*before)(const std::string& d);  // or null
        void (*change)(const std::string& d, const std::string& elsewhere);
        const char* reason;  // of the refusal; null: the figure is written to d/new.png
        mode_t mode;  // of the figure, nobody's
    } cases[] = {
        {"the_folder_swapped_for_a_link_to_another", nullptr,
         [](const std::string& d, const std::string& elsewhere) {
             ASSERT_EQ(rename(d.c_str(), (d + ".old").c_str()), 0);
             ASSERT_EQ(symlink(elsewhere.c_str(), d.c_str()), 0);
         },
         "путь к файлу изменился за время работы программы", 0},
        {"a_link_to_another_folder_made_at_the_name", nullptr,
         [](const std::string& d, const std::string& elsewhere) {
             ASSERT_EQ(symlink((elsewhere + "/new.png").c_str(), (d + "/new.png").c_str()), 0);
         },
         "путь к файлу изменился за время работы программы", 0},
        {"a_private_file_of_another_user_made_at_the_name", nullptr,
         [](const std::string& d, const std::string&) {
             make_file(d + "/new.png", 0600);
             ASSERT_EQ(chown((d + "/new.png").c_str(), nobody, nobody), 0);
         },
         nullptr, 0600},
        {"the_file_given_to_another_user", [](const std::string& d) { make_file(d + "/new.png", 0644); },
         [](const std::string& d, const std::string&) {
             ASSERT_EQ(chown((d + "/new.png").c_str(), nobody, nobody), 0);
             ASSERT_EQ(chmod((d + "/new.png").c_str(), 0640), 0);
         },
         nullptr, 0640},
    };
    for (const bool in_the_drawing : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (in_the_drawing ? ", in the drawing" : ", in the dialogue"));
            const std::string folder = scratch_folder(), d = folder + "/d", elsewhere = folder + "/root-only";
            const std::string target = d + "/new.png";
            mkdir(d.c_str(), 0755);
            mkdir(elsewhere.c_str(), 0700);
            {
                std::FILE* old = std::fopen((elsewhere + "/new.png").c_str(), "w");
                std::fputs("old", old);
                std::fclose(old);
            }
            if (c.before) c.before(d);
            child_options options;
            options.argv = {program_path("gencurve")};
            options.env = program_settings({"SELFSIM_DRIVER=none", "SELFSIM_THREADS=1", "SELFSIM_OUTPUT=" + target});
            child_process run(options);
            if (in_the_drawing) {
                // Some 67 million lines: about a second on one thread, stopped once the file is open.
                run.give("1 13 3 0.45 0 0.5 0.45 0.55 0 1.0\n");
                run.end_input();
                ASSERT_TRUE(run.read_until([&] { return writes_in(run.pid(), d); }, 60000))
                    << "the drawing never began";
                run.signal(SIGSTOP);
                ASSERT_FALSE(run.exited()) << "the drawing ended before the path was changed";
                c.change(d, elsewhere);
                run.signal(SIGCONT);
            } else {
                // Every answer but the last, the size, which is given once the path is changed.
                run.give("4 5 3 0.45 0 0.5 0.45 0.55 0 ");
                ASSERT_TRUE(
                    run.read_until([&] { return run.out.find("Коэффициент размера") != std::string::npos; }, 60000))
                    << run.out;
                c.change(d, elsewhere);
                run.give("1.0\n");
                run.end_input();
            }
            ASSERT_TRUE(run.wait(120000));
            EXPECT_EQ(read_file(elsewhere + "/new.png"), "old");
            EXPECT_EQ(files_in(elsewhere), std::vector<std::string>{"new.png"});
            if (c.reason) {
                EXPECT_EQ(run.status(), 1);
                EXPECT_NE(run.err.find(target + ": не удаётся записать фигуру: " + c.reason + "\n"), std::string::npos)
                    << run.err;
                EXPECT_EQ(files_in(d + ".old"), std::vector<std::string>{});
                continue;
            }
            EXPECT_EQ(run.status(), 0) << run.err;
            struct stat st;
            ASSERT_EQ(lstat(target.c_str(), &st), 0);
            EXPECT_EQ(read_file(target).substr(1, 3), "PNG");
            EXPECT_EQ(st.st_uid, nobody);
            EXPECT_EQ(st.st_gid, nobody);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(files_in(d), std::vector<std::string>{"new.png"});
        }
}

// However the drawing is cut short once the file is open, nothing is left in the folder:
// no part of the figure, no temporary file.
TEST(output_file, a_drawing_cut_short_leaves_nothing) {
    const struct {
        const char* name;
        void (*act)(pid_t pid, const std::string& folder);
        int status;
    } cases[] = {
        {"killed", [](pid_t pid, const std::string&) { kill(pid, SIGKILL); }, 128 + SIGKILL},
        {"its_folder_renamed", [](pid_t, const std::string& f) { rename(f.c_str(), (f + "-moved").c_str()); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = scratch_folder() + "/figure";
        mkdir(folder.c_str(), 0755);
        child_options options;
        options.argv = {program_path("gencurve")};
        options.env =
            program_settings({"SELFSIM_DRIVER=none", "SELFSIM_THREADS=1", "SELFSIM_OUTPUT=" + folder + "/figure.png"});
        child_process run(options);
        // Some 268 million lines: seconds on one thread, still drawn when the test acts.
        run.give("1 14 3 0.45 0 0.5 0.45 0.55 0 1.0\n");
        run.end_input();
        EXPECT_TRUE(run.read_until([&] { return writes_in(run.pid(), folder); }, 60000)) << "the drawing never began";
        c.act(run.pid(), folder);
        EXPECT_TRUE(run.wait(120000));
        EXPECT_EQ(run.status(), c.status) << run.err;
        const std::string now = access(folder.c_str(), F_OK) == 0 ? folder : folder + "-moved";
        EXPECT_EQ(files_in(now), std::vector<std::string>{});
    }
}

}  // namespace
