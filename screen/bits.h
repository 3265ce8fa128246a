#pragma once
#include <type_traits>

namespace selfsim {

// The bits of `from` read as a To of the same size: std::bit_cast, which the browser's C++
// library lacks.
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}

}  // namespace selfsim
