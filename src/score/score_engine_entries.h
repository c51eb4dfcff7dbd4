// The linear-gap score engines of one instruction set as plain functions over the kernel
// templates: declarations here, definitions beside their kernels (striped_linear_local.h,
// striped_linear_global.h, antidiagonal_linear.h, prepared_linear_engines.h), each instantiated
// in a file of its own per instruction set, and the engine table that names them. Requires
// TARNWICK_ISA.
#pragma once

#include <cstdint>

#include "frame/channel_codes.h"
#include "profile/prepared_linear.h"
#include "score/score_engines.h"

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including kernel headers"
#endif

namespace tarnwick::TARNWICK_ISA {

// `avx2_family`: the automatic position rows and the 1024-position kernels of the AVX2 build.
template <class Ops, bool avx2_family> struct LinearLocalEntries {
    static std::int64_t farrar_score(const FarrarPair &pair, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap);
};

template <class Ops> struct LinearLocalBatchEntries {
    static void farrar_batch(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                             std::int64_t gap, std::int64_t *out);
};

template <class Ops> struct LinearGlobalEntries {
    static std::int64_t farrar_score(const FarrarPair &pair, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap);
};

template <class Ops> struct LinearGlobalBatchEntries {
    static void farrar_batch(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                             std::int64_t gap, std::int64_t *out);
};

template <class Ops> struct AntidiagonalEntries {
    static std::int64_t sw_score(unsigned width, const void *query, std::uint64_t m,
                                 const void *target, std::uint64_t n, std::int64_t match,
                                 std::int64_t mismatch, std::int64_t gap);
    static std::int64_t nw_score(unsigned width, const void *query, std::uint64_t m,
                                 const void *target, std::uint64_t n, std::int64_t match,
                                 std::int64_t mismatch, std::int64_t gap);
};

template <class Ops, bool avx2_family> struct PreparedLinearEntries {
    static PreparedParts<PreparedScoreOps> make_score(const FarrarPair &pair, std::int64_t match,
                                                      std::int64_t mismatch, std::int64_t gap,
                                                      std::int32_t layout, std::uint64_t window,
                                                      std::int32_t kernel_variant,
                                                      bool prefer_position_rows);
};

template <class Ops> struct PreparedLinearBatchEntries {
    static PreparedParts<PreparedBatchOps> make_batch(const FarrarBatch &batch, std::int64_t match,
                                                      std::int64_t mismatch, std::int64_t gap,
                                                      std::int32_t layout, std::uint64_t window,
                                                      std::int32_t kernel_variant);
};

// The table of one instruction set; without batch states its batch entries are null.
template <class Ops, bool avx2_family, bool Batch> constexpr ScoreEngines make_score_engines() {
    using Local = LinearLocalEntries<Ops, avx2_family>;
    using Global = LinearGlobalEntries<Ops>;
    ScoreEngines t{};
    t.sw_linear_farrar_score = &Local::farrar_score;
    t.nw_linear_farrar_score = &Global::farrar_score;
    t.sw_antidiagonal_score = &AntidiagonalEntries<Ops>::sw_score;
    t.nw_antidiagonal_score = &AntidiagonalEntries<Ops>::nw_score;
    t.make_prepared_score = &PreparedLinearEntries<Ops, avx2_family>::make_score;
    if constexpr (Batch) {
        t.sw_linear_farrar_batch = &LinearLocalBatchEntries<Ops>::farrar_batch;
        t.nw_linear_farrar_batch = &LinearGlobalBatchEntries<Ops>::farrar_batch;
        t.make_prepared_score_batch = &PreparedLinearBatchEntries<Ops>::make_batch;
    }
    return t;
}

} // namespace tarnwick::TARNWICK_ISA
