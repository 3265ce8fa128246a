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
     std::strerror(EFBIG)},  // the system's words, in the C locale here as in the program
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
// link, and stays as it was: a folder, a pipe, a device.
TEST(output_file, what_is_not_a_regular_file_is_refused_and_stays_as_it_was) {
    const struct {
        const char* name;
        bool (*make)(const std::string& target);  // false where it cannot be made here
        mode_t kind;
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
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        }
}

// The dialogue's own files are never replaced by the figure, whatever name leads to them:
// the answers read, and standard output through the link /dev/stdout. The output path is a
// link, as its name must end in .png.
TEST(output_file, the_files_of_the_standard_streams_are_not_replaced) {
    const struct {
        const char* name;
        int stream;
        const char* link;  // where the output path leads; nullptr: to the file itself
    } cases[] = {{"the_answers", STDIN_FILENO, nullptr}, {"standard_output_through_its_link", STDOUT_FILENO, "/dev/stdout"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = scratch_folder(), file = folder + "/answers.txt";
        const std::string output = folder + "/figure.png";
        {
            std::FILE* f = std::fopen(file.c_str(), "w");
            std::fputs(answers.c_str(), f);
            std::fclose(f);
        }
        ASSERT_EQ(symlink(c.link ? c.link : file.c_str(), output.c_str()), 0);
        const int stream = c.stream;
        const program_run run = run_program("gencurve", answers, run_options{{"SELFSIM_OUTPUT=" + output}, [&] {
                                                 const int fd = ::open(file.c_str(), stream == 0 ? O_RDONLY : O_WRONLY);
                                                 if (fd < 0 || dup2(fd, stream) < 0) _exit(126);
                                             }});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  output + ": не удаётся записать фигуру: это файл стандартного ввода или вывода программы\n");
        if (c.stream == STDIN_FILENO) {
            EXPECT_EQ(read_file(file), answers);
        } else {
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

// An existing file is replaced whole: through a symbolic link its target, in its own
// folder, the link kept; with the permissions it had; under a name as long as the file
// system takes, which leaves no room for a temporary name beside it. Where /proc cannot
// tell where a link leads, the link is refused.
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
    // Unnamed files as the program makes them, and a named temporary where /proc is hidden
    // in a mount namespace of the child's own, as on a system without unnamed files; not
    // under the sanitizers, whose run-time needs /proc.
#ifdef SELFSIM_SANITIZED
    const bool hidings[] = {false};
#else
    const bool hidings[] = {false, true};
#endif
    for (const bool proc_hidden : hidings)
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
            if (proc_hidden)
                options.in_child = [] {
                    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                        _exit(77);
                };
            const program_run run = run_program("gencurve", answers, options);
            if (proc_hidden && run.status == 77) GTEST_SKIP() << "no mount namespace of its own here";
            // Where a link leads is the kernel's to say, which it cannot without /proc.
            if (proc_hidden && c.asked && c.written && std::string(c.asked) != c.written) {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, asked + ": не удаётся записать фигуру: не видно, куда ведёт ссылка (нет /proc)\n");
                continue;
            }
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

// A link that another user planted in a sticky world-writable folder (another user's
// /tmp) is followed only as the kernel allows: not by root, whose file it leads to stays.
TEST(output_file, a_link_planted_in_a_sticky_folder_is_not_followed) {
    if (geteuid() != 0) GTEST_SKIP() << "the link must be another user's than the program's";
    if (read_file("/proc/sys/fs/protected_symlinks").substr(0, 1) != "1")
        GTEST_SKIP() << "the kernel does not protect links in sticky folders here";
    const std::string folder = scratch_folder(), shared = folder + "/shared", own = folder + "/own.png";
    mkdir(shared.c_str(), 0777);
    chmod(shared.c_str(), 01777);
    {
        std::FILE* old = std::fopen(own.c_str(), "w");
        std::fputs("old", old);
        std::fclose(old);
    }
    const std::string planted = shared + "/figure.png";
    ASSERT_EQ(symlink(own.c_str(), planted.c_str()), 0);
    ASSERT_EQ(lchown(planted.c_str(), nobody, nobody), 0);
    const program_run run = run_program("gencurve", answers, {"SELFSIM_OUTPUT=" + planted});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, planted + ": не удаётся записать фигуру: нет прав доступа\n");
    EXPECT_EQ(read_file(own), "old");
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
        options.env = program_settings(
            {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=1", "SELFSIM_OUTPUT=" + folder + "/figure.png"});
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
