/*
 * Fills the settings from four environment variables, each checked on its own. An unset or empty
 * variable leaves its default, and a malformed one leaves a message in `error` while reading goes
 * on, so a later message replaces an earlier one.
 */
#include "platform/base/settings.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/terminal_text.h"

namespace {

// The suffix contains no '/': it is judged on the last component of a path, which may be
// the suffix alone (".png", a hidden file's name).
bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The length is tested first, since the subtraction would wrap around for a string shorter
    // than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

platform_settings read_settings() {
    platform_settings s;
    if (const char* out = std::getenv("SELFSIM_OUTPUT"); out && *out) {
        s.output_path = out;
        // Only all-lower and all-upper endings are known: "a.Png" is refused.
        if (ends_with(s.output_path, ".png") || ends_with(s.output_path, ".PNG"))
            s.format = output_format::png;
        else if (ends_with(s.output_path, ".svg") || ends_with(s.output_path, ".SVG"))
            s.format = output_format::svg;
        else
            s.error = "SELFSIM_OUTPUT=" + s.output_path + say(": имя файла должно кончаться на .png или .svg");
    }
    if (const char* size = std::getenv("SELFSIM_SIZE"); size && *size) {
        // `parse_size` writes its results only on success, so a refused size leaves 640x480.
        if (!parse_size(size, s.width, s.height))
            s.error = std::string("SELFSIM_SIZE=") + size + size_wanted();
    }
    if (const char* driver = std::getenv("SELFSIM_DRIVER"); driver && *driver) {
        if (std::strcmp(driver, "window") == 0)
            s.driver = driver_choice::window;
        else if (std::strcmp(driver, "terminal") == 0)
            s.driver = driver_choice::terminal;
        else if (std::strcmp(driver, "none") == 0)
            s.driver = driver_choice::none;
        else
            s.error = std::string("SELFSIM_DRIVER=") + driver + say(": нужно window, terminal или none");
    }
    if (const char* threads = std::getenv("SELFSIM_THREADS"); threads && *threads) {
        char* end;
        const long n = std::strtol(threads, &end, 10);
        // strtol would accept leading spaces and a sign, hence the test of the first character.
        // The end test refuses "8x", and a number too big for long comes back as LONG_MAX, which
        // is above `most_threads`.
        if (*threads < '0' || *threads > '9' || *end != '\0' || n < 1 || n > most_threads)
            s.error = std::string("SELFSIM_THREADS=") + threads + say(": нужно число потоков от 1 до ") +
                      std::to_string(most_threads);
        else
            s.threads = int(n);
    }
    return s;
}
