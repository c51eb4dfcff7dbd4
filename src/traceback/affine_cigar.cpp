// Affine CIGAR engines: banded attempt, full matrix and their walks into run lists.
#include "traceback/affine_cigar.h"

#include "frame/edit_ops.h"
#include "traceback/affine_fill.h"
#include "traceback/affine_score.h"

namespace tarnwick {

namespace {

using affine_fill::Band;
using affine_fill::Scores;

// The CIGAR of one fill and walk; nothing when the band misses `known` or its walk leaves it.
template <class T, bool Local>
std::optional<CigarResult>
fill_and_walk(const std::uint8_t *query, std::size_t m, const std::uint8_t *target, std::size_t n,
              Scores<T> scores, Band band, std::optional<std::int64_t> known) {
    // The walk's letters arrive from the alignment's end to its start, and each one is handed to
    // push_op_run on these runs; op_runs_to_cigar then turns the runs into the CIGAR text.
    OpRuns runs = make_op_runs();
    const std::optional<affine_fill::Alignment> found = affine_fill::align<T, Local>(
        query, m, target, n, scores, band, known, [&](char op) { push_op_run(runs, op); });
    // align gives nothing when `known` is given and the fill misses it or never reaches H(m, n),
    // or when the walk needs a cell outside the band; the runs gathered so far are dropped.
    if (!found)
        return std::nullopt;
    return CigarResult{*found, op_runs_to_cigar(runs)};
}

// A local known score of 0 or less is the empty result at once; no band, no attempt.
template <class T, bool Local>
std::optional<CigarResult> banded_cigar(const std::uint8_t *query, std::size_t m,
                                        const std::uint8_t *target, std::size_t n, Scores<T> scores,
                                        std::int64_t known) {
    if (Local && known <= 0)
        return CigarResult{};
    // The radius is 32 when the longer side has at most 511 symbols, else longest / 16 capped at
    // 128, plus |m - n|. For m = n = 100 it is 32 and the band is tried; for m = n = 20 it would
    // be 32 >= 20, so nothing comes back.
    const std::optional<Band> band = affine_fill::attempt_band(m, n);
    if (!band)
        return std::nullopt;
    return fill_and_walk<T, Local>(query, m, target, n, scores, *band, known);
}

// With Band{} every cell is inside the band and no known score is checked, so neither case in
// which align gives nothing can occur, and the result is dereferenced without a check.
template <class T, bool Local>
CigarResult full_cigar(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                       std::size_t n, Scores<T> scores) {
    return *fill_and_walk<T, Local>(query, m, target, n, scores, Band{}, std::nullopt);
}

// Without a known score, the optimum of the full recurrence from its rows alone.
template <class T, bool Local>
CigarResult banded_else_full(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                             std::size_t n, Scores<T> s, std::optional<std::int64_t> known_score) {
    // Without a known score this costs one extra full score-only pass in two rows, and the banded
    // attempt must then reproduce that value exactly.
    const std::int64_t known =
        known_score ? *known_score : affine_fill_score<T, Local>(query, m, target, n, s);
    // Any banded miss falls through to the full direction matrix of (m + 1) x (n + 1) bytes.
    if (auto banded = banded_cigar<T, Local>(query, m, target, n, s, known))
        return std::move(*banded);
    return full_cigar<T, Local>(query, m, target, n, s);
}

} // namespace

template <class T>
CigarResult affine_cigar(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                         const std::uint8_t *target, std::size_t n, T match, T mismatch, T gap_open,
                         T gap_extend, std::optional<std::int64_t> known_score) {
    return with_alignment_kind(kind, [&]<bool local>() {
        // The four scores become one Scores<T>, and `local` carries the kind as a compile-time
        // flag.
        return banded_else_full<T, local>(query, m, target, n,
                                          {match, mismatch, gap_open, gap_extend}, known_score);
    });
}

template <class T>
std::optional<CigarResult> affine_banded_cigar(AlignmentKind kind, const std::uint8_t *query,
                                               std::size_t m, const std::uint8_t *target,
                                               std::size_t n, T match, T mismatch, T gap_open,
                                               T gap_extend, std::int64_t known_score) {
    return with_alignment_kind(kind, [&]<bool local>() {
        // There is no fallback here, so the caller decides what follows a miss.
        return banded_cigar<T, local>(query, m, target, n, {match, mismatch, gap_open, gap_extend},
                                      known_score);
    });
}

template <class T>
CigarResult affine_full_cigar(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                              const std::uint8_t *target, std::size_t n, T match, T mismatch,
                              T gap_open, T gap_extend) {
    return with_alignment_kind(kind, [&]<bool local>() {
        return full_cigar<T, local>(query, m, target, n, {match, mismatch, gap_open, gap_extend});
    });
}

CigarResult affine_cigar(AlignmentKind kind, const FarrarPair &pair, std::int64_t match,
                         std::int64_t mismatch, std::int64_t gap_open, std::int64_t gap_extend,
                         std::optional<std::int64_t> known_score) {
    // T is the cell type picked from pair.width, and each int64 score is converted to T.
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class T>() {
        return affine_cigar<T>(kind, pair.query_channels.data(), pair.query_channels.size(),
                               pair.target_channels.data(), pair.target_channels.size(), T(match),
                               T(mismatch), T(gap_open), T(gap_extend), known_score);
    });
}

// The explicit instantiations for each cell type, which match the extern declarations in the
// header.
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_AFFINE_CIGAR, )

} // namespace tarnwick
