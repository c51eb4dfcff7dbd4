// The frame every pair metric runs through: the byte path over byte views, or the token path
// through prepare_pair and a 4 x 4 visit table by token width; and the per-target loop of the
// many-target forms built on it.
//
// A metric plugs in with a descriptor:
//
//     struct Indel {
//         using Result = std::uint64_t;
//         template <class T>
//         static Result core(const T *q, std::size_t m, const T *t, std::size_t n) {
//             return indel_distance(q, m, t, n);
//         }
//         [[noreturn]] static void raise_mismatched_token_widths() {
//             raise_runtime_error("indel: mismatched token widths from preprocess");
//         }
//     };
//
// Extra parameters (a cutoff, a prefix cap) follow n in `core` and are passed to
// evaluate_pair after the two objects; their types must be spelled the same in both places.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/errors.h"
#include "frame/prepare.h"
#include "frame/sequence_view.h"
#include "frame/small_buffer.h"

namespace tarnwick {

template <class R> struct PairOutcome {
    R value;
    std::size_t query_length; // tokens (bytes, code points or items) of each side
    std::size_t target_length;
};

template <class Metric, class... Extra>
using VisitEntry = typename Metric::Result (*)(const TokenVector &, const TokenVector &, Extra...);

// Entry 4 q + t: the core of that width on the diagonal, the metric's RuntimeError elsewhere.
template <class Metric, std::size_t Q, std::size_t T, class... Extra>
typename Metric::Result visit_entry(const TokenVector &query, const TokenVector &target,
                                    Extra... extra) {
    if constexpr (Q == T) {
        const auto &q = *std::get_if<Q>(&query);
        const auto &t = *std::get_if<T>(&target);
        return Metric::core(q.data(), q.size(), t.data(), t.size(), extra...);
    } else {
        Metric::raise_mismatched_token_widths();
    }
}

template <class Metric, class... Extra, std::size_t... I>
constexpr std::array<VisitEntry<Metric, Extra...>, 16> make_visit_table(std::index_sequence<I...>) {
    return {&visit_entry<Metric, I / 4, I % 4, Extra...>...};
}

template <class Metric, class... Extra>
inline constexpr std::array<VisitEntry<Metric, Extra...>, 16> visit_table =
    make_visit_table<Metric, Extra...>(std::make_index_sequence<16>{});

template <class Metric, class... Extra>
typename Metric::Result visit_metric(const TokenVector &query, const TokenVector &target,
                                     Extra... extra) {
    const std::size_t q = query.index(), t = target.index();
    if (q > 3 || t > 3)
        raise_runtime_error("unsupported kernel width");
    return visit_table<Metric, Extra...>[4 * q + t](query, target, extra...);
}

// One side of a str pair as code units of type T: its own storage when that already is
// sizeof(T) bytes per code point, else its code points widened into a buffer.
template <class T> class StrUnits {
  public:
    explicit StrUnits(const UnicodeStorage &text) {
        if (static_cast<std::size_t>(text.kind) == sizeof(T)) {
            data_ = static_cast<const T *>(text.data);
            return;
        }
        T *out = widened_.resize(text.length);
        if (text.kind == PyUnicode_1BYTE_KIND)
            widen(static_cast<const std::uint8_t *>(text.data), text.length, out);
        else
            widen(static_cast<const std::uint16_t *>(text.data), text.length, out);
        data_ = out;
    }
    const T *data() const { return data_; }

  private:
    template <class From> static void widen(const From *in, std::size_t n, T *out) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = in[i];
    }
    SmallBuffer<T, 128> widened_;
    const T *data_;
};

template <class T, class Metric, class... Extra>
PairOutcome<typename Metric::Result>
evaluate_str_pair_at(const UnicodeStorage &query, const UnicodeStorage &target, Extra... extra) {
    const StrUnits<T> q(query), t(target);
    return {Metric::core(q.data(), query.length, t.data(), target.length, extra...), query.length,
            target.length};
}

// Item values narrowed to T: values in T's range, or any int64 bit pattern for 64 bits.
template <class T, class Metric, class... Extra>
PairOutcome<typename Metric::Result>
evaluate_plain_items_at(const PlainItems &query, const PlainItems &target, Extra... extra) {
    SmallBuffer<T, 64> q(query.size()), t(target.size());
    for (std::size_t i = 0; i < query.size(); ++i)
        q.data()[i] = static_cast<T>(query.values()[i]);
    for (std::size_t j = 0; j < target.size(); ++j)
        t.data()[j] = static_cast<T>(target.values()[j]);
    return {Metric::core(q.data(), query.size(), t.data(), target.size(), extra...), query.size(),
            target.size()};
}

// One pair: the 8-bit core straight on the objects' storage when both are byte-viewable;
// two str objects in place at the wider of their storage widths; two sequences of plain
// items (PlainItems) by their values at the narrowest width that holds them all. The cores
// only compare symbols, so any equality-preserving tokens at any width give the encoder's
// result. Every other pair takes the core of the width prepare_pair chose. The PreparedPair
// (and the item references it holds) is gone before the caller converts the result, also
// when the core throws.
template <class Metric, class... Extra>
PairOutcome<typename Metric::Result> evaluate_pair(PyObject *query, PyObject *target,
                                                   Extra... extra) {
    const int query_kind = byte_view_kind(query);
    const int target_kind = byte_view_kind(target);
    if (query_kind != 0 && target_kind != 0) {
        const ByteView q = byte_view(query, query_kind);
        const ByteView t = byte_view(target, target_kind);
        return {Metric::core(q.data, q.size, t.data, t.size, extra...), q.size, t.size};
    }
    if (PyUnicode_Check(query) && PyUnicode_Check(target)) {
        const UnicodeStorage q = unicode_storage(query);
        const UnicodeStorage t = unicode_storage(target);
        switch (q.kind > t.kind ? q.kind : t.kind) {
        case PyUnicode_1BYTE_KIND:
            return evaluate_str_pair_at<std::uint8_t, Metric>(q, t, extra...);
        case PyUnicode_2BYTE_KIND:
            return evaluate_str_pair_at<std::uint16_t, Metric>(q, t, extra...);
        default:
            return evaluate_str_pair_at<std::uint32_t, Metric>(q, t, extra...);
        }
    }
    PlainItems query_items, target_items;
    if (query_items.read(query) && target_items.read(target) &&
        query_items.comparable(target_items)) {
        const std::int64_t low = std::min(query_items.lowest(), target_items.lowest());
        const std::int64_t high = std::max(query_items.highest(), target_items.highest());
        if (low >= 0 && high <= UINT8_MAX)
            return evaluate_plain_items_at<std::uint8_t, Metric>(query_items, target_items,
                                                                 extra...);
        if (low >= 0 && high <= UINT16_MAX)
            return evaluate_plain_items_at<std::uint16_t, Metric>(query_items, target_items,
                                                                  extra...);
        if (low >= 0 && high <= UINT32_MAX)
            return evaluate_plain_items_at<std::uint32_t, Metric>(query_items, target_items,
                                                                  extra...);
        return evaluate_plain_items_at<std::uint64_t, Metric>(query_items, target_items, extra...);
    }
    const PreparedPair pair = prepare_pair(query, target, 1, -1, -1, -1, 0);
    return {visit_metric<Metric, Extra...>(pair.query_tokens, pair.target_tokens, extra...),
            token_count(pair.query_tokens), token_count(pair.target_tokens)};
}

// One pair's distance mapped by normalize(d, query length, target length).
template <class Metric, class Normalize, class... Extra>
double pair_normalized(PyObject *query, PyObject *target, Normalize normalize, Extra... extra) {
    const auto r = evaluate_pair<Metric, Extra...>(query, target, extra...);
    return normalize(r.value, r.query_length, r.target_length);
}

// Every target in order through evaluate_pair; sink(i, outcome) stores the value. The query
// is frozen once (InputHold) and encoded afresh against each target.
template <class Metric, class Sink, class... Extra>
void for_each_target_pair(PyObject *query, const SequenceView &targets, Sink &&sink,
                          Extra... extra) {
    if (targets.size() == 0)
        return;
    const InputHold held(query);
    for (std::size_t i = 0; i < targets.size(); ++i)
        sink(i, evaluate_pair<Metric, Extra...>(held.get(), targets[i], extra...));
}

// Distances of every target, in target order.
template <class Metric, class... Extra>
std::vector<std::int64_t> per_target_distances(PyObject *query, const SequenceView &targets,
                                               Extra... extra) {
    std::vector<std::int64_t> out(targets.size());
    for_each_target_pair<Metric>(
        query, targets,
        [&](std::size_t i, const PairOutcome<typename Metric::Result> &r) {
            out[i] = static_cast<std::int64_t>(r.value);
        },
        extra...);
    return out;
}

// Distances mapped by normalize(d, query length, target length).
template <class Metric, class Normalize, class... Extra>
std::vector<double> per_target_normalized(PyObject *query, const SequenceView &targets,
                                          Normalize normalize, Extra... extra) {
    std::vector<double> out(targets.size());
    for_each_target_pair<Metric>(
        query, targets,
        [&](std::size_t i, const PairOutcome<typename Metric::Result> &r) {
            out[i] = normalize(r.value, r.query_length, r.target_length);
        },
        extra...);
    return out;
}

// Values that already are the scores (similarities), stored as they come.
template <class Metric, class... Extra>
std::vector<double> per_target_values(PyObject *query, const SequenceView &targets,
                                      Extra... extra) {
    std::vector<double> out(targets.size());
    for_each_target_pair<Metric>(
        query, targets,
        [&](std::size_t i, const PairOutcome<typename Metric::Result> &r) {
            out[i] = static_cast<double>(r.value);
        },
        extra...);
    return out;
}

} // namespace tarnwick
