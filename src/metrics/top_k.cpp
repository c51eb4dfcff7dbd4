// Top-k selection with a binary heap whose root is the worst kept entry.
#include "metrics/top_k.h"

#include <cstddef>

namespace nb = nanobind;

namespace tarnwick {

namespace {

template <class Score> struct TopKEntry {
    Score score;
    std::uint64_t index;
};

// Returns a new reference, a float for double scores and an int otherwise, or null with a Python
// error set.
template <class Score> PyObject *score_object(Score s) {
    if constexpr (std::is_same_v<Score, double>)
        return PyFloat_FromDouble(s);
    else
        return PyLong_FromLongLong(s);
}

// Each object is made only if the one before it succeeded, so on failure only those made are
// released before the pending Python error is thrown. The tuple steals score and index and takes
// its own reference to item; our tuple reference is dropped once the list holds one.
template <class Score> void append_entry(nb::list &out, PyObject *item, Score s, std::size_t j) {
    PyObject *score = score_object(s);
    PyObject *index = score ? PyLong_FromSize_t(j) : nullptr;
    PyObject *tuple = index ? PyTuple_New(3) : nullptr;
    if (!tuple) {
        Py_XDECREF(score);
        Py_XDECREF(index);
        throw nb::python_error();
    }
    PyTuple_SET_ITEM(tuple, 0, Py_NewRef(item));
    PyTuple_SET_ITEM(tuple, 1, score);
    PyTuple_SET_ITEM(tuple, 2, index);
    const int status = PyList_Append(out.ptr(), tuple);
    Py_DECREF(tuple);
    if (status != 0)
        throw nb::python_error();
}

// c(a, b) is true when a is worse than b.
template <class Score> class SelectionHeap {
  public:
    SelectionHeap(std::vector<TopKEntry<Score>> &h, bool larger_is_better)
        : h_(h), larger_(larger_is_better) {}

    // With larger_is_better this is true when a scores higher than b, otherwise when lower. No
    // parent satisfies it against its child, so the root holds the lowest-ranked kept entry.
    bool worse(const TopKEntry<Score> &a, const TopKEntry<Score> &b) const {
        return larger_ ? a.score > b.score : a.score < b.score;
    }

    // parent is computed before the bound check, but it is read only while hole > top, so value
    // never rises above top.
    void push_up(std::size_t hole, std::size_t top, TopKEntry<Score> value) {
        std::size_t parent = (hole - 1) / 2;
        while (hole > top && worse(h_[parent], value)) {
            h_[hole] = h_[parent];
            hole = parent;
            parent = (hole - 1) / 2;
        }
        h_[hole] = value;
    }

    // Moves the hole down to a leaf along the worse children, then pushes value up.
    void sift(std::size_t hole, std::size_t len, TopKEntry<Score> value) {
        const std::size_t top = hole;
        std::size_t child = hole;
        // Nodes below (len - 1) / 2 have two children. For len = 6, nodes 0 and 1 do, and node 2
        // has only child 5, which the step below handles.
        while (child < (len - 1) / 2) {
            child = 2 * child + 2;
            if (worse(h_[child], h_[child - 1]))
                --child;
            h_[hole] = h_[child];
            hole = child;
        }
        if (len % 2 == 0 && child == (len - 2) / 2) {
            child = 2 * child + 2;
            h_[hole] = h_[child - 1];
            hole = child - 1;
        }
        push_up(hole, top, value);
    }

  private:
    std::vector<TopKEntry<Score>> &h_;
    bool larger_;
};

template <class Score>
nb::list build(PyObject *const *items, const std::vector<Score> &scores, std::uint64_t k,
               bool larger_is_better) {
    nb::list out;
    const std::size_t n = scores.size();
    if (k == 0 || n == 0)
        return out;
    if (k >= n) {
        for (std::size_t j = 0; j < n; ++j)
            append_entry(out, items[j], scores[j], j);
        return out;
    }
    const std::size_t kk = static_cast<std::size_t>(k);
    std::vector<TopKEntry<Score>> h(kk);
    for (std::size_t j = 0; j < kk; ++j)
        h[j] = {scores[j], j};
    SelectionHeap<Score> heap(h, larger_is_better);
    // Heapifies from the last parent down to 0, so kk = 5 sifts node 1 and then node 0. h[p] is
    // passed by value because sift overwrites slot p first.
    if (kk >= 2)
        for (std::size_t p = (kk - 2) / 2 + 1; p-- > 0;)
            heap.sift(p, kk, h[p]);
    for (std::size_t i = kk; i < n; ++i) {
        const Score s = scores[i];
        const bool better = larger_is_better ? s > h[0].score : s < h[0].score;
        if (!better)
            continue;
        if (kk == 1) {
            h[0] = {s, i};
            continue;
        }
        // Replaces the root. The last entry is sifted into slots 0..kk-2, which overwrites the old
        // root, and then the new entry takes slot kk-1 and rises.
        const TopKEntry<Score> v = h[kk - 1];
        h[kk - 1] = h[0];
        heap.sift(0, kk - 1, v);
        h[kk - 1] = {s, i};
        heap.push_up(kk - 1, 0, h[kk - 1]);
    }
    for (std::size_t j = 0; j < kk; ++j)
        append_entry(out, items[h[j].index], h[j].score, h[j].index);
    return out;
}

} // namespace

nb::list build_top_k_list(PyObject *const *items, const std::vector<std::int64_t> &scores,
                          std::uint64_t k, bool larger_is_better) {
    return build(items, scores, k, larger_is_better);
}

nb::list build_top_k_list(PyObject *const *items, const std::vector<double> &scores,
                          std::uint64_t k, bool larger_is_better) {
    return build(items, scores, k, larger_is_better);
}

} // namespace tarnwick
