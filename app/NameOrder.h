#pragma once

// The order of names as the locale collates them, letter case significant (the order of
// QCollator), for a million names at once: one compact sort key per name in a single
// buffer, sorted by an 8-byte prefix, where QCollatorSortKey would cost two allocations
// and a pointer chase per name.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace quiver {

// The positions 0..count-1 ordered by the names nameAt gives (the container's bytes, as
// DecodeName shows them). Equal names keep their positions' order, descending too.
std::vector<std::size_t> CollatedOrder(std::size_t count, const std::function<std::string_view(std::size_t)>& nameAt,
                                       bool descending);

}  // namespace quiver
