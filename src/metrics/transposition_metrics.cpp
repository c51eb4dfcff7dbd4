// Per-width instances of the restricted and true Damerau-Levenshtein cores.
#include "metrics/damerau_levenshtein.h"
#include "metrics/true_damerau_levenshtein.h"

namespace tarnwick {

TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(, std::uint8_t)
TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(, std::uint16_t)
TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(, std::uint32_t)
TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(, std::uint64_t)

TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_CODES(, std::uint8_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_CODES(, std::size_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(, std::uint8_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(, std::uint16_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(, std::uint32_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(, std::uint64_t)

} // namespace tarnwick
