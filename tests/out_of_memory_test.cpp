// Memory that runs out, and any exception that escapes, end the program cleanly: a
// message, the undo run, and a status of its own instead of an abort.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/base/out_of_memory.h"
#include "platform/base/undo_on_exit.h"
#include "testing/child_process.h"

namespace {

constexpr char undone[] = "undone\n";

void write_undone(const void*) { (void)!write(STDERR_FILENO, undone, sizeof undone - 1); }

// `fault` in a child that has the handlers and one undo action; its status and stderr.
child_ending end_of(const std::function<void()>& fault) {
    child_options options;
    options.body = [&] {
        end_program_when_memory_runs_out();
        push_undo(write_undone);
        // Out of gtest's reach: an exception that escapes here ends the program.
        [&]() noexcept { fault(); }();
    };
    return run_child_process(options, "", 60000);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED_ALLOCATOR  // which reports a refused allocation itself and ends the program
#endif
#endif

TEST(out_of_memory, ends_with_a_message_and_status_1_after_the_undo) {
    const struct {
        const char* name;
        std::function<void()> fault;
        int status;
        const char* message;
    } cases[] = {
#ifndef SANITIZED_ALLOCATOR
        {"allocation_refused",
         [] {
             volatile size_t bytes = size_t(1) << 62;
             char* volatile kept = new char[bytes];
             (void)kept;
         },
         1, "Не хватает памяти"},
#endif
        {"bad_alloc_escapes", [] { throw std::bad_alloc(); }, 1, "Не хватает памяти"},
        {"no_thread_to_be_had",
         [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }, 1,
         "Не хватает памяти"},
        {"any_other_exception", [] { throw std::logic_error("broken"); }, 70, "Внутренняя ошибка программы: broken"},
        {"on_another_thread", [] { std::thread([] { throw std::bad_alloc(); }).join(); }, 1, "Не хватает памяти"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const child_ending e = end_of(c.fault);
        EXPECT_EQ(e.status, c.status) << e.err;
        EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
        EXPECT_TRUE(e.err.ends_with(undone)) << e.err;
    }
}

}  // namespace
