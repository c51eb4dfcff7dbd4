// Rows of the all-pairs functions over packed targets: the targets are packed once per call,
// and each tile of query rows runs through the packed kernels (or, for a lane class where the
// query is so long that the four-lane kernels cost less, through those), writing one value per
// target into rows indexed by target. Targets over 64 bytes take the row kernels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "many_target/cdist_runtime.h"
#include "many_target/target_pack.h"

namespace tarnwick {

class PackedRows {
  public:
    // Most rows one tile holds: the tables of a run of groups stay in the first-level cache
    // while these rows pass over them.
    static constexpr std::uint64_t max_tile_rows = 8;

    // Packs the lane classes whose tables the queries repay (by a cost estimate from the
    // queries' mean length); inactive when the kernels have no packed entries, the scorer has
    // no packed metric (Hamming and true Damerau-Levenshtein), or no class pays.
    PackedRows(const RowKernels &kernels, std::int32_t scorer, const SequenceSnapshot &queries,
               const SequenceSnapshot &targets);

    bool active() const { return pack_ != nullptr; }
    bool jaro() const { return jaro_; }
    std::uint64_t target_count() const { return count_; }

    // Working memory of one thread.
    struct Scratch {
        std::vector<std::uint8_t> codes;
        std::vector<std::int64_t> distances;
        std::vector<double> similarities;
        std::vector<std::int64_t> raw_row;
    };

    // Raw values of queries[0 .. rows) (rows <= max_tile_rows, each at most 256 bytes) against
    // every target t >= first: distances into out_int[r][t] or, for Jaro, similarities into
    // out_jaro[r][t]. Each out row has target_count() entries; targets before `first` may
    // be written too.
    void distances(Scratch &scratch, const std::uint8_t *const *queries,
                   const std::uint64_t *lengths, std::uint64_t rows, std::uint64_t first,
                   std::int64_t *const *out) const;
    void jaro_values(Scratch &scratch, const std::uint8_t *const *queries,
                     const std::uint64_t *lengths, std::uint64_t rows, std::uint64_t first,
                     double *const *out) const;

    // Similarities of one query (a float-valued scorer, at most 256 bytes) against every
    // target, into row[0 .. target_count()). Exact: the score
    // cutoffs of the all-pairs functions are met by exact values.
    void similarity_row(Scratch &scratch, std::int32_t scorer, const std::uint8_t *query,
                        std::uint64_t lq, const SequenceSnapshot &targets,
                        const JaroWinklerParams &jw, double *row) const;

  private:
    bool packed_for(int lane_class, std::uint64_t query_length) const;
    template <class Out, class PackedCall, class RowCall>
    void run(Scratch &scratch, const std::uint8_t *const *queries, const std::uint64_t *lengths,
             std::uint64_t rows, std::uint64_t first, Out *const *out, PackedCall packed,
             RowCall row) const;

    const RowKernels *kernels_;
    bool jaro_ = false;
    PackedMetric metric_ = PackedMetric::levenshtein;
    std::uint64_t count_ = 0;
    std::unique_ptr<TargetPack> pack_;
    std::vector<const std::uint8_t *> long_data_;
    std::vector<std::uint64_t> long_lengths_;
};

// Cells [first, nt) of one row (a matrix row or a full-width score row, indexed by target)
// from the raw values of PackedRows: distances as they are for the distance ids, normalised
// for 1, 3 and 9, Jaro as it is for 6 and with the prefix boost for 7. `raw_int` or
// `raw_jaro` is the row the packed kernels filled. Plain stores: a fresh matrix page is in
// cache right after the fault that zeroed it, so stores that skip the cache would only add
// traffic.
void finish_packed_row(std::int32_t scorer, const std::uint8_t *query, std::uint64_t lq,
                       const SequenceSnapshot &targets, std::uint64_t first,
                       const std::int64_t *raw_int, const double *raw_jaro,
                       const JaroWinklerParams &jw, std::int64_t *int_cells, double *float_cells);

} // namespace tarnwick
