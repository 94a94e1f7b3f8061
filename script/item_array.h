#pragma once
// Fixed-capacity lists of items for writes whose item count varies.

#include <array>
#include <cstddef>
#include <utility>

#include "text/format_writer.h"

namespace obrantis {

namespace detail {
template <std::size_t... I>
constexpr std::array<Item, sizeof...(I)> zero_items(std::index_sequence<I...>) {
  return {{(static_cast<void>(I), Item(0))...}};
}
}  // namespace detail

/// N items, each the integer 0, to be overwritten before a write takes a prefix of them.
template <std::size_t N>
constexpr std::array<Item, N> item_array() {
  return detail::zero_items(std::make_index_sequence<N>{});
}

}  // namespace obrantis
