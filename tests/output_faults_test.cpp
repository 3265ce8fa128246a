// Faults of the output file, for PNG and SVG: each ends with status 1 and one line on
// standard error that names the file, and leaves the folder as it was: no figure, no
// temporary file.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    const char* folder;      // under the scratch folder; where the figure should go
    const char* disk;        // the options of a tmpfs mounted there, or null
    void (*make)(const std::string& folder);  // or null
    std::function<void()> in_child;
};

const fault faults[] = {
    {"missing_folder", "none", nullptr, nullptr, {}},
    {"read_only_folder", "read_only", nullptr,
     [](const std::string& folder) {
         mkdir(folder.c_str(), 0555);
         chmod(folder.substr(0, folder.rfind('/')).c_str(), 0755);  // so that nobody reaches it
     },
     [] {
         // Root writes anywhere: the program runs as nobody instead.
         if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
             _exit(could_not_drop_rights);
     }},
    {"disk_full", "full", "size=4k", nullptr, {}},
    {"no_inode_for_the_temporary_file", "full", "nr_inodes=1", nullptr, {}},
    {"file_size_limit", "limited", nullptr, [](const std::string& folder) { mkdir(folder.c_str(), 0755); },
     [] {
         signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
         struct rlimit limit = {4096, 4096};
         setrlimit(RLIMIT_FSIZE, &limit);
     }},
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
            const program_run run = run_program("gencurve", answers, run_options{{"SELFSIM_OUTPUT=" + target}, f.in_child});
            if (run.status == could_not_drop_rights || run.status == 127) {
                std::cout << "[  SKIPPED ] " << f.name << ": the program cannot run as nobody here\n";
                continue;
            }
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find(target + ": "), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            if (access(folder.c_str(), F_OK) == 0) {
                EXPECT_EQ(files_in(folder), std::vector<std::string>{});
            }
        }
    }
}

// A folder by the name of the file is refused before anything is drawn, and stays as it was.
TEST(output_file, a_folder_by_the_name_stays_as_it_was) {
    for (const char* extension : {".svg", ".png"}) {
        const std::string folder = scratch_folder();
        const std::string target = folder + "/figure" + extension;
        mkdir(target.c_str(), 0755);
        const program_run run = run_program("gencurve", answers, {"SELFSIM_OUTPUT=" + target});
        EXPECT_EQ(run.status, 1) << extension;
        EXPECT_NE(run.err.find(target + ": "), std::string::npos) << run.err;
        EXPECT_EQ(files_in(folder), std::vector<std::string>{std::string("figure") + extension});
        EXPECT_EQ(files_in(target), std::vector<std::string>{});
    }
}

}  // namespace
