// The linear-gap score engines of the AVX2 build.
#define TARNWICK_ISA avx2
#include "score/score_engine_entries.h"
#include "score/score_engines.h"

namespace tarnwick {

const ScoreEngines &avx2_score_engines() {
    static constexpr ScoreEngines table{
        &avx2::sw_linear_farrar_score, &avx2::nw_linear_farrar_score,
        &avx2::sw_linear_farrar_batch, &avx2::nw_linear_farrar_batch,
        &avx2::sw_antidiagonal_score,  &avx2::nw_antidiagonal_score,
        &avx2::make_prepared_score,    &avx2::make_prepared_score_batch,
    };
    return table;
}

} // namespace tarnwick
