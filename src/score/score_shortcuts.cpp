// Closed-form linear-gap scores, local and global, on channel codes and on tokens.
#include "score/score_shortcuts.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "metrics/indel.h"

namespace tarnwick {

namespace {

// A declined shortcut carries no score: the false flag tells the caller to run the kernel, and its
// 0 must not be read.
constexpr ScoreShortcut decline{0, false};
constexpr ScoreShortcut known(std::int64_t score) { return {score, true}; }

// Equal length and equal bytes; callers reach it only with both sides nonempty.
template <class T> bool identical(const T *a, std::size_t m, const T *b, std::size_t n) {
    return m == n && std::memcmp(a, b, m * sizeof(T)) == 0;
}

// One-byte symbols always fit the 256-entry marking table; wider symbols above 255 would not.
template <class T> bool above_byte(T symbol) {
    if constexpr (sizeof(T) == 1)
        return false;
    else
        return symbol > 255;
}

// Whether the two sides share a symbol: the shorter side marks its symbols, the longer one is
// scanned. A symbol above 255 on either side counts as shared, so it never proves the sides
// disjoint.
template <class T> bool share_a_symbol(const T *a, std::size_t m, const T *b, std::size_t n) {
    const T *marking = a, *scanning = b;
    std::size_t marked = m, scanned = n;
    if (n < m) {
        std::swap(marking, scanning);
        std::swap(marked, scanned);
    }
    // Indexed by the low byte, which is exact because any symbol above 255 has already returned
    // true; for example a = {3, 5}, b = {7, 5, 9} marks 3 and 5, then stops at the 5 in b.
    bool present[256] = {};
    for (std::size_t i = 0; i < marked; ++i) {
        if (above_byte(marking[i]))
            return true;
        present[static_cast<std::uint8_t>(marking[i])] = true;
    }
    for (std::size_t i = 0; i < scanned; ++i)
        if (above_byte(scanning[i]) || present[static_cast<std::uint8_t>(scanning[i])])
            return true;
    return false;
}

// The common subsequence of a pair, computed on first request only.
template <class T> class LazyLcs {
  public:
    LazyLcs(const T *a, std::size_t m, const T *b, std::size_t n) : a_(a), b_(b), m_(m), n_(n) {}
    // Computed on the first call and cached, so local and global rules that share one instance pay
    // for it once; the arrays must outlive the object.
    std::int64_t operator()() {
        if (!length_)
            length_ = static_cast<std::int64_t>(bit_parallel_lcs_length(a_, m_, b_, n_));
        return *length_;
    }

  private:
    const T *a_, *b_;
    std::size_t m_, n_;
    std::optional<std::int64_t> length_;
};

template <class T>
ScoreShortcut local_rules(const T *q, std::size_t m, const T *t, std::size_t n, std::int64_t match,
                          std::int64_t mismatch, std::int64_t gap, LazyLcs<T> &lcs) {
    // An empty side leaves only the empty local alignment, which scores 0.
    if (m == 0 || n == 0)
        return known(0);
    // With no positive substitution and no positive gap, no cell rises above 0; with a positive
    // gap, only the uniform case gets a closed form here.
    if (match <= 0 && mismatch <= 0) {
        if (gap <= 0)
            return known(0);
        return match == mismatch ? known(sw_uniform_pair_score(m, n, match, gap)) : decline;
    }
    if (match == mismatch)
        return known(sw_uniform_pair_score(m, n, match, gap));
    if (match > 0 && match >= std::max<std::int64_t>(mismatch, 0)) {
        if (gap > 0)
            return decline;
        if (identical(q, m, t, n))
            return known(static_cast<std::int64_t>(m) * match);
    }
    // With free gaps, a mismatch never beats two gaps, so the score is match times the common
    // subsequence: q = ABC, t = AC, match 2 gives 2 x 2 = 4.
    if (gap == 0 && match > 0 && mismatch <= 0)
        return known(match * lcs());
    // The gap is below 0 here, so a positive cell needs a matching pair; sides that share no
    // symbol score 0, and otherwise the kernel decides.
    if (gap <= 0 && mismatch <= 0 && match > 0)
        return share_a_symbol(q, m, t, n) ? decline : known(0);
    return decline;
}

template <class T>
ScoreShortcut global_rules(const T *q, std::size_t m, const T *t, std::size_t n, std::int64_t match,
                           std::int64_t mismatch, std::int64_t gap, LazyLcs<T> &lcs) {
    const std::int64_t total = static_cast<std::int64_t>(m + n);
    // Every symbol of the other side goes to a gap: m = 0, n = 3, gap = -2 gives -6.
    if (m == 0 || n == 0)
        return known(gap * total);
    if (match == mismatch) {
        // Pair as many symbols as possible when a pair beats two gaps.
        if (match < 2 * gap)
            return known(gap * total);
        // Example: m = 3, n = 5, match = 1, gap = -1 pairs 3 symbols and gaps 2, scoring 3 - 2 =
        // 1.
        const std::int64_t pairs = static_cast<std::int64_t>(std::min(m, n));
        return known(match * pairs + gap * (total - 2 * pairs));
    }
    // Unlike the local rules, match need not be positive here; it only has to be at least mismatch
    // and at least 0.
    if (match >= std::max<std::int64_t>(mismatch, 0)) {
        if (gap > 0)
            return decline;
        if (identical(q, m, t, n))
            return known(static_cast<std::int64_t>(m) * match);
    }
    // Free gaps reduce the global score to match times the common subsequence, as in the local
    // rules.
    if (gap == 0 && match > 0 && mismatch <= 0 && mismatch < match)
        return known(match * lcs());
    return decline;
}

} // namespace

// Local score when every pair scores s: with m = 2, n = 3, s = 1 and gap = 1, s is below 2 x gap,
// so the result is max(1 + 1 x 3, 1 x 4) = 4.
std::int64_t sw_uniform_pair_score(std::uint64_t m, std::uint64_t n, std::int64_t s,
                                   std::int64_t gap) {
    if (m == 0 || n == 0)
        return 0;
    const std::int64_t pairs = static_cast<std::int64_t>(std::min(m, n));
    const std::int64_t total = static_cast<std::int64_t>(m + n);
    if (gap <= 0)
        return s > 0 ? s * pairs : 0;
    if (s <= 0)
        return gap * (total - 1);
    // When one pair is worth at least two gaps, all min(m, n) pairs are taken and the remaining
    // symbols go to gaps.
    if (s >= 2 * gap)
        return s * pairs + gap * (total - 2 * pairs);
    return std::max(s + gap * (total - 2), gap * (total - 1));
}

template <class T>
ScoreShortcut sw_score_shortcut(const T *query, std::size_t m, const T *target, std::size_t n,
                                std::int64_t match, std::int64_t mismatch, std::int64_t gap) {
    // Each one-sided entry builds its own lazy common subsequence, which is computed only if a
    // rule reaches it.
    LazyLcs<T> lcs(query, m, target, n);
    return local_rules(query, m, target, n, match, mismatch, gap, lcs);
}

template <class T>
ScoreShortcut nw_score_shortcut(const T *query, std::size_t m, const T *target, std::size_t n,
                                std::int64_t match, std::int64_t mismatch, std::int64_t gap) {
    LazyLcs<T> lcs(query, m, target, n);
    return global_rules(query, m, target, n, match, mismatch, gap, lcs);
}

// The rules are defined only in this file, so only these four unsigned token types can be linked
// against.
#define TARNWICK_SHORTCUTS_OF(T)                                                                   \
    template ScoreShortcut sw_score_shortcut(const T *, std::size_t, const T *, std::size_t,       \
                                             std::int64_t, std::int64_t, std::int64_t);            \
    template ScoreShortcut nw_score_shortcut(const T *, std::size_t, const T *, std::size_t,       \
                                             std::int64_t, std::int64_t, std::int64_t);
TARNWICK_SHORTCUTS_OF(std::uint8_t)
TARNWICK_SHORTCUTS_OF(std::uint16_t)
TARNWICK_SHORTCUTS_OF(std::uint32_t)
TARNWICK_SHORTCUTS_OF(std::uint64_t)
#undef TARNWICK_SHORTCUTS_OF

ScoreShortcut farrar_sw_score_shortcut(const std::uint8_t *query, std::size_t m,
                                       const std::uint8_t *target, std::size_t n,
                                       std::int64_t match, std::int64_t mismatch,
                                       std::int64_t gap) {
    // Channel codes are bytes, so these entries use the 8-bit instantiation.
    return sw_score_shortcut(query, m, target, n, match, mismatch, gap);
}

ScoreShortcut farrar_nw_score_shortcut(const std::uint8_t *query, std::size_t m,
                                       const std::uint8_t *target, std::size_t n,
                                       std::int64_t match, std::int64_t mismatch,
                                       std::int64_t gap) {
    return nw_score_shortcut(query, m, target, n, match, mismatch, gap);
}

LinearShortcuts farrar_linear_score_shortcuts(const std::uint8_t *query, std::size_t m,
                                              const std::uint8_t *target, std::size_t n,
                                              std::int64_t match, std::int64_t mismatch,
                                              std::int64_t gap) {
    // One LazyLcs serves both rule sets, so the common subsequence is computed at most once per
    // pair.
    LazyLcs<std::uint8_t> lcs(query, m, target, n);
    return {local_rules(query, m, target, n, match, mismatch, gap, lcs),
            global_rules(query, m, target, n, match, mismatch, gap, lcs)};
}

} // namespace tarnwick
