// Input snapshots and row scoring of the all-pairs functions.
#include "many_target/cdist_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "frame/errors.h"
#include "frame/interpreter_lock.h"
#include "many_target/packed_rows.h"
#include "many_target/retained_matrix.h"

namespace tarnwick {

SequenceSnapshot::~SequenceSnapshot() { Py_XDECREF(tuple); }

namespace {

// Byte view of a bytes object or of a str whose storage has one byte per character.
bool byte_view_of(PyObject *item, const std::uint8_t *&data, std::uint64_t &length) {
    if (PyBytes_Check(item)) {
        data = reinterpret_cast<const std::uint8_t *>(PyBytes_AS_STRING(item));
        length = static_cast<std::uint64_t>(PyBytes_GET_SIZE(item));
        return true;
    }
    if (PyUnicode_Check(item)) {
        if (PyUnicode_READY(item) != 0)
            raise_pending_error();
        if (PyUnicode_KIND(item) != PyUnicode_1BYTE_KIND)
            return false;
        data = PyUnicode_1BYTE_DATA(item);
        length = static_cast<std::uint64_t>(PyUnicode_GET_LENGTH(item));
        return true;
    }
    return false;
}

const RowKernels *installed_kernels = nullptr;

} // namespace

bool snapshot(PyObject *sequence, SequenceSnapshot &out) {
    // A list or tuple can be read again; any other iterable is consumed by the first attempt.
    const bool rereadable = PyList_CheckExact(sequence) || PyTuple_CheckExact(sequence);
    // A generator's own code runs here.
    const auto freeze = [sequence] {
        return parked_when_ended([sequence] { return PySequence_Tuple(sequence); });
    };
    PyObject *tuple = rereadable ? new_reference_retrying(freeze) : freeze();
    if (!tuple) {
        // The caller's not-implemented error stands in for an ordinary failure only.
        if (!pending_error_may_be_replaced())
            raise_pending_error();
        return false;
    }
    Py_XDECREF(out.tuple);
    out.tuple = tuple;
    const auto n = static_cast<std::size_t>(PyTuple_GET_SIZE(tuple));
    retry_without_retained([&] {
        out.items.resize(n);
        out.data.resize(n);
        out.lengths.resize(n);
    });
    for (std::size_t i = 0; i < n; ++i) {
        PyObject *item = PyTuple_GET_ITEM(tuple, static_cast<Py_ssize_t>(i));
        out.items[i] = item;
        if (!byte_view_of(item, out.data[i], out.lengths[i]))
            return false;
    }
    return true;
}

const RowKernels &active_row_kernels() {
    return installed_kernels ? *installed_kernels : scalar_row_kernels();
}

void set_row_kernels(const RowKernels &kernels) { installed_kernels = &kernels; }

namespace {

// trunc(m * (1 - c) + 1e-9): the largest distance whose similarity can still reach c.
std::uint64_t distance_limit(std::uint64_t m, double cutoff) {
    if (m == 0 || cutoff >= 1.0)
        return 0;
    return static_cast<std::uint64_t>(static_cast<double>(m) * (1.0 - cutoff) + 1e-9);
}

// Distances and lengths here are at most a few hundred, so the signed conversions equal
// the unsigned ones and need no sign fix-up.
inline double as_double(std::uint64_t v) {
    return static_cast<double>(static_cast<std::int64_t>(v));
}

// d / m for 0 <= d <= m <= 256, the quotients of every distance up to its normaliser that
// the all-pairs inputs allow: looked up, they cost a load instead of a division. Filled when
// the module loads, so a lookup needs no initialisation test, and never destroyed: workers of
// a call on a daemon thread may still read it while the process exits.
constexpr std::uint64_t quotient_side = cdist_simd_cap + 1;

struct DistanceQuotients {
    double table[quotient_side * quotient_side] = {};
    DistanceQuotients() {
        for (std::uint64_t m = 1; m < quotient_side; ++m)
            for (std::uint64_t d = 0; d <= m; ++d)
                table[d * quotient_side + m] = static_cast<double>(d) / static_cast<double>(m);
    }
};
static_assert(std::is_trivially_destructible_v<DistanceQuotients>);
const DistanceQuotients distance_quotients;

// 1 - d/m, and 0.0 for a ratio of 1 or more. A distance above m (a capped one) has a ratio
// above 1 just as m itself has 1, so it is looked up as m; the clamp is a max, not a branch,
// since a ratio of exactly 1 (two unrelated strings) is common.
inline double normalize_by_max(std::int64_t d, std::uint64_t lq, std::uint64_t lt) {
    const std::uint64_t m = lq > lt ? lq : lt;
    if (m == 0)
        return 1.0;
    const auto du = static_cast<std::uint64_t>(d);
    const double r = m < quotient_side
                         ? distance_quotients.table[std::min(du, m) * quotient_side + m]
                         : static_cast<double>(d) / as_double(m);
    return std::max(1.0 - r, 0.0);
}

// Mismatches over the first `length` positions, counted in 64-byte blocks; with a
// limit the count stops once it exceeds it.
std::uint64_t hamming_count(const std::uint8_t *a, const std::uint8_t *b, std::uint64_t length,
                            bool limited, std::uint64_t limit) {
    std::uint64_t d = 0;
    for (std::uint64_t start = 0; start < length; start += 64) {
        const std::uint64_t end = start + 64 < length ? start + 64 : length;
        for (std::uint64_t p = start; p < end; ++p)
            d += a[p] != b[p];
        if (limited && d > limit)
            break;
    }
    return d;
}

using PairDistance = std::int64_t (*)(const std::uint8_t *query, std::uint64_t m,
                                      const std::uint8_t *target, std::uint64_t n);

// Each target's distance from a per-pair kernel: true Damerau-Levenshtein, and the queries
// over 64 bytes that the restricted Damerau-Levenshtein and Indel row kernels do not take.
void pair_distances(PairDistance pair, const std::uint8_t *query, std::uint64_t lq,
                    const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                    std::uint64_t count, std::int64_t *out) {
    for (std::uint64_t k = 0; k < count; ++k)
        out[k] = pair(query, lq, targets[k], target_lengths[k]);
}

std::uint64_t common_prefix(const std::uint8_t *a, std::uint64_t m, const std::uint8_t *b,
                            std::uint64_t n, std::uint64_t cap) {
    std::uint64_t limit = cap < m ? cap : m;
    limit = limit < n ? limit : n;
    std::uint64_t l = 0;
    while (l < limit && a[l] == b[l])
        ++l;
    return l;
}

} // namespace

void normalized_row_scores(const RowKernels &kernels, std::int32_t scorer,
                           const std::uint8_t *query, std::uint64_t lq,
                           const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                           std::uint64_t count, std::uint64_t max_length, double *out,
                           const JaroWinklerParams &jw, double cutoff) {
    if (count == 0)
        return;
    const bool cut = cutoff > 0.0;
    if (scorer == 6 || scorer == 7) {
        kernels.jaro(query, lq, targets, target_lengths, count, max_length, out);
        if (scorer == 7) {
            for (std::uint64_t k = 0; k < count; ++k) {
                const double j = out[k];
                if (jw.prefix_threshold > j)
                    continue;
                const auto l = static_cast<double>(
                    common_prefix(query, lq, targets[k], target_lengths[k], jw.prefix_cap));
                out[k] = j + l * jw.prefix_weight * (1.0 - j);
            }
        }
        return;
    }

    std::vector<std::int64_t> distances(count);
    switch (scorer) {
    case 1:
    case 3: {
        const bool kernel_path = scorer == 1 || lq <= 64;
        if (!kernel_path) {
            pair_distances(kernels.damerau_levenshtein_pair, query, lq, targets, target_lengths,
                           count, distances.data());
            break;
        }
        std::vector<std::uint64_t> limits;
        const bool limited = cut && (scorer == 1 || lq >= 1);
        if (limited) {
            limits.resize(count);
            for (std::uint64_t k = 0; k < count; ++k) {
                const std::uint64_t lt = target_lengths[k];
                limits[k] = distance_limit(lq > lt ? lq : lt, cutoff);
            }
        }
        const std::uint64_t *cutoffs = limited ? limits.data() : nullptr;
        if (scorer == 1)
            kernels.levenshtein(query, lq, targets, target_lengths, count, cutoffs,
                                distances.data());
        else
            kernels.damerau_levenshtein(query, lq, targets, target_lengths, count, cutoffs,
                                        distances.data());
        break;
    }
    case 5: {
        const std::uint64_t limit = cut ? distance_limit(lq, cutoff) : 0;
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t d = hamming_count(query, targets[k], lq, cut, limit);
            if (cut && d > limit + 1)
                d = limit + 1;
            distances[k] = static_cast<std::int64_t>(d);
        }
        for (std::uint64_t k = 0; k < count; ++k)
            out[k] = lq == 0 ? 1.0 : 1.0 - static_cast<double>(distances[k]) / as_double(lq);
        return;
    }
    case 9:
        if (lq <= 64)
            kernels.indel(query, lq, targets, target_lengths, count, distances.data());
        else
            pair_distances(kernels.indel_pair, query, lq, targets, target_lengths, count,
                           distances.data());
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t total = lq + target_lengths[k];
            out[k] = total == 0 ? 1.0 : 1.0 - static_cast<double>(distances[k]) / as_double(total);
        }
        return;
    case 11:
        pair_distances(kernels.true_damerau_levenshtein_pair, query, lq, targets, target_lengths,
                       count, distances.data());
        break;
    default:
        return; // callers pass float-valued ids only
    }
    for (std::uint64_t k = 0; k < count; ++k)
        out[k] = normalize_by_max(distances[k], lq, target_lengths[k]);
}

void finish_packed_row(std::int32_t scorer, const std::uint8_t *query, std::uint64_t lq,
                       const SequenceSnapshot &targets, std::uint64_t first,
                       const std::int64_t *raw_int, const double *raw_jaro,
                       const JaroWinklerParams &jw, std::int64_t *int_cells, double *float_cells) {
    const std::uint64_t nt = targets.size();
    const std::uint64_t *lengths = targets.lengths.data();
    switch (scorer) {
    case 0:
    case 2:
    case 8:
        for (std::uint64_t t = first; t < nt; ++t)
            int_cells[t] = raw_int[t];
        return;
    case 1:
    case 3:
        for (std::uint64_t t = first; t < nt; ++t)
            float_cells[t] = normalize_by_max(raw_int[t], lq, lengths[t]);
        return;
    case 9:
        for (std::uint64_t t = first; t < nt; ++t) {
            const std::uint64_t total = lq + lengths[t];
            float_cells[t] =
                total == 0 ? 1.0 : 1.0 - static_cast<double>(raw_int[t]) / as_double(total);
        }
        return;
    case 6:
        for (std::uint64_t t = first; t < nt; ++t)
            float_cells[t] = raw_jaro[t];
        return;
    default:
        for (std::uint64_t t = first; t < nt; ++t) {
            double j = raw_jaro[t];
            if (!(jw.prefix_threshold > j)) {
                const auto l = static_cast<double>(
                    common_prefix(query, lq, targets.data[t], lengths[t], jw.prefix_cap));
                j = j + l * jw.prefix_weight * (1.0 - j);
            }
            float_cells[t] = j;
        }
        return;
    }
}

void cdist_row(const CdistRowContext &c, std::uint64_t row) {
    const SequenceSnapshot &q = *c.queries;
    const SequenceSnapshot &t = *c.targets;
    const std::uint64_t nt = t.size();
    const std::uint64_t j0 = c.symmetric ? row + 1 : 0;
    if (c.symmetric) {
        // An item against itself: distance 0, similarity 1.0, never computed.
        if (scorer_is_float_valued(c.scorer))
            c.float_cells[row * nt + row] = 1.0;
        else
            c.int_cells[row * nt + row] = 0;
    }
    if (j0 >= nt)
        return;
    const std::uint64_t count = nt - j0;
    const std::uint8_t *query = q.data[row];
    const std::uint64_t lq = q.lengths[row];
    const std::uint8_t *const *targets = t.data.data() + j0;
    const std::uint64_t *lengths = t.lengths.data() + j0;
    std::uint64_t max_length = 0;
    for (std::uint64_t k = 0; k < count; ++k)
        max_length = lengths[k] > max_length ? lengths[k] : max_length;

    const RowKernels &kernels = *c.kernels;
    if (scorer_is_float_valued(c.scorer)) {
        double *cells = c.float_cells + row * nt + j0;
        normalized_row_scores(kernels, c.scorer, query, lq, targets, lengths, count, max_length,
                              cells, c.jw, 0.0);
        return;
    }
    std::int64_t *cells = c.int_cells + row * nt + j0;
    switch (c.scorer) {
    case 0:
        kernels.levenshtein(query, lq, targets, lengths, count, nullptr, cells);
        break;
    case 2:
        if (lq <= 64)
            kernels.damerau_levenshtein(query, lq, targets, lengths, count, nullptr, cells);
        else
            pair_distances(kernels.damerau_levenshtein_pair, query, lq, targets, lengths, count,
                           cells);
        break;
    case 4:
        for (std::uint64_t k = 0; k < count; ++k)
            cells[k] = static_cast<std::int64_t>(hamming_count(query, targets[k], lq, false, 0));
        break;
    case 8:
        if (lq <= 64)
            kernels.indel(query, lq, targets, lengths, count, cells);
        else
            pair_distances(kernels.indel_pair, query, lq, targets, lengths, count, cells);
        break;
    case 10:
        pair_distances(kernels.true_damerau_levenshtein_pair, query, lq, targets, lengths, count,
                       cells);
        break;
    default:
        return; // ids are validated before any row runs
    }
}

void threshold_row_compute(const RowKernels &kernels, std::int32_t scorer,
                           const SequenceSnapshot &queries, std::uint64_t row,
                           const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                           std::uint64_t count, std::uint64_t max_length, double *out,
                           const JaroWinklerParams &jw, double threshold) {
    normalized_row_scores(kernels, scorer, queries.data[row], queries.lengths[row], targets,
                          target_lengths, count, max_length, out, jw, threshold);
}

std::uint64_t row_work_units(std::uint64_t lq, const std::uint64_t *target_lengths,
                             std::uint64_t count) {
    const std::uint64_t wq = lq > 1 ? lq : 1;
    std::uint64_t units = 0;
    for (std::uint64_t k = 0; k < count; ++k)
        units += wq * (target_lengths[k] > 1 ? target_lengths[k] : 1);
    return units;
}

double length_score_bound(std::int32_t scorer, std::uint64_t lq, std::uint64_t lt,
                          double prefix_weight, std::uint64_t prefix_cap) {
    const std::uint64_t lo = lq < lt ? lq : lt;
    const std::uint64_t hi = lq < lt ? lt : lq;
    const double ratio = hi == 0 ? 1.0 : static_cast<double>(lo) / static_cast<double>(hi);
    switch (scorer) {
    case 1:
    case 3:
    case 11:
        return ratio;
    case 5:
        return lq == lt ? 1.0 : 0.0;
    case 6:
    case 7: {
        if (hi == 0)
            return 1.0;
        if (lo == 0)
            return 0.0;
        const double b = (ratio + 2.0) / 3.0;
        if (scorer == 6)
            return b;
        // The boosted value J + L*pw*(1 - J) is linear in J, so over J in [0, b] it peaks
        // at a corner; the unboosted value is at most b.
        const double lpw = static_cast<double>(prefix_cap < lo ? prefix_cap : lo) * prefix_weight;
        const double boosted = b + lpw * (1.0 - b);
        if (std::isnan(lpw) || std::isnan(boosted))
            return std::nan("");
        double bound = b > lpw ? b : lpw;
        return bound > boosted ? bound : boosted;
    }
    case 9:
        return lq + lt == 0 ? 1.0 : 2.0 * static_cast<double>(lo) / static_cast<double>(lq + lt);
    default:
        return 1.0;
    }
}

} // namespace tarnwick
