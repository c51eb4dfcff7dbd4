// Tiles of all-pairs rows over the packed targets.
#include "many_target/packed_rows.h"

#include <algorithm>
#include <array>

#include "frame/errors.h"

namespace tarnwick {

namespace {

// The packed metric of a scorer id; false for Hamming and true Damerau-Levenshtein.
bool packed_metric_of(std::int32_t scorer, PackedMetric &metric, bool &jaro) {
    // Clears the Jaro flag first so every non-Jaro outcome returns it false; `metric` is left
    // unset for the Jaro ids and for ids with no packed form. Ids come in pairs, so 0 and 1 both
    // map to Levenshtein, and the caller's scorer decides later whether the value is normalised.
    jaro = false;
    switch (scorer) {
    case 0:
    case 1:
        metric = PackedMetric::levenshtein;
        return true;
    case 2:
    case 3:
        metric = PackedMetric::damerau_levenshtein;
        return true;
    case 8:
    case 9:
        metric = PackedMetric::indel;
        return true;
    case 6:
    case 7:
        jaro = true;
        return true;
    default:
        return false;
    }
}

// Bytes of level-one data cache the tables of one run of groups may take.
constexpr std::uint64_t table_tile_bytes = 24 * 1024;

// Stride of one query's recoded bytes in Scratch::codes, matching the 256-byte query limit of the
// packed kernels.
constexpr std::uint64_t max_query = 256;

// Whether packing a lane class pays over `queries` rows, in rough cycles: a packed group step
// costs about 4 (twice that for Jaro's two passes), a four-lane column step of the row kernels
// about 6 per query word, and the pack about 3 per target byte plus zeroing its tables.
bool class_pays(std::uint64_t queries, double query_length, bool jaro, bool dynamic_programme,
                std::uint64_t targets, std::uint64_t total_length, unsigned lane_bits,
                std::uint64_t rows) {
    // An empty class has nothing to pack, so it never pays.
    if (targets == 0)
        return false;
    // Groups are 256-bit vectors rounded up: 40 targets in 16-bit lanes give (640 + 255) / 256 = 3
    // groups.
    const double groups = static_cast<double>((targets * lane_bits + 255) / 256);
    // A fractional word count, not a rounded one: a 100-byte query counts (100 + 63) / 64 ≈ 2.55
    // words.
    const double words = query_length <= 64 ? 1.0 : (query_length + 63.0) / 64.0;
    const double total = static_cast<double>(total_length);
    // The row kernels' restricted Damerau-Levenshtein and Indel of a query over 64 bytes run
    // pair by pair through the dynamic programme.
    const double row_cost =
        dynamic_programme ? total * query_length : 1.5 * words * total * (jaro ? 2.0 : 1.0);
    const double packed_cost = 4.0 * query_length * groups * (jaro ? 2.0 : 1.0);
    const double build = 3.0 * total + 2.0 * groups * static_cast<double>(rows);
    // The saving per query, times the number of queries, must beat the one-off build. With 10
    // queries of 20 bytes against 100 targets of total length 1500 in 16-bit lanes (7 groups) and
    // 30 table rows, each query saves 2250 - 560 = 1690, so 16900 > 4920 and the class is packed.
    return static_cast<double>(queries) * (row_cost - packed_cost) > build;
}

} // namespace

PackedRows::PackedRows(const RowKernels &kernels, std::int32_t scorer,
                       const SequenceSnapshot &queries, const SequenceSnapshot &targets)
    : kernels_(&kernels), count_(targets.size()) {
    // With fewer than two queries, no targets, missing packed kernels or an unpackable scorer the
    // constructor returns with pack_ null, so active() reports false and callers use the row
    // kernels.
    const std::uint64_t nq = queries.size();
    if (!kernels.packed_distances || !kernels.packed_jaro || nq < 2 || count_ == 0 ||
        !packed_metric_of(scorer, metric_, jaro_))
        return;
    std::uint64_t members[TargetPack::class_count] = {};
    std::uint64_t totals[TargetPack::class_count] = {};
    std::array<bool, 256> seen{};
    for (std::uint64_t t = 0; t < count_; ++t) {
        // Targets too long for any lane class come back as class_count; they count toward neither
        // the costs nor the byte set and later go through long_targets().
        const int c = TargetPack::lane_class_of(targets.lengths[t]);
        if (c == TargetPack::class_count)
            continue;
        ++members[c];
        totals[c] += targets.lengths[t];
        for (std::uint64_t i = 0; i < targets.lengths[t]; ++i)
            seen[targets.data[t][i]] = true;
    }
    // Table rows are estimated from the distinct bytes of the packable targets, plus one; this
    // feeds only the zeroing term of class_pays.
    const auto rows = static_cast<std::uint64_t>(std::count(seen.begin(), seen.end(), true)) + 1;
    double query_length = 0;
    for (std::uint64_t q = 0; q < nq; ++q)
        query_length += static_cast<double>(queries.lengths[q]);
    // The decision uses the mean query length; nq is at least 2 here, so the division is defined.
    query_length /= static_cast<double>(nq);
    // Same test as the first branch of packed_for, applied here to the mean length.
    const bool dynamic_programme =
        !jaro_ && metric_ != PackedMetric::levenshtein && query_length > 64;
    bool packed[TargetPack::class_count];
    bool any = false;
    for (int c = 0; c < TargetPack::class_count; ++c) {
        // Class c is priced at lane width 8 << c, so class 2 uses 32-bit lanes.
        packed[c] = class_pays(nq, query_length, jaro_, dynamic_programme, members[c], totals[c],
                               8u << c, rows);
        any = any || packed[c];
    }
    if (!any)
        return;
    // An allocation failure while packing is turned into the frame's memory error rather than
    // escaping as bad_alloc.
    try {
        pack_ = std::make_unique<TargetPack>(targets.data.data(), targets.lengths.data(), count_,
                                             packed);
        // long_data_ and long_lengths_ follow long_targets() order, so position k pairs with
        // target index long_targets()[k] when run scatters row-kernel results.
        for (std::uint32_t t : pack_->long_targets()) {
            long_data_.push_back(targets.data[t]);
            long_lengths_.push_back(targets.lengths[t]);
        }
        if (jaro_)
            jaro_quotients();
    } catch (const std::bad_alloc &) {
        raise_memory_error();
    }
}

// The packed kernels cost about one step per group and query byte (two for Jaro); the row
// kernels about one and a half per target byte and query word, four targets at a time. For
// restricted Damerau-Levenshtein and Indel a query over 64 bytes leaves the row kernels only
// the pair-by-pair dynamic programme.
bool PackedRows::packed_for(int lane_class, std::uint64_t query_length) const {
    // Decided per query length, not the mean, so one tile can mix packed and row paths within a
    // class.
    const PackedLaneClass &lc = pack_->lane_class(lane_class);
    if (!jaro_ && metric_ != PackedMetric::levenshtein && query_length > 64)
        return true;
    const std::uint64_t words = query_length <= 64 ? 1 : (query_length + 63) / 64;
    // Example: a 20-byte query, 10 groups and a class total of 600 bytes give 8·20·10 = 1600 ≤
    // 3·1·600 = 1800, so the packed kernels run.
    return 8 * query_length * lc.view.groups <= 3 * words * lc.total_length;
}

template <class Out, class PackedCall, class RowCall>
void PackedRows::run(Scratch &scratch, const std::uint8_t *const *queries,
                     const std::uint64_t *lengths, std::uint64_t rows, std::uint64_t first,
                     Out *const *out, PackedCall packed, RowCall row) const {
    // One 256-byte slot per tile row; rows must not exceed max_tile_rows for these slots to hold.
    scratch.codes.resize(max_tile_rows * max_query);
    // Counts the distinct recoded bytes across the tile's queries; only those table rows are read,
    // which sets how many groups fit the cache budget below.
    std::array<bool, 256> used{};
    std::uint64_t distinct = 0;
    for (std::uint64_t r = 0; r < rows; ++r) {
        std::uint8_t *codes = scratch.codes.data() + r * max_query;
        pack_->recode(queries[r], lengths[r], codes);
        for (std::uint64_t j = 0; j < lengths[r]; ++j)
            if (!used[codes[j]]) {
                used[codes[j]] = true;
                ++distinct;
            }
    }
    for (int c = 0; c < TargetPack::class_count; ++c) {
        const PackedLaneClass &lc = pack_->lane_class(c);
        const PackedClassView &view = lc.view;
        if (lc.members.empty())
            continue;
        const std::uint8_t *codes[max_tile_rows];
        std::uint64_t query_lengths[max_tile_rows];
        Out *rows_out[max_tile_rows];
        std::uint64_t selected = 0;
        for (std::uint64_t r = 0; r < rows; ++r) {
            // Rows sent to the row kernels are finished immediately for this class; only the
            // remaining rows are gathered into the packed tile.
            if (view.groups == 0 || !packed_for(c, lengths[r])) {
                row(queries[r], lengths[r], lc.member_data.data(), lc.member_lengths.data(),
                    lc.members.size(), lc.members.data(), out[r]);
                continue;
            }
            codes[selected] = scratch.codes.data() + r * max_query;
            query_lengths[selected] = lengths[r];
            rows_out[selected] = out[r];
            ++selected;
        }
        if (selected == 0)
            continue;
        // Groups whose targets all lie before `first` are not wanted.
        const std::uint64_t g_first = static_cast<std::uint64_t>(
            std::lower_bound(lc.group_last.begin(), lc.group_last.end(), first) -
            lc.group_last.begin());
        // touched lies between 1 and the class's table rows. step is the number of groups whose
        // touched rows fit table_tile_bytes, never fewer than 4.
        const std::uint64_t touched = std::max<std::uint64_t>(1, std::min(view.rows, distinct));
        const std::uint64_t step =
            std::max<std::uint64_t>(4, table_tile_bytes / (touched * packed_row_bytes));
        const PackedQueries<Out> tile{codes, query_lengths, rows_out, selected};
        // Each run of at most `step` groups meets every selected query before the next run starts,
        // which keeps that run's tables cached.
        for (std::uint64_t g = g_first; g < view.groups; g += step)
            packed(view, g, std::min(view.groups, g + step), tile);
    }
    const std::vector<std::uint32_t> &long_targets = pack_->long_targets();
    // Long targets ignore `first`; every row gets them from the row kernels.
    if (!long_targets.empty())
        for (std::uint64_t r = 0; r < rows; ++r)
            row(queries[r], lengths[r], long_data_.data(), long_lengths_.data(),
                long_targets.size(), long_targets.data(), out[r]);
}

void PackedRows::distances(Scratch &scratch, const std::uint8_t *const *queries,
                           const std::uint64_t *lengths, std::uint64_t rows, std::uint64_t first,
                           std::int64_t *const *out) const {
    run(
        scratch, queries, lengths, rows, first, out,
        [&](const PackedClassView &view, std::uint64_t g0, std::uint64_t g1,
            const PackedQueries<std::int64_t> &tile) {
            kernels_->packed_distances(view, metric_, g0, g1, tile);
        },
        [&](const std::uint8_t *query, std::uint64_t lq, const std::uint8_t *const *data,
            const std::uint64_t *target_lengths, std::uint64_t count, const std::uint32_t *index,
            std::int64_t *row_out) {
            // Row kernels write in member order into scratch; the loop below scatters each value
            // to its target's position through `index`.
            scratch.distances.resize(count);
            std::int64_t *values = scratch.distances.data();
            if (metric_ == PackedMetric::levenshtein)
                kernels_->levenshtein(query, lq, data, target_lengths, count, nullptr, values);
            else if (metric_ == PackedMetric::damerau_levenshtein)
                kernels_->damerau_levenshtein(query, lq, data, target_lengths, count, nullptr,
                                              values);
            else
                kernels_->indel(query, lq, data, target_lengths, count, values);
            for (std::uint64_t k = 0; k < count; ++k)
                row_out[index[k]] = values[k];
        });
}

void PackedRows::jaro_values(Scratch &scratch, const std::uint8_t *const *queries,
                             const std::uint64_t *lengths, std::uint64_t rows, std::uint64_t first,
                             double *const *out) const {
    // Fetched once per call, outside the per-group lambda.
    const JaroQuotients &quotients = jaro_quotients();
    run(
        scratch, queries, lengths, rows, first, out,
        [&](const PackedClassView &view, std::uint64_t g0, std::uint64_t g1,
            const PackedQueries<double> &tile) {
            kernels_->packed_jaro(view, g0, g1, tile, quotients);
        },
        [&](const std::uint8_t *query, std::uint64_t lq, const std::uint8_t *const *data,
            const std::uint64_t *target_lengths, std::uint64_t count, const std::uint32_t *index,
            double *row_out) {
            scratch.similarities.resize(count);
            double *values = scratch.similarities.data();
            kernels_->jaro(query, lq, data, target_lengths, count, 0, values);
            for (std::uint64_t k = 0; k < count; ++k)
                row_out[index[k]] = values[k];
        });
}

void PackedRows::similarity_row(Scratch &scratch, std::int32_t scorer, const std::uint8_t *query,
                                std::uint64_t lq, const SequenceSnapshot &targets,
                                const JaroWinklerParams &jw, double *row) const {
    // Jaro values are written straight into `row`, and finish_packed_row then reads and overwrites
    // them in place; first is 0, so every target is filled.
    if (jaro_) {
        jaro_values(scratch, &query, &lq, 1, 0, &row);
        // The prefix boost reads the Jaro values in place.
        finish_packed_row(scorer, query, lq, targets, 0, nullptr, row, jw, nullptr, row);
        return;
    }
    // Raw distances need a full row of count_ entries, since the packed and row paths scatter by
    // target index.
    scratch.raw_row.resize(count_);
    std::int64_t *raw = scratch.raw_row.data();
    distances(scratch, &query, &lq, 1, 0, &raw);
    finish_packed_row(scorer, query, lq, targets, 0, raw, nullptr, jw, nullptr, row);
}

} // namespace tarnwick
