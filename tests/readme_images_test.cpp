// The README's pictures in docs/images are what the programs draw now from the example
// answers in docs/examples, pixel for pixel; `make images` draws them anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/png_reader.h"
#include "tests/run_program.h"

namespace {

TEST(readme_images, are_what_the_programs_draw_from_the_example_answers) {
    const std::string drawn_folder = SELFSIM_DRAWN_DIR;
    std::filesystem::create_directories(drawn_folder);
    for (const std::string name : {"gencurve", "sqcurve", "triangle"}) {
        const std::string answers = read_file(SELFSIM_SOURCE_DIR "/docs/examples/" + name + ".txt");
        ASSERT_FALSE(answers.empty()) << name;
        const std::string drawn = drawn_folder + "/" + name + ".png";
        const program_run run = run_program(name, answers, {"SELFSIM_DRIVER=none", "SELFSIM_OUTPUT=" + drawn});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;

        const std::string committed = SELFSIM_SOURCE_DIR "/docs/images/" + name + ".png";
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

}  // namespace
