// A library planted where a program must not look for its window part: loaded, it leaves
// the file SELFSIM_TEST_PLANTED names.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

[[gnu::constructor]] void leave_a_mark() {
    if (const char* mark = std::getenv("SELFSIM_TEST_PLANTED")) close(open(mark, O_CREAT | O_WRONLY, 0600));
}

}  // namespace
