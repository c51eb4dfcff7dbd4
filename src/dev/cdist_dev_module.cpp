// Development-only module that exposes the all-pairs functions with the scalar row
// kernels and stand-in scoring objects, so the suite can drive them from Python before
// the backend modules bind them. Never installed.
#include <nanobind/nanobind.h>

#include "many_target/cdist_bindings.h"

namespace nb = nanobind;

#ifndef TARNWICK_DEV_SWAR
#define TARNWICK_DEV_MODULE_NAME _cdist_dev
#define TARNWICK_DEV_SWAR 0
#else
#define TARNWICK_DEV_MODULE_NAME _cdist_dev_swar
#endif

NB_MODULE(TARNWICK_DEV_MODULE_NAME, m) {
    static const char *const names[] = {"levenshtein_scores",
                                        "levenshtein_normalized_scores",
                                        "damerau_levenshtein_scores",
                                        "damerau_levenshtein_normalized_scores",
                                        "hamming_scores",
                                        "hamming_normalized_scores",
                                        "indel_scores",
                                        "indel_normalized_scores",
                                        "true_damerau_levenshtein_scores",
                                        "true_damerau_levenshtein_normalized_scores",
                                        "jaro_similarities",
                                        "jaro_winkler_similarities"};
    nb::object make_object = nb::module_::import_("builtins").attr("object");
    for (const char *name : names)
        m.attr(name) = make_object();
    tarnwick::fill_scorer_registry(m);
    tarnwick::bind_cdist_functions(m, TARNWICK_DEV_SWAR != 0);
}
