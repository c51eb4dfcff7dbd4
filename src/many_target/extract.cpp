// extract: scorer ids mapped to the batch scorers of the many-target functions.
#include "many_target/extract.h"

#include "frame/backend.h"
#include "frame/errors.h"
#include "frame/sequence_view.h"
#include "many_target/metric_drivers.h"
#include "metrics/metric_entries.h"
#include "metrics/top_k.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Jaro-Winkler under extract always takes the default parameters.
constexpr double default_prefix_weight = 0.1;
constexpr double default_prefix_threshold = 0.7;
constexpr std::uint64_t default_prefix_cap = 4;

// Distances: smaller is better; every other scale: larger is better.
nb::list distances(const SequenceView &view, const std::vector<std::int64_t> &scores,
                   std::uint64_t k) {
    return build_top_k_list(view.items(), scores, k, false);
}

nb::list similarities(const SequenceView &view, const std::vector<double> &scores,
                      std::uint64_t k) {
    return build_top_k_list(view.items(), scores, k, true);
}

} // namespace

nb::list extract_by_scorer(nb::handle query, nb::handle targets, std::int32_t scorer,
                           std::uint64_t k) {
    const SequenceView view(targets);
    // A negative scorer wraps to a large unsigned id, e.g. -1 becomes 4294967295, so the single
    // `id > 11` test also rejects every negative value.
    const std::uint32_t id = static_cast<std::uint32_t>(scorer);
    if (id > 11)
        raise_value_error("unknown Scorer value");
    // Levenshtein, restricted Damerau-Levenshtein, Jaro and Jaro-Winkler run vector kernels.
    if (id <= 3 || id == 6 || id == 7)
        ensure_backend_available();
    // The handle does not own the object, so this is a borrowed pointer that stays valid as long
    // as the caller's `query` does.
    PyObject *q = query.ptr();
    // Every branch scores and lists the same view, so score k belongs to item k of one reading of
    // the targets.
    switch (id) {
    // Ids 0 to 5 and 8 to 11 come in pairs: the even id gives a raw distance and the odd id its
    // normalized similarity.
    case 0:
        return distances(view, compute_levenshtein_scores(q, view, -1), k);
    case 1:
        return similarities(view, compute_levenshtein_normalized_scores(q, view, -1), k);
    case 2:
        return distances(view, compute_damerau_levenshtein_scores(q, view), k);
    case 3:
        return similarities(view, compute_damerau_levenshtein_normalized_scores(q, view), k);
    case 4:
        return distances(view, compute_hamming_scores(q, view), k);
    case 5:
        return similarities(view, compute_hamming_normalized_scores(q, view), k);
    // Ids 6 and 7 yield only similarities.
    case 6:
        return similarities(view, jaro_similarity_scores(q, view), k);
    case 7:
        return similarities(view,
                            jaro_winkler_similarity_scores(q, view, default_prefix_cap,
                                                           default_prefix_weight,
                                                           default_prefix_threshold),
                            k);
    // Ids 8 to 11 skip the backend guard above.
    case 8:
        return distances(view, compute_indel_scores(q, view), k);
    case 9:
        return similarities(view, compute_indel_normalized_scores(q, view), k);
    case 10:
        return distances(view, compute_true_damerau_levenshtein_scores(q, view), k);
    // Only id 11 reaches here, because the range check has already rejected everything above 11.
    default:
        return similarities(view, compute_true_damerau_levenshtein_normalized_scores(q, view), k);
    }
}

} // namespace tarnwick
