// The pictures in docs/images, of the README and of the gallery, are what the programs
// draw now from the answers in docs/examples, pixel for pixel; `make images` draws them
// anew. An answers file is named after its program, up to its first '-', and its picture
// after the answers file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/png_reader.h"
#include "tests/run_program.h"

namespace {

const std::string source = SELFSIM_SOURCE_DIR;

// The names of the files in the folder that end in `extension`, without it, sorted.
std::vector<std::string> names_in(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(readme_images, are_what_the_programs_draw_from_the_example_answers) {
    const std::string drawn_folder = SELFSIM_DRAWN_DIR;
    std::filesystem::create_directories(drawn_folder);
    const std::vector<std::string> examples = names_in(source + "/docs/examples", ".txt");
    ASSERT_GE(examples.size(), 3u);
    for (const std::string& name : examples) {
        const std::string program = name.substr(0, name.find('-'));
        const std::string answers = read_file(source + "/docs/examples/" + name + ".txt");
        ASSERT_FALSE(answers.empty()) << name;
        const std::string drawn = drawn_folder + "/" + name + ".png";
        const program_run run = run_program(program, answers, {"SELFSIM_DRIVER=none", "SELFSIM_OUTPUT=" + drawn});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;

        const std::string committed = source + "/docs/images/" + name + ".png";
        rgb_image shown, now;
        ASSERT_TRUE(read_png(committed, shown)) << committed;
        ASSERT_TRUE(read_png(drawn, now)) << drawn;
        ASSERT_EQ(shown.width, now.width) << name;
        ASSERT_EQ(shown.height, now.height) << name;
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < now.pixels.size(); ++i)
            if (shown.pixels[i] != now.pixels[i] && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << committed << " differs from " << drawn << " in " << differing
                                 << " pixels, the first at x " << first % size_t(now.width) << ", y "
                                 << first / size_t(now.width) << "; make images draws the pictures anew";
    }
}

// Each figure of docs/gallery.md: a heading, the command that pipes its answers into its
// program, then its picture, the one drawn from those answers. Every answers file is there.
TEST(readme_images, the_gallery_shows_each_example_with_its_command_and_picture) {
    std::istringstream gallery(read_file(source + "/docs/gallery.md"));
    const std::regex command(R"(build/bin/([a-z]+) < docs/examples/([^ ]+)\.txt)");
    const std::regex picture(R"(!\[[^\]]+\]\(images/([^)]+)\.png\))");
    std::string heading, answers;
    std::vector<std::string> shown;
    std::smatch m;
    for (std::string line; std::getline(gallery, line);) {
        if (line.rfind("## ", 0) == 0) {
            heading = line, answers.clear();
        } else if (std::regex_match(line, m, command)) {
            EXPECT_FALSE(heading.empty() || !answers.empty()) << line << ": one command a figure, after its heading";
            answers = m[2];
            EXPECT_EQ(answers.substr(0, answers.find('-')), m[1].str()) << line;
        } else if (std::regex_search(line, m, picture)) {
            EXPECT_EQ(m[1].str(), answers) << heading << ": the picture of the answers piped in";
            shown.push_back(answers);
        }
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, names_in(source + "/docs/examples", ".txt")) << "every answers file, in the gallery";
}

}  // namespace
