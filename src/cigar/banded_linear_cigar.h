// Global CIGARs under linear gaps from banded vector fills: a band of diagonals that provably
// holds every optimal alignment, so that every choice the full-matrix walk and the divide and
// conquer make is made on the same values, and the text is theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cigar/banded_linear_engines.h"
#include "frame/cell_width.h"

namespace tarnwick {

// The text of nw_linear_space_cigar<C> on the same arguments (gap <= 0): the full-matrix walk
// up to 0xFFFFFF cells, the divide and conquer above, each inside its band.
template <class C>
std::string nw_banded_linear_cigar(const BandedLinearEngines &engines, const std::uint8_t *query,
                                   std::size_t m, const std::uint8_t *target, std::size_t n,
                                   C match, C mismatch, C gap);

// The operations, in alignment order, of the full-matrix global walk of the pair, for any gap
// score (a positive gap keeps the whole matrix).
template <class C>
std::string nw_banded_linear_operations(const BandedLinearEngines &engines,
                                        const std::uint8_t *query, std::size_t m,
                                        const std::uint8_t *target, std::size_t n, C match,
                                        C mismatch, C gap);

#define TARNWICK_BANDED_LINEAR(EXTERN, C)                                                          \
    EXTERN template std::string nw_banded_linear_cigar<C>(                                         \
        const BandedLinearEngines &, const std::uint8_t *, std::size_t, const std::uint8_t *,      \
        std::size_t, C, C, C);                                                                     \
    EXTERN template std::string nw_banded_linear_operations<C>(                                    \
        const BandedLinearEngines &, const std::uint8_t *, std::size_t, const std::uint8_t *,      \
        std::size_t, C, C, C);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_BANDED_LINEAR, extern)

} // namespace tarnwick
