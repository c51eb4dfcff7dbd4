// Per-width instances of the restricted and true Damerau-Levenshtein cores.
#include "metrics/damerau_levenshtein.h"
#include "metrics/true_damerau_levenshtein.h"

namespace tarnwick {

TARNWICK_FOR_EACH_TOKEN_TYPE(TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES, )

TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_CODES(, std::uint8_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_CODES(, std::size_t)
TARNWICK_FOR_EACH_TOKEN_TYPE(TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES, )

} // namespace tarnwick
