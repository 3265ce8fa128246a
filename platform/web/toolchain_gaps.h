#pragma once
// What the browser's toolchain lacks of what the code uses, supplied in this one place and
// included before every source of the browser build: its C++ library (libc++ 13) has no
// std::bit_cast or std::atomic_ref.
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}

// The loads and stores that the framebuffer's pixels take.
template <class T>
class atomic_ref {
public:
    explicit atomic_ref(T& object) : object_(&object) {}
    T load(memory_order order = memory_order_seq_cst) const { return __atomic_load_n(object_, int(order)); }
    void store(T value, memory_order order = memory_order_seq_cst) const {
        __atomic_store_n(object_, value, int(order));
    }

private:
    T* object_;
};

}  // namespace std
