/*
 * Installs two process-wide handlers, one for a failed allocation and one for an uncaught
 * exception; both write straight to standard error and leave through `end_program`.
 */
#include "platform/base/out_of_memory.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "platform/base/terminal_text.h"
#include "platform/base/undo_on_exit.h"

namespace {

// Made while there is memory, in the terminal's codeset: written, it needs none.
std::string lack_of_memory;

[[noreturn]] void end_for_lack_of_memory() {
    (void)!write(STDERR_FILENO, lack_of_memory.data(), lack_of_memory.size());
    end_program(1);
}

// A thread that cannot be made for lack of memory or of the system's threads.
bool is_lack_of_memory(const std::system_error& e) {
    // Creating a std::thread reports a lack of threads as resource_unavailable_try_again.
    return e.code() == std::errc::not_enough_memory || e.code() == std::errc::resource_unavailable_try_again;
}

[[noreturn]] void on_uncaught_exception() {
    std::string what;
    try {
        // Rethrowing is how the handler learns the type. The derived types are caught before
        // std::exception, which would otherwise take them. With no exception in flight, or one of
        // a foreign type, `what` stays empty.
        if (const std::exception_ptr thrown = std::current_exception()) std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        end_for_lack_of_memory();
    } catch (const std::system_error& e) {
        if (is_lack_of_memory(e)) end_for_lack_of_memory();
        what = e.what();
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    const std::string message = terminal_text((cp866("Внутренняя ошибка программы: ").c_str() + what + "\n").c_str());
    (void)!write(STDERR_FILENO, message.data(), message.size());
    end_program(70);
}

}  // namespace

void end_program_when_memory_runs_out() {
    // The static's initializer runs once, even when threads race to it; later calls do nothing.
    static const bool installed = [] {
        // The message must exist before the handlers do, since they write it without allocating.
        lack_of_memory = say("Не хватает памяти: программа остановлена.\n");
        std::set_new_handler(end_for_lack_of_memory);
        std::set_terminate(on_uncaught_exception);
        return true;
    }();
    (void)installed;
}
