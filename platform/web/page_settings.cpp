#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "platform/base/codepage.h"
#include "platform/base/settings.h"
#include "platform/console/console.h"

namespace {

// The page's setting of that name as text, empty when it gives none (page_library.js).
// clang-format off
EM_JS(void, page_setting, (const char* name, char* value, int size), {
    stringToUTF8(String(Module.page.settings[UTF8ToString(name)] || ""), value, size);
});
// clang-format on

std::string setting(const char* name) {
    char value[4096];
    page_setting(name, value, sizeof value);
    return value;
}

}  // namespace

// The page gives the screen's size as a user chose it, whether its canvas shows the figure,
// and the file of the SVG it asks for in the module's own file system; a PNG the page makes
// from the canvas itself. The figure is drawn by as many instances of the program as the
// page gives it workers (page_threads.cpp), one when it gives none.
platform_settings read_settings() {
    platform_settings s;
    const std::string size = setting("size");
    if (!parse_size(size.c_str(), s.width, s.height)) s.error = say("размер экрана ") + size + size_wanted();
    s.output_path = setting("output");
    if (!s.output_path.empty()) s.format = output_format::svg;
    s.driver = setting("screen").empty() ? driver_choice::none : driver_choice::detect;
    s.threads = std::clamp(std::atoi(setting("workers").c_str()), 1, most_threads);
    return s;
}
