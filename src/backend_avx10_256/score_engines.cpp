// The linear-gap score engines of the AVX-512VL/BW build on 256-bit vectors: no batch
// engines and no batch objects, since this module scores many targets one by one.
#define TARNWICK_ISA avx10_256
#include "score/score_engine_entries.h"
#include "score/score_engines.h"

namespace tarnwick {

const ScoreEngines &avx10_256_score_engines() {
    static constexpr ScoreEngines table{
        &avx10_256::sw_linear_farrar_score, &avx10_256::nw_linear_farrar_score,
        nullptr,
        nullptr,
        &avx10_256::sw_antidiagonal_score,  &avx10_256::nw_antidiagonal_score,
        &avx10_256::make_prepared_score,    nullptr,
    };
    return table;
}

} // namespace tarnwick
