// The all-pairs runtime over the scalar row kernels: rows against plain references,
// symmetry, progress, top-k, the threshold iterator, worker failures and the registry.
#include <Python.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <nanobind/nanobind.h>

#include "check.h"
#include "frame/scorer_registry.h"
#include "many_target/cdist.h"

namespace nb = nanobind;
using namespace tarnwick;

namespace {

// ---- plain references, one full matrix per pair ----

using Bytes = std::string;

// Fills a full (m+1) by (n+1) table. With transpositions it also takes a swap of two neighbouring
// symbols at cost 1, read from two rows and two columns back, so no further edit can touch the
// swapped pair. For "ab" against "ba", d[2][2] is 2 without swaps and d[0][0] + 1 = 1 with them.
std::int64_t ref_levenshtein(const Bytes &a, const Bytes &b, bool transpositions) {
    const std::size_t m = a.size(), n = b.size();
    std::vector<std::vector<std::int64_t>> d(m + 1, std::vector<std::int64_t>(n + 1));
    // Column 0 is the cost of deleting a whole query prefix, i deletions for a prefix of length i.
    for (std::size_t i = 0; i <= m; ++i)
        d[i][0] = static_cast<std::int64_t>(i);
    // Row 0 is the cost of inserting a whole target prefix, j insertions for a prefix of length j.
    for (std::size_t j = 0; j <= n; ++j)
        d[0][j] = static_cast<std::int64_t>(j);
    for (std::size_t i = 1; i <= m; ++i)
        for (std::size_t j = 1; j <= n; ++j) {
            // Deletion, insertion, or a diagonal step that costs 1 only when the two symbols
            // differ.
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // The swap case needs at least two symbols on each side, and the two pairs must mirror
            // each other.
            if (transpositions && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[m][n];
}

// Gets the insert/delete-only distance from the longest common subsequence: |a| + |b| - 2 * LCS.
// For "abc" against "acb", the LCS is 2, giving 3 + 3 - 4 = 2.
std::int64_t ref_indel(const Bytes &a, const Bytes &b) {
    // Value-initialised, so row 0 and column 0 stay 0, the LCS of any prefix with an empty one.
    std::vector<std::vector<std::int64_t>> l(a.size() + 1, std::vector<std::int64_t>(b.size() + 1));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            l[i][j] =
                a[i - 1] == b[j - 1] ? l[i - 1][j - 1] + 1 : std::max(l[i - 1][j], l[i][j - 1]);
    // Each symbol outside the common subsequence costs one insert or one delete.
    return static_cast<std::int64_t>(a.size() + b.size()) - 2 * l[a.size()][b.size()];
}

// Unrestricted Damerau-Levenshtein by the textbook recurrence over last occurrences.
std::int64_t ref_true_damerau(const Bytes &a, const Bytes &b) {
    // The table is shifted by one in both directions, so d[i + 1][j + 1] holds the distance of
    // prefixes i and j. big = m + n exceeds every real distance and fills the extra border.
    const std::int64_t m = a.size(), n = b.size(), big = m + n;
    std::vector<std::vector<std::int64_t>> d(m + 2, std::vector<std::int64_t>(n + 2, 0));
    // Setting the corner and border cells to big makes a transposition through a symbol not yet
    // seen cost more than any plain edit path.
    d[0][0] = big;
    for (std::int64_t i = 0; i <= m; ++i)
        d[i + 1][0] = big, d[i + 1][1] = i;
    for (std::int64_t j = 0; j <= n; ++j)
        d[0][j + 1] = big, d[1][j + 1] = j;
    // For each symbol, the 1-based row where it last occurred in a. A symbol not yet seen reads as
    // 0, the big border row.
    std::map<char, std::int64_t> last;
    for (std::int64_t i = 1; i <= m; ++i) {
        // The last column in this row where b matched a[i - 1]. It is 0 until a match occurs.
        std::int64_t db = 0;
        for (std::int64_t j = 1; j <= n; ++j) {
            // i1 is read before last is updated for this row, so it points at an earlier row. j1
            // takes db before this column can change it.
            const std::int64_t i1 = last.count(b[j - 1]) ? last[b[j - 1]] : 0, j1 = db;
            const std::int64_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            if (cost == 0)
                db = j;
            // The last term is a transposition with any number of symbols deleted and inserted
            // between the swapped pair. For example, "ca" against "abc" costs 2 here, while the
            // swap-only-neighbours table above gives 3.
            d[i + 1][j + 1] = std::min({d[i][j] + cost, d[i + 1][j] + 1, d[i][j + 1] + 1,
                                        d[i1][j1] + (i - i1 - 1) + 1 + (j - j1 - 1)});
        }
        // Recorded only after the whole row is done, so the lookups in row i see rows before i.
        last[a[i - 1]] = i;
    }
    return d[m + 1][n + 1];
}

// Two empty strings count as identical (1.0). One empty string against a non-empty one counts as
// 0.0.
double ref_jaro(const Bytes &a, const Bytes &b) {
    if (a.empty() && b.empty())
        return 1.0;
    if (a.empty() || b.empty())
        return 0.0;
    // The match window is half the longer length minus one, floored at 0. Lengths 5 and 3 give 5 /
    // 2 - 1 = 1.
    const std::int64_t w = std::max<std::int64_t>(0, std::max(a.size(), b.size()) / 2 - 1);
    std::vector<bool> ma(a.size()), mb(b.size());
    std::int64_t c = 0;
    // Greedy matching: each symbol of a takes the first unmatched equal symbol of b within the
    // window.
    for (std::int64_t i = 0; i < (std::int64_t)a.size(); ++i)
        for (std::int64_t j = std::max<std::int64_t>(0, i - w);
             j <= std::min<std::int64_t>(b.size() - 1, i + w); ++j)
            if (!mb[j] && a[i] == b[j]) {
                ma[i] = mb[j] = true;
                ++c;
                // Each symbol of a is matched at most once, and mb keeps each symbol of b to one
                // match.
                break;
            }
    // With no matches the score is 0, which also keeps the division by c below from dividing by
    // zero.
    if (c == 0)
        return 0.0;
    // The matched symbols of each side are gathered in their own order. Positions where the two
    // lists differ count half-transpositions.
    std::string sa, sb;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ma[i])
            sa += a[i];
    for (std::size_t j = 0; j < b.size(); ++j)
        if (mb[j])
            sb += b[j];
    std::int64_t unequal = 0;
    for (std::size_t k = 0; k < sa.size(); ++k)
        unequal += sa[k] != sb[k];
    const double cd = c;
    // unequal / 2 is integer division, so 3 differing positions count as 1 transposition. For
    // "martha" against "marhta": c = 6 and unequal = 2, giving (1 + 1 + 5/6) / 3 ≈ 0.944.
    return ((cd / a.size() + cd / b.size()) + (cd - unequal / 2) / cd) / 3.0;
}

// Turns a distance into a similarity in [0, 1] as 1 - d / longer length. Both empty gives 1.0. For
// example, d = 2 with lengths 4 and 5 gives 0.6.
double by_max(std::int64_t d, const Bytes &a, const Bytes &b) {
    const double m = std::max(a.size(), b.size());
    return m == 0 ? 1.0 : std::max(0.0, 1.0 - d / m);
}

// The value of cell (query, target) for any scorer id.
double reference(int scorer, const Bytes &a, const Bytes &b, const JaroWinklerParams &jw) {
    // Counted only for ids 4 and 5, whose inputs all share one length, so indexing b by positions
    // of a stays in range.
    std::int64_t hamming = 0;
    if (scorer == 4 || scorer == 5)
        for (std::size_t p = 0; p < a.size(); ++p)
            hamming += a[p] != b[p];
    // Ids 0, 2, 4, 8 and 10 are raw counts: swap-free, neighbour-swap, Hamming, indel and
    // unrestricted edit distances. Ids 1, 3, 5, 9 and every id from 11 up are their normalised
    // forms. Ids 6 and 7 are Jaro and its prefix-boosted form.
    switch (scorer) {
    case 0:
        return ref_levenshtein(a, b, false);
    case 1:
        return by_max(ref_levenshtein(a, b, false), a, b);
    case 2:
        return ref_levenshtein(a, b, true);
    case 3:
        return by_max(ref_levenshtein(a, b, true), a, b);
    case 4:
        return hamming;
    case 5:
        // Two empty strings count as fully similar. Otherwise the score is the share of equal
        // positions.
        return a.empty() ? 1.0 : 1.0 - double(hamming) / a.size();
    case 6:
        return ref_jaro(a, b);
    case 7: {
        const double j = ref_jaro(a, b);
        // The prefix boost applies only once the Jaro score reaches prefix_threshold.
        if (jw.prefix_threshold > j)
            return j;
        std::size_t l = 0;
        // The common prefix is capped by prefix_cap and by both lengths.
        while (l < std::min<std::size_t>({jw.prefix_cap, a.size(), b.size()}) && a[l] == b[l])
            ++l;
        // Moves the score toward 1 by l * prefix_weight of the remaining gap. A weight times l
        // above 1 can push it past 1.0.
        return j + l * jw.prefix_weight * (1.0 - j);
    }
    case 8:
        return ref_indel(a, b);
    case 9:
        // Two empty strings give 1.0. Otherwise the score is 1 - indel distance / total length.
        return a.size() + b.size() == 0 ? 1.0
                                        : 1.0 - double(ref_indel(a, b)) / (a.size() + b.size());
    case 10:
        return ref_true_damerau(a, b);
    default:
        return by_max(ref_true_damerau(a, b), a, b);
    }
}

// An absolute tolerance of 1e-12, enough to absorb rounding between two ways of computing the same
// double.
bool close_to(double x, double y) { return std::fabs(x - y) <= 1e-12; }

// ---- Python helpers ----

nb::dict &globals() {
    // Built on the first call and returned by every later call, so Bar and everything eval defines
    // persist between tests.
    static nb::dict *g = [] {
        auto *d = new nb::dict();
        // Without __builtins__, evaluated code could not use names such as len, all, sum, min or
        // object.
        PyDict_SetItemString(d->ptr(), "__builtins__", PyEval_GetBuiltins());
        // Bar stands in for a progress bar. Each instance records its total, every update amount
        // and how many times it was closed. The class list bars collects every instance, so tests
        // can inspect bars created inside the runtime.
        PyObject *r = PyRun_String("class Bar:\n"
                                   "    bars = []\n"
                                   "    def __init__(self, total):\n"
                                   "        self.total, self.updates, self.closed = total, [], 0\n"
                                   "        Bar.bars.append(self)\n"
                                   "    def update(self, n): self.updates.append(n)\n"
                                   "    def close(self): self.closed += 1\n",
                                   Py_file_input, d->ptr(), d->ptr());
        // A failed definition surfaces as the pending Python exception.
        if (!r)
            throw nb::python_error();
        // The result of running module code is only a status object, so it is released at once.
        Py_DECREF(r);
        return d;
    }();
    return *g;
}

// Evaluates one expression in the shared globals, so it can name Bar. steal takes over the new
// reference that PyRun_String returns.
nb::object eval(const char *expression) {
    PyObject *result = PyRun_String(expression, Py_eval_input, globals().ptr(), globals().ptr());
    if (!result)
        throw nb::python_error();
    return nb::steal(result);
}

// Each string becomes its own bytes object in a new list.
nb::list bytes_list(const std::vector<Bytes> &values) {
    nb::list list;
    for (const Bytes &v : values)
        list.append(nb::bytes(v.data(), v.size()));
    return list;
}

// Lengths are uniform in [0, max_length]. Symbols are drawn from the first `alphabet` letters
// starting at 'a'.
std::vector<Bytes> random_strings(std::mt19937 &rng, std::size_t count, std::size_t max_length,
                                  int alphabet) {
    std::vector<Bytes> out;
    std::uniform_int_distribution<std::size_t> length(0, max_length);
    std::uniform_int_distribution<int> symbol(0, alphabet - 1);
    for (std::size_t i = 0; i < count; ++i) {
        // The 'a' fill only sizes the string, and the loop below overwrites every byte.
        Bytes s(length(rng), 'a');
        for (char &ch : s)
            ch = static_cast<char>('a' + symbol(rng));
        out.push_back(s);
    }
    return out;
}

std::vector<Bytes> equal_length_strings(std::mt19937 &rng, std::size_t count, std::size_t length) {
    // Called only to get count elements, since max_length 0 makes every string empty. The elements
    // are then resized to one shared length over 'a'..'c'.
    auto out = random_strings(rng, count, 0, 1);
    std::uniform_int_distribution<int> symbol(0, 2);
    for (Bytes &s : out) {
        s.assign(length, 'a');
        for (char &ch : s)
            ch = static_cast<char>('a' + symbol(rng));
    }
    return out;
}

// Hits name their inputs by object, and CPython shares the objects of b'' and of
// one-byte strings, so these inputs keep every element at two bytes or more.
std::vector<Bytes> distinct_objects(std::vector<Bytes> values) {
    // Wrapping adds two bytes, so "" becomes "xy" and "a" becomes "xay". Every element then gets
    // its own object.
    for (Bytes &v : values)
        v = "x" + v + "y";
    return values;
}

double cell(const CdistMatrix &m, std::size_t i, std::size_t j) {
    // Row-major lookup at i * cols + j, read from the float buffer when it exists and otherwise
    // from the integer one.
    return m.floats ? (*m.floats)[i * m.cols + j] : double((*m.ints)[i * m.cols + j]);
}

// Returns the message of a Python error of the given type, or a marker text for another Python
// error or for none. Non-Python C++ exceptions pass through.
template <class F> std::string error_text(PyObject *type, F &&f) {
    try {
        f();
    } catch (nb::python_error &e) {
        if (!e.matches(type))
            return "<other exception>";
        return nb::str(e.value()).c_str();
    }
    return "<no exception>";
}

const JaroWinklerParams default_jw{};
const RowKernels &scalar = scalar_row_kernels();

// Inputs for every scorer: Hamming needs one length throughout.
std::vector<Bytes> inputs_for(int scorer, std::mt19937 &rng, std::size_t count) {
    // Hamming ids 4 and 5 get seven-byte strings, so every query-target pair has equal lengths.
    if (scorer == 4 || scorer == 5)
        return equal_length_strings(rng, count, 7);
    // Up to 12 symbols over 'a'..'c', so equal and near-equal pairs are common. An empty string is
    // added as an edge case.
    auto out = random_strings(rng, count, 12, 3);
    out.push_back("");
    // Queries beyond 64 bytes take the pair-by-pair routes of ids 2, 3, 8 and 9.
    out.push_back(Bytes(70, 'a') + "bc");
    // The two long inputs have 72 and 65 bytes.
    out.push_back(Bytes(65, 'b'));
    return out;
}

} // namespace

// Checks every cell of every id from 0 to 11 against the table-based references above, using one
// worker and no progress object.
TEST_CASE("cdist rows match the plain references for every scorer id") {
    std::mt19937 rng(7);
    const JaroWinklerParams boosted{0.3, 0.5, 3};
    for (int scorer = 0; scorer < 12; ++scorer) {
        const auto queries = inputs_for(scorer, rng, 9);
        const auto targets = inputs_for(scorer, rng, 7);
        // Only id 7 reads the prefix parameters, and the non-default set makes its boost visible.
        const JaroWinklerParams &jw = scorer == 7 ? boosted : default_jw;
        CdistMatrix m = cdist_simd::cdist_impl(scalar, bytes_list(queries), bytes_list(targets),
                                               scorer, nb::none(), 1, jw);
        // The float buffer is present exactly when the registry calls the id float-valued.
        CHECK((m.floats != nullptr) == scorer_is_float_valued(scorer));
        CHECK(m.rows == queries.size() && m.cols == targets.size());
        int wrong = 0;
        for (std::size_t i = 0; i < queries.size(); ++i)
            for (std::size_t j = 0; j < targets.size(); ++j)
                wrong += !close_to(cell(m, i, j), reference(scorer, queries[i], targets[j], jw));
        // The count of differing cells is printed before the check, so a failure shows which id
        // broke.
        if (wrong)
            std::fprintf(stderr, "  scorer %d: %d cells differ\n", scorer, wrong);
        CHECK(wrong == 0);
    }
}

// Passing the same list object twice is what the symmetric run receives. The separately built copy
// holds different objects and yields the full asymmetric matrix to compare against.
TEST_CASE("symmetric cdist equals the asymmetric matrix, with 1 and 4 workers") {
    std::mt19937 rng(11);
    for (int scorer = 0; scorer < 12; ++scorer) {
        const auto values = inputs_for(scorer, rng, 10);
        nb::list same = bytes_list(values);
        nb::list copy = bytes_list(values);
        CdistMatrix full =
            cdist_simd::cdist_impl(scalar, same, copy, scorer, nb::none(), 1, default_jw);
        for (std::uint64_t workers : {1, 4}) {
            CdistMatrix sym =
                cdist_simd::cdist_impl(scalar, same, same, scorer, nb::none(), workers, default_jw);
            bool equal = true;
            for (std::size_t i = 0; i < values.size(); ++i)
                for (std::size_t j = 0; j < values.size(); ++j)
                    equal = equal && cell(sym, i, j) == cell(full, i, j);
            CHECK(equal);
        }
    }
}

// One Bar is created for each of the three entry points, and each must close once with positive
// updates summing to its announced total.
TEST_CASE("progress: positive updates that sum to the announced total, one close") {
    std::mt19937 rng(3);
    const auto queries = random_strings(rng, 23, 20, 4);
    const auto targets = random_strings(rng, 9, 20, 4);
    nb::object bar_class = eval("Bar");
    for (std::uint64_t workers : {1, 4}) {
        for (bool symmetric : {false, true}) {
            nb::list q = bytes_list(queries);
            nb::list t = symmetric ? q : bytes_list(targets);
            eval("Bar.bars.clear()");
            // The total is the sum of max(1, |q|) * max(1, |t|) over computed pairs, and the
            // symmetric run counts only pairs with j above i. For example, lengths 0 and 3 add 1 *
            // 3 = 3.
            std::uint64_t expected = 0;
            const auto &ts = symmetric ? queries : targets;
            for (std::size_t i = 0; i < queries.size(); ++i)
                for (std::size_t j = symmetric ? i + 1 : 0; j < ts.size(); ++j)
                    expected += std::max<std::size_t>(1, queries[i].size()) *
                                std::max<std::size_t>(1, ts[j].size());
            cdist_simd::cdist_impl(scalar, q, t, 1, bar_class, workers, default_jw);
            cdist_topk::cdist_top_k_impl(scalar, q, t, 1, 3, bar_class, workers, false, default_jw);
            {
                auto it = cdist_threshold::cdist_threshold_impl(scalar, q, t, 1, 0.5, bar_class,
                                                                workers, default_jw);
                // Draining the iterator runs all its work, and leaving the block destroys it, so
                // its Bar is closed before the checks.
                while (it.next().is_valid()) {
                }
            }
            CHECK(nb::cast<std::size_t>(eval("len(Bar.bars)")) == 3);
            CHECK(nb::cast<bool>(eval("all(b.closed == 1 for b in Bar.bars)")));
            CHECK(nb::cast<bool>(eval("all(min(b.updates, default=1) > 0 for b in Bar.bars)")));
            CHECK(nb::cast<bool>(eval("all(b.total == sum(b.updates) for b in Bar.bars)")));
            // Bar 0 belongs to the cdist call. The expected total was computed for that call's
            // pairs.
            CHECK(nb::cast<std::uint64_t>(eval("Bar.bars[0].total")) == expected);
        }
    }
}

namespace {

using Cell = std::tuple<double, std::size_t, std::size_t>;

// Index of each input object, by identity.
std::map<PyObject *, std::size_t> positions(const nb::list &list) {
    // Maps each element object to its index. Results can then be traced back to input positions by
    // object identity.
    std::map<PyObject *, std::size_t> out;
    for (std::size_t i = 0; i < nb::len(list); ++i)
        out[list[i].ptr()] = i;
    return out;
}

// Turns (score, query object, target object) results into score and index triples. at() throws if
// a returned object is not one of the inputs.
std::vector<Cell> as_cells(nb::handle tuples, const nb::list &q, const nb::list &t) {
    auto qp = positions(q), tp = positions(t);
    std::vector<Cell> out;
    for (nb::handle item : tuples) {
        out.emplace_back(nb::cast<double>(item[0]), qp.at(item[1].ptr()), tp.at(item[2].ptr()));
    }
    return out;
}

} // namespace

// Top-k results are compared against the sorted full matrix. Ties can make the chosen cells differ
// while the multiset of scores stays fixed.
TEST_CASE("top-k returns the k best cells of the matrix as a multiset of scores") {
    std::mt19937 rng(5);
    for (int scorer : {1, 3, 5, 6, 7, 9, 11}) {
        auto values = distinct_objects(scorer == 5 ? equal_length_strings(rng, 14, 5)
                                                   : random_strings(rng, 14, 9, 3));
        // The appended copy is a separate bytes object with equal content, which yields pairs of
        // score 1.0 off the diagonal.
        values.push_back(values[0]); // a duplicate pair
        nb::list q = bytes_list(values);
        for (bool symmetric : {false, true}) {
            // With the same list on both sides the run is symmetric, and diagonal cells are
            // excluded from both the expected set and the results.
            nb::list t = symmetric ? q : bytes_list(values);
            CdistMatrix m = cdist_simd::cdist_impl(scalar, q, t, scorer, nb::none(), 1, default_jw);
            std::vector<double> all;
            for (std::size_t i = 0; i < values.size(); ++i)
                for (std::size_t j = 0; j < values.size(); ++j)
                    if (!symmetric || i != j)
                        all.push_back(cell(m, i, j));
            std::sort(all.rbegin(), all.rend());
            // k runs from 0 to well past the 15 * 15 = 225 cells, so truncation to all cells is
            // covered.
            for (std::uint64_t k : {0, 1, 7, 40, 1000})
                for (std::uint64_t workers : {1, 3}) {
                    nb::list got = cdist_topk::cdist_top_k_impl(scalar, q, t, scorer, k, nb::none(),
                                                                workers, false, default_jw);
                    std::vector<double> scores;
                    bool scores_true = true;
                    for (const Cell &c : as_cells(got, q, t)) {
                        scores.push_back(std::get<0>(c));
                        // Each returned score must equal the matrix cell at its indices. In a
                        // symmetric run no cell may sit on the diagonal.
                        scores_true = scores_true &&
                                      std::get<0>(c) == cell(m, std::get<1>(c), std::get<2>(c)) &&
                                      !(symmetric && std::get<1>(c) == std::get<2>(c));
                    }
                    std::sort(scores.rbegin(), scores.rend());
                    const std::vector<double> best(
                        all.begin(), all.begin() + std::min<std::size_t>(k, all.size()));
                    CHECK(scores == best);
                    CHECK(scores_true);
                }
        }
    }
}

// The true argument makes top-k drop pairs of equal non-empty content while still keeping pairs of
// empty strings.
TEST_CASE("top-k rejects identical non-empty pairs but keeps empty ones and equal scores") {
    nb::list q = bytes_list({"abc", "abc", "", ""});
    nb::list got =
        cdist_topk::cdist_top_k_impl(scalar, q, q, 1, 100, nb::none(), 1, true, default_jw);
    for (const Cell &c : as_cells(got, q, q)) {
        // Indices 0 and 1 are the two "abc" inputs.
        const bool both_abc = std::get<1>(c) < 2 && std::get<2>(c) < 2;
        CHECK(!both_abc);
    }
    // The two empty strings survive in both orientations: 2 x 1.0 plus four 0.0 pairs each way.
    CHECK(nb::len(got) == 2 + 8);
}

// The threshold is inclusive, so a threshold of 1.0 still yields exact matches. Results are sorted
// because workers may deliver hits in any order.
TEST_CASE("the threshold iterator yields exactly the cells at or above the threshold") {
    std::mt19937 rng(9);
    for (int scorer : {1, 3, 5, 6, 7, 9, 11}) {
        auto values = distinct_objects(scorer == 5 ? equal_length_strings(rng, 12, 6)
                                                   : random_strings(rng, 12, 10, 3));
        nb::list q = bytes_list(values);
        for (bool symmetric : {false, true}) {
            nb::list t = symmetric ? q : bytes_list(values);
            CdistMatrix m = cdist_simd::cdist_impl(scalar, q, t, scorer, nb::none(), 1, default_jw);
            for (double threshold : {0.0, 0.5, 0.8, 1.0})
                for (std::uint64_t workers : {1, 4}) {
                    std::vector<Cell> expected;
                    for (std::size_t i = 0; i < values.size(); ++i)
                        for (std::size_t j = 0; j < values.size(); ++j)
                            if ((!symmetric || i != j) && cell(m, i, j) >= threshold)
                                expected.emplace_back(cell(m, i, j), i, j);
                    auto it = cdist_threshold::cdist_threshold_impl(
                        scalar, q, t, scorer, threshold, nb::none(), workers, default_jw);
                    nb::list hits;
                    for (nb::object hit = it.next(); hit.is_valid(); hit = it.next())
                        hits.append(hit);
                    auto got = as_cells(hits, q, t);
                    std::sort(got.begin(), got.end());
                    std::sort(expected.begin(), expected.end());
                    CHECK(got == expected);
                }
        }
    }
}

// With three equal inputs and threshold 0.0 every off-diagonal cell is a hit. A single worker
// yields each pair (i, j) with j above i, followed at once by its mirror (j, i).
TEST_CASE("one worker delivers hits rows ascending, columns ascending, mirrors right after") {
    nb::list q = bytes_list({"ab", "ab", "ab"});
    auto it =
        cdist_threshold::cdist_threshold_impl(scalar, q, q, 1, 0.0, nb::none(), 1, default_jw);
    std::vector<std::pair<std::size_t, std::size_t>> order;
    auto qp = positions(q);
    for (nb::object hit = it.next(); hit.is_valid(); hit = it.next())
        order.emplace_back(qp.at(hit[1].ptr()), qp.at(hit[2].ptr()));
    const std::vector<std::pair<std::size_t, std::size_t>> expected{{0, 1}, {1, 0}, {0, 2},
                                                                    {2, 0}, {1, 2}, {2, 1}};
    CHECK(order == expected);
}

// With no queries there is no work at all, yet every call after the end still returns an invalid
// object rather than anything else.
TEST_CASE("StopIteration repeats after exhaustion, also for no queries") {
    nb::list empty, t = bytes_list({"a"});
    auto it =
        cdist_threshold::cdist_threshold_impl(scalar, empty, t, 6, 0.5, nb::none(), 4, default_jw);
    for (int round = 0; round < 3; ++round)
        CHECK(!it.next().is_valid());
}

// 120 equal inputs give 120 * 119 = 14280 hits. Only one is taken before the iterator goes out of
// scope at the end of each loop pass.
TEST_CASE("dropping an iterator with thousands of unconsumed hits returns promptly") {
    std::vector<Bytes> values(120, "same");
    nb::list q = bytes_list(values);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t workers : {1, 4}) {
        auto it = cdist_threshold::cdist_threshold_impl(scalar, q, q, 1, 0.0, eval("Bar"), workers,
                                                        default_jw);
        it.next(); // workers are now blocked on the full queue with ~14000 hits to go
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One bound covers both worker counts, so dropping an iterator cannot wait for its unconsumed
    // hits to be drained.
    CHECK(seconds < 2.0);
    // The last Bar belongs to the four-worker iterator, and it must be closed exactly once even
    // though it was dropped early.
    CHECK(nb::cast<bool>(eval("Bar.bars[-1].closed == 1")));
}

TEST_CASE("Jaro-Winkler length bound holds for any prefix weight") {
    // The bound is the corner maximum of J + L*pw*(1 - J) over J in [0, b].
    for (double pw : {-0.5, -0.1, 0.0, 0.1, 0.25, 0.5, 2.0})
        for (std::uint64_t lq : {1, 3, 4, 9})
            for (std::uint64_t lt : {1, 2, 4, 12}) {
                // b is the highest Jaro score these lengths allow: at most min(lq, lt) matches and
                // no transpositions. lq = 3 and lt = 12 give (0.25 + 2) / 3 = 0.75.
                const double b = (double(std::min(lq, lt)) / double(std::max(lq, lt)) + 2.0) / 3.0;
                const double bound = length_score_bound(7, lq, lt, pw, 4);
                // The prefix length can be at most the cap of 4 and the shorter length.
                const double l = double(std::min<std::uint64_t>({4, lq, lt}));
                // Seventeen sample points across [0, b], each of which must stay under the bound.
                for (double j = 0.0; j <= b + 1e-12; j += b / 16)
                    CHECK(bound + 1e-12 >= std::max(j, j + l * pw * (1.0 - j)));
                // When l * pw lies in [0, 1], J + l*pw*(1 - J) does not decrease in J, so the
                // maximum sits at J = b.
                if (l * pw >= 0.0 && l * pw <= 1.0)
                    CHECK(close_to(bound, b + l * pw * (1.0 - b)));
            }
    // A NaN weight gives a NaN bound rather than a number.
    CHECK(std::isnan(length_score_bound(7, 3, 4, std::nan(""), 4)));
    // Two empty inputs give 1.0 whatever the weight, and one empty input gives 0.0.
    CHECK(length_score_bound(7, 0, 0, -1.0, 4) == 1.0);
    CHECK(length_score_bound(7, 0, 5, 2.0, 4) == 0.0);
}

TEST_CASE("pairs boosted beyond the naive length bound are kept") {
    const JaroWinklerParams negative{-0.1, 0.7, 4};
    // Jaro of "abcd" against "zabcd" is (4/4 + 4/5 + 1) / 3 = 14/15, with no common prefix. The
    // weight -0.1 over a prefix of 4, taken at J = 14/15, would give about 0.907, below 0.92. The
    // true cell, with no prefix and no penalty, is 14/15.
    nb::list q = bytes_list({"abcd"}), t = bytes_list({"zabcd"});
    auto it = cdist_threshold::cdist_threshold_impl(scalar, q, t, 7, 0.92, nb::none(), 1, negative);
    nb::object hit = it.next();
    CHECK(close_to(nb::cast<double>(hit[0]), 14.0 / 15.0));

    const JaroWinklerParams heavy{0.5, 0.7, 4};
    // "abcd" against "abce" has Jaro 5/6 and a common prefix of 3. The weight 0.5 lifts it to 5/6
    // + 1.5 * 1/6 = 13/12. A bound taken at the Jaro maximum would be only 1 and would wrongly
    // discard these pairs.
    nb::list a = bytes_list({"abcd", "abce"}), b = bytes_list({"abcd", "abce"});
    nb::list best = cdist_topk::cdist_top_k_impl(scalar, a, b, 7, 2, nb::none(), 1, false, heavy);
    CHECK(nb::len(best) == 2);
    for (nb::handle pair : best)
        CHECK(close_to(nb::cast<double>(pair[0]), 13.0 / 12.0));
}

// Both counts must stay below 2^32. A count of 2^32 - 1 on both sides passes.
TEST_CASE("inputs beyond 32-bit positions are refused by top-k") {
    const std::uint64_t big = std::uint64_t{1} << 32;
    CHECK(error_text(PyExc_ValueError, [&] { cdist_topk::check_index_range(big, 1); }) ==
          "cdist_top_k supports fewer than 2**32 queries and fewer than 2**32 targets");
    CHECK(error_text(PyExc_ValueError, [&] { cdist_topk::check_index_range(1, big); }) !=
          "<no exception>");
    CHECK(error_text(PyExc_ValueError, [&] { cdist_topk::check_index_range(big - 1, big - 1); }) ==
          "<no exception>");
}

namespace {

// Kernels whose Levenshtein row fails as an exhausted allocator would.
void failing_levenshtein(const std::uint8_t *, std::uint64_t, const std::uint8_t *const *,
                         const std::uint64_t *, std::uint64_t, const std::uint64_t *,
                         std::int64_t *) {
    // Throws for every row, the way an allocator that ran out of memory would.
    throw std::bad_alloc();
}

RowKernels failing_kernels() {
    // A copy of the scalar table in which only the row used by ids 0 and 1 fails.
    RowKernels k = scalar_row_kernels();
    k.levenshtein = failing_levenshtein;
    return k;
}

} // namespace

TEST_CASE("a failing worker surfaces as MemoryError after the workers end") {
    const RowKernels failing = failing_kernels();
    nb::list q = bytes_list(std::vector<Bytes>(50, "abc"));
    for (std::uint64_t workers : {1, 4}) {
        CHECK(error_text(PyExc_MemoryError, [&] {
                  cdist_simd::cdist_impl(failing, q, q, 0, nb::none(), workers, default_jw);
              }) != "<no exception>");
        CHECK(error_text(PyExc_MemoryError, [&] {
                  cdist_topk::cdist_top_k_impl(failing, q, q, 1, 5, nb::none(), workers, false,
                                               default_jw);
              }) != "<no exception>");
        auto it = cdist_threshold::cdist_threshold_impl(failing, q, q, 1, 0.0, nb::none(), workers,
                                                        default_jw);
        // The second drain must raise again: a failed iterator keeps reporting the error instead
        // of ending quietly.
        for (int round = 0; round < 2; ++round)
            CHECK(error_text(PyExc_MemoryError, [&] {
                      while (it.next().is_valid()) {
                      }
                  }) != "<no exception>");
    }
}

// With a cutoff, cells at or above it are exact. Lower cells are only guaranteed to come out below
// the cutoff, so they may be cut short.
TEST_CASE("row cutoffs: exact at or above the cutoff, below it otherwise") {
    std::mt19937 rng(13);
    for (int scorer : {1, 3, 5}) {
        const auto values =
            scorer == 5 ? equal_length_strings(rng, 30, 9) : random_strings(rng, 30, 9, 3);
        std::vector<const std::uint8_t *> data;
        std::vector<std::uint64_t> lengths;
        for (const Bytes &v : values) {
            data.push_back(reinterpret_cast<const std::uint8_t *>(v.data()));
            lengths.push_back(v.size());
        }
        std::vector<double> out(values.size());
        for (double cutoff : {0.2, 0.5, 0.75, 1.0})
            for (const Bytes &query : values) {
                normalized_row_scores(scalar, scorer,
                                      reinterpret_cast<const std::uint8_t *>(query.data()),
                                      query.size(), data.data(), lengths.data(), values.size(), 9,
                                      out.data(), default_jw, cutoff);
                for (std::size_t k = 0; k < values.size(); ++k) {
                    const double exact = reference(scorer, query, values[k], default_jw);
                    CHECK(exact >= cutoff ? close_to(out[k], exact) : out[k] < cutoff);
                }
            }
    }
    // A 10-byte Hamming query with cutoff 0.5 caps 8 mismatches at 6.
    const Bytes a = "aaaaaaaaaa", b = "bbbbbbbbaa";
    const std::uint8_t *target = reinterpret_cast<const std::uint8_t *>(b.data());
    const std::uint64_t length = 10;
    double value = 0;
    normalized_row_scores(scalar, 5, reinterpret_cast<const std::uint8_t *>(a.data()), 10, &target,
                          &length, 1, 10, &value, default_jw, 0.5);
    // Capped at 6 mismatches, the score is 1 - 6/10 = 0.4, which is below the cutoff. The exact 8
    // mismatches would give 0.2.
    CHECK(close_to(value, 0.4));
}

TEST_CASE("validation texts and their order") {
    nb::list ok = bytes_list({"ab"});
    auto cdist = [&](nb::handle q, nb::handle t, int scorer) {
        cdist_simd::cdist_impl(scalar, q, t, scorer, nb::none(), 1, default_jw);
    };
    // An unknown id is reported even with no queries at all.
    CHECK(error_text(PyExc_RuntimeError, [&] { cdist(nb::list(), ok, 12); }) ==
          "cdist: unexpected double-valued scorer (12)");
    // With scorer -1, the byte check on queries is what gets reported, so input conversion is
    // checked before the scorer id here.
    CHECK(error_text(PyExc_NotImplementedError, [&] { cdist(eval("['\\u0100']"), ok, -1); }) ==
          "cdist currently requires all queries to be byte-compatible (bytes / 1-byte unicode). "
          "Wider unicode is not yet supported.");
    // A target argument that is not a list fails the same byte-compatibility check as wide text.
    CHECK(error_text(PyExc_NotImplementedError, [&] { cdist(ok, eval("5"), 0); }) ==
          "cdist currently requires all targets to be byte-compatible (bytes / 1-byte unicode). "
          "Wider unicode is not yet supported.");
    // 257 bytes is one past the 256-byte cap, and the message names the failing index.
    CHECK(error_text(PyExc_NotImplementedError, [&] { cdist(eval("[b'x' * 257]"), ok, 0); }) ==
          "cdist: query 0 has length 257, above the SIMD cap of 256");
    // The empty target 0 passes, so the error names target 1.
    CHECK(error_text(PyExc_NotImplementedError, [&] { cdist(ok, eval("['', b'x' * 257]"), 0); }) ==
          "cdist: target 1 has length 257, above the SIMD cap of 256");
    // With no queries, targets of lengths 3 and 4 still fail the equal-length rule.
    CHECK(error_text(PyExc_ValueError, [&] { cdist(nb::list(), eval("[b'abc', 'abcd']"), 4); }) ==
          "Hamming requires equal-length inputs (query 0 has length 3, target 1 has length 4)");
    CdistMatrix one = cdist_simd::cdist_impl(scalar, ok, ok, 6, nb::none(), 1, default_jw);
    // Jaro of "ab" with itself is 1.0.
    CHECK(cell(one, 0, 0) == 1.0);
    // A Latin-1 str and the bytes of the same code points are the same sequence.
    CdistMatrix latin = cdist_simd::cdist_impl(scalar, eval("['caf\\xe9']"), eval("[b'caf\\xe9']"),
                                               0, nb::none(), 1, default_jw);
    CHECK(cell(latin, 0, 0) == 0.0);

    auto top = [&](nb::handle q, int scorer) {
        cdist_topk::cdist_top_k_impl(scalar, q, q, scorer, 1, nb::none(), 1, false, default_jw);
    };
    // Top-k accepts only similarity scorers, and id 0 is a raw distance.
    CHECK(error_text(PyExc_ValueError, [&] { top(ok, 0); }) ==
          "cdist_top_k requires a normalized (similarity) scorer that returns a float in [0, 1].");
    CHECK(error_text(PyExc_NotImplementedError, [&] { top(eval("[b'x' * 257]"), 1); }) ==
          "cdist_top_k: query 0 length 257 > SIMD cap 256");
    // Top-k checks Hamming lengths across the query list itself, because here it is also the
    // target list.
    CHECK(error_text(PyExc_ValueError, [&] { top(eval("[b'a', b'ab']"), 5); }) ==
          "Hamming requires equal-length inputs (query 0 length 1, query 1 length 2)");

    auto above = [&](int scorer, double threshold) {
        cdist_threshold::cdist_threshold_impl(scalar, ok, ok, scorer, threshold, nb::none(), 1,
                                              default_jw);
    };
    // Id 10 is a raw distance and is refused. Id -1 is not a known id and raises a different
    // error.
    CHECK(error_text(PyExc_ValueError, [&] { above(10, 0.5); }) ==
          "cdist_above_threshold requires a normalized (similarity) scorer that returns a float "
          "in [0, 1].");
    CHECK(error_text(PyExc_RuntimeError, [&] { above(-1, 0.5); }) ==
          "cdist: unexpected double-valued scorer (-1)");
    // Thresholds below 0, above 1 and NaN all fail the same range check.
    for (double bad : {-0.1, 1.5, std::nan("")})
        CHECK(error_text(PyExc_ValueError, [&] { above(1, bad); }) ==
              "threshold must be a float in [0, 1].");
}

// The registry maps objects to scorer ids by identity. Plain ints and int subclasses resolve by
// their value without a lookup.
TEST_CASE("scorer registry: identity keys, overwrite, strong references, ints bypass it") {
    ScorerRegistry &registry = scorer_registry();
    nb::object wrapper = eval("lambda: None");
    nb::object twin = eval("lambda: None");
    registry.insert(wrapper, 3);
    CHECK(resolve_scorer(wrapper) == std::optional<std::int32_t>(3));
    const std::size_t size = registry.size();
    // Inserting a key that is already present overwrites its id and adds no entry.
    registry.insert(wrapper, 9);
    CHECK(resolve_scorer(wrapper) == std::optional<std::int32_t>(9));
    CHECK(registry.size() == size);
    // twin has the same source text as wrapper but is a different object, so it has no entry.
    CHECK(!resolve_scorer(twin));
    // wrapper's count already includes the registry's reference. Once twin is inserted, the two
    // counts match when the registry holds one strong reference per key.
    const Py_ssize_t refs = Py_REFCNT(wrapper.ptr());
    registry.insert(twin, 1);
    CHECK(Py_REFCNT(twin.ptr()) == refs); // one reference taken by the registry
    // True is an int, so it resolves to 1 by value. An IntEnum member resolves to its value, here
    // 3.
    CHECK(resolve_scorer(eval("True")) == std::optional<std::int32_t>(1));
    CHECK(resolve_scorer(eval("__import__('enum').IntEnum('S', 'A B C')(3)")) ==
          std::optional<std::int32_t>(3));
    // A registry entry for an int key has no effect, because int lookups never reach the registry.
    registry.insert(eval("True"), 5); // never consulted for ints
    CHECK(resolve_scorer(eval("True")) == std::optional<std::int32_t>(1));
    // A name string is neither an int nor a registered object, so it resolves to nothing.
    CHECK(!resolve_scorer(eval("'levenshtein'")));
}
