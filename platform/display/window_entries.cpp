// The window part's one entry and the calls it hands out: C types alone across the
// boundary (window_part.h), no exception out of it.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "platform/display/window_inside.h"

namespace {

// The reason in the boundary's buffer, and the outcome it makes.
int told(const std::string& reason, window_refusal* out) {
    const size_t length = std::min(reason.size(), sizeof out->text - 1);
    std::memcpy(out->text, reason.data(), length);
    out->text[length] = '\0';
    return reason.empty() ? window_part_done : window_part_refused;
}

// No exception leaves the part: lack of memory, or of a thread, is told by `lacking`.
// Any other is a fault of the part, which ends the program.
template <typename Call>
int guarded(int lacking, Call call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return lacking;
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::not_enough_memory || e.code() == std::errc::resource_unavailable_try_again)
            return lacking;
        std::terminate();
    }
}

int part_reachable(window_refusal* reason) {
    return guarded(window_part_out_of_memory, [&] { return told(video_refusal(), reason); });
}

int part_open(int width, int height, const uint32_t* palette, window_part** opened, window_refusal* reason) {
    *opened = nullptr;
    return guarded(window_part_out_of_memory,
                   [&] { return told(opening_refusal(width, height, palette, *opened), reason); });
}

int part_moment(window_part* window) { return window_moment(*window); }

uint8_t* part_frame(window_part* window) { return window_frame(*window); }

int part_frame_done(window_part* window, const char* title) {
    return guarded(window_part_out_of_memory, [&] {
        window_frame_done(*window, title);
        return int(window_part_done);
    });
}

int part_wait_key(window_part* window, int terminal) {
    return guarded(window_part_key_out_of_memory, [&] { return window_wait_key(*window, terminal); });
}

void part_close(window_part* window) { close_window(window); }

const window_part_calls calls = {part_reachable,  part_open,     part_moment, part_frame,
                                 part_frame_done, part_wait_key, part_close};

}  // namespace

extern "C" [[gnu::visibility("default")]] const window_part_calls* window_part_entries() { return &calls; }
