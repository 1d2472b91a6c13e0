/*
 * Gives the cost of one token following another, from a binary search of stored followers or,
 * failing that, a sum of two backoff costs.
 */
#include "text/language_models.h"

#include <algorithm>

namespace korvel::detail {

int BigramModel::Cost(std::uint16_t a, std::uint16_t b) const {
    const std::uint16_t* first = followers + row_starts[a];
    const std::uint16_t* last = followers + row_starts[a + 1];
    const std::uint16_t* found = std::lower_bound(first, last, b);
    if (found != last && *found == b) {
        return costs[found - followers];
    }
    return backoff[a] + unigram[b];
}

}  // namespace korvel::detail
