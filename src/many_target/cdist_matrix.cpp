// cdist: the full score matrix of every query against every target.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "frame/errors.h"
#include "many_target/cdist.h"
#include "many_target/packed_rows.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

} // namespace

// A huge page is zeroed whole at its first touch, and the rows then fill it over the next
// milliseconds, so its lines wait in the cache meanwhile; a matrix beyond the last-level cache
// would fetch them back, and there (measured) the first touches of small pages cost less.
// Up to that size the 512-fold fewer faults win.
std::size_t huge_page_limit() {
    static const std::size_t limit = [] {
        const long reported = sysconf(_SC_LEVEL3_CACHE_SIZE);
        const std::size_t cache = reported > 0 ? static_cast<std::size_t>(reported) : 0;
        return std::max(cache, std::size_t{256} << 20);
    }();
    return limit;
}

namespace {

// The block of the last matrix freed, up to `retained_limit`, kept for the next one. Memory
// this process frees goes back to the system, and on a virtual machine the host may take the
// freed blocks back too: faulting them in again cost the next call milliseconds per huge page,
// at random (measured: a 51 MB matrix from 3 ms to 140 ms). A matrix that the next call reuses
// never faults at all; a rows-overwrite-every-cell matrix needs no zeroing either.
constexpr std::size_t retained_limit = std::size_t{128} << 20;

struct RetainedBlock {
    std::mutex mutex;
    void *cells = nullptr;
    std::size_t bytes = 0;
};

RetainedBlock &retained_block() {
    static RetainedBlock *block = new RetainedBlock; // never destroyed: frees may come late
    return *block;
}

std::size_t rounded_to_huge_pages(std::size_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - huge_page_bytes)
        throw std::bad_alloc();
    return (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
}

} // namespace

void *allocate_matrix_bytes(std::size_t bytes) {
    if (bytes < huge_page_bytes)
        return ::operator new(bytes);
    const std::size_t rounded = rounded_to_huge_pages(bytes);
    const bool huge = rounded <= huge_page_limit();
    if (rounded <= retained_limit) {
        RetainedBlock &block = retained_block();
        void *reused = nullptr, *stale = nullptr;
        {
            const std::lock_guard<std::mutex> lock(block.mutex);
            // Reused when it fits and is not more than twice the size asked for.
            if (block.cells && block.bytes >= rounded && block.bytes / 2 <= rounded)
                reused = block.cells;
            else
                stale = block.cells;
            block.cells = nullptr;
            block.bytes = 0;
        }
        std::free(stale);
        if (reused)
            return reused;
    }
    void *cells = std::aligned_alloc(huge_page_bytes, rounded);
    if (!cells)
        throw std::bad_alloc();
    // Said either way, so that a system that gives huge pages to every region does not give
    // them to a matrix that small pages serve better.
    madvise(cells, rounded, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return cells;
}

void free_matrix_bytes(void *cells, std::size_t bytes) noexcept {
    if (bytes < huge_page_bytes) {
        ::operator delete(cells);
        return;
    }
    const std::size_t rounded = (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
    if (rounded <= retained_limit) {
        RetainedBlock &block = retained_block();
        void *stale;
        {
            const std::lock_guard<std::mutex> lock(block.mutex);
            stale = block.cells;
            block.cells = cells;
            block.bytes = rounded;
        }
        std::free(stale);
        return;
    }
    std::free(cells);
}

namespace cdist_detail {

void raise_format(PyObject *type, const char *format, ...) {
    va_list args;
    va_start(args, format);
    PyErr_FormatV(type, format, args);
    va_end(args);
    raise_pending_error();
}

void check_simd_cap(const SequenceSnapshot &elements, const char *format) {
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements.lengths[i] > cdist_simd_cap)
            raise_format(PyExc_NotImplementedError, format, i,
                         static_cast<std::size_t>(elements.lengths[i]),
                         static_cast<std::size_t>(cdist_simd_cap));
}

void check_hamming_lengths(const SequenceSnapshot &queries, const SequenceSnapshot &targets,
                           bool symmetric, const char *query_format, const char *target_format) {
    const std::uint64_t nq = queries.size();
    const std::uint64_t nt = symmetric ? 0 : targets.size();
    if (nq == 0 && nt == 0)
        return;
    const std::uint64_t reference = nq > 0 ? queries.lengths[0] : targets.lengths[0];
    for (std::uint64_t i = 1; i < nq; ++i)
        if (queries.lengths[i] != reference)
            raise_format(PyExc_ValueError, query_format, static_cast<std::size_t>(reference),
                         static_cast<std::size_t>(i), static_cast<std::size_t>(queries.lengths[i]));
    for (std::uint64_t j = 0; j < nt; ++j)
        if (targets.lengths[j] != reference)
            raise_format(PyExc_ValueError, target_format, static_cast<std::size_t>(reference),
                         static_cast<std::size_t>(j), static_cast<std::size_t>(targets.lengths[j]));
}

std::uint64_t total_work_units(const SequenceSnapshot &queries, const SequenceSnapshot &targets,
                               bool symmetric) {
    std::uint64_t total = 0;
    const std::uint64_t nt = targets.size();
    for (std::uint64_t i = 0; i < queries.size(); ++i) {
        const std::uint64_t j0 = symmetric ? i + 1 : 0;
        if (j0 < nt)
            total += row_work_units(queries.lengths[i], targets.lengths.data() + j0, nt - j0);
    }
    return total;
}

} // namespace cdist_detail

namespace cdist_simd {

namespace {

using cdist_detail::raise_format;

// The cells are left uninitialised: the rows write every one of them (a symmetric row
// also writes its diagonal cell), and no failure path exports the matrix.
template <class T>
std::unique_ptr<MatrixCells<T>> matrix_cells(std::uint64_t rows, std::uint64_t cols) {
    std::uint64_t count = 0;
    if (__builtin_mul_overflow(rows, cols, &count) || count > MatrixCells<T>().max_size())
        raise_value_error("cannot create std::vector larger than max_size()");
    try {
        return std::make_unique<MatrixCells<T>>(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        raise_memory_error();
    }
}

// A symmetric call computes the upper triangle row by row and copies it into the lower
// one strip by strip: writing cell (j, i) beside each computed (i, j) would scatter one
// write per cell across rows that other workers are writing too.
constexpr std::uint64_t mirror_strip_rows = 32;

// Copies (i, j) to (j, i) for the rows i of strip `strip` and every j > i, in square
// tiles so that both the rows read and the rows written stay in cache.
template <class T> void mirror_strip(T *cells, std::uint64_t n, std::uint64_t strip) {
    const std::uint64_t i0 = strip * mirror_strip_rows;
    const std::uint64_t i1 = std::min(n, i0 + mirror_strip_rows);
    for (std::uint64_t j0 = i0; j0 < n; j0 += mirror_strip_rows) {
        const std::uint64_t j1 = std::min(n, j0 + mirror_strip_rows);
        for (std::uint64_t i = i0; i < i1; ++i)
            for (std::uint64_t j = std::max(j0, i + 1); j < j1; ++j)
                cells[j * n + i] = cells[i * n + j];
    }
}

// Counts the finished rows of each strip; whoever finishes a strip's last row mirrors it.
class StripMirror {
  public:
    StripMirror(const CdistRowContext &context, std::uint64_t n)
        : context_(context), n_(n),
          pending_(context.symmetric ? (n + mirror_strip_rows - 1) / mirror_strip_rows : 0) {
        for (std::uint64_t s = 0; s < pending_.size(); ++s)
            pending_[s].store(std::min(mirror_strip_rows, n - s * mirror_strip_rows),
                              std::memory_order_relaxed);
    }

    // Called after row `row` is written; the release/acquire pair on the strip's count
    // makes every row of the strip visible to the thread that mirrors it.
    void row_done(std::uint64_t row) {
        if (pending_.empty())
            return;
        const std::uint64_t strip = row / mirror_strip_rows;
        if (pending_[strip].fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        if (context_.float_cells)
            mirror_strip(context_.float_cells, n_, strip);
        else
            mirror_strip(context_.int_cells, n_, strip);
    }

  private:
    const CdistRowContext &context_;
    std::uint64_t n_;
    std::vector<std::atomic<std::uint64_t>> pending_;
};

std::uint64_t row_units(const CdistRowContext &c, std::uint64_t row) {
    const std::uint64_t nt = c.targets->size();
    const std::uint64_t j0 = c.symmetric ? row + 1 : 0;
    return j0 < nt
               ? row_work_units(c.queries->lengths[row], c.targets->lengths.data() + j0, nt - j0)
               : 0;
}

// The rows of a call in blocks: one row at a time through cdist_row, or with packed targets a
// tile of rows computed together into rows indexed by target and then written to the matrix,
// each cell once.
class RowBlocks {
  public:
    struct Scratch {
        PackedRows::Scratch packed;
        std::vector<std::int64_t> raw_int;
        std::vector<double> raw_jaro;
    };

    RowBlocks(const CdistRowContext &context, const PackedRows &packed)
        : context_(context), packed_(packed),
          direct_(context.scorer == 0 || context.scorer == 2 || context.scorer == 8 ||
                  context.scorer == 6),
          rows_per_block_(packed.active() ? tile_rows(context.targets->size()) : 1),
          count_((context.queries->size() + rows_per_block_ - 1) / rows_per_block_) {}

    std::uint64_t count() const { return count_; }

    // The order in which several workers take the blocks: one block of every 2 MiB page of
    // the matrix before a second block of any, so that workers running at the same time
    // fault different pages (two first touches of one huge page would both zero it).
    std::vector<std::uint64_t> spread_order() const {
        const std::uint64_t block_bytes =
            rows_per_block_ * context_.targets->size() * sizeof(std::int64_t);
        const std::uint64_t per_page =
            std::max<std::uint64_t>(1, huge_page_bytes / std::max<std::uint64_t>(block_bytes, 1));
        const std::uint64_t pages = (count_ + per_page - 1) / per_page;
        std::vector<std::uint64_t> order;
        order.reserve(count_);
        for (std::uint64_t j = 0; j < per_page; ++j)
            for (std::uint64_t p = 0; p < pages; ++p)
                if (p * per_page + j < count_)
                    order.push_back(p * per_page + j);
        return order;
    }

    // Computes block `block`; returns its rows [first, last).
    std::pair<std::uint64_t, std::uint64_t> compute(std::uint64_t block, Scratch &s) const {
        const std::uint64_t nq = context_.queries->size();
        const std::uint64_t first = block * rows_per_block_;
        const std::uint64_t last = std::min(nq, first + rows_per_block_);
        if (!packed_.active()) {
            for (std::uint64_t row = first; row < last; ++row)
                cdist_row(context_, row);
            return {first, last};
        }
        const SequenceSnapshot &qs = *context_.queries;
        const SequenceSnapshot &ts = *context_.targets;
        const std::uint64_t nt = ts.size(), rows = last - first;
        const std::uint8_t *queries[PackedRows::max_tile_rows];
        std::uint64_t lengths[PackedRows::max_tile_rows];
        for (std::uint64_t r = 0; r < rows; ++r) {
            queries[r] = qs.data[first + r];
            lengths[r] = qs.lengths[first + r];
        }
        // A symmetric row wants only the columns past its own diagonal.
        const std::uint64_t wanted = context_.symmetric ? first + 1 : 0;
        // Raw values that already are the cells go straight into the matrix rows; the others
        // (and every symmetric row) pass through rows of the scratch.
        const bool direct = direct_ && !context_.symmetric;
        std::int64_t *raw_int[PackedRows::max_tile_rows] = {};
        double *raw_jaro[PackedRows::max_tile_rows] = {};
        if (packed_.jaro()) {
            if (!direct)
                s.raw_jaro.resize(rows * nt);
            for (std::uint64_t r = 0; r < rows; ++r)
                raw_jaro[r] = direct ? context_.float_cells + (first + r) * nt
                                     : s.raw_jaro.data() + r * nt;
            packed_.jaro_values(s.packed, queries, lengths, rows, wanted, raw_jaro);
        } else {
            if (!direct)
                s.raw_int.resize(rows * nt);
            for (std::uint64_t r = 0; r < rows; ++r)
                raw_int[r] = direct ? context_.int_cells + (first + r) * nt
                                    : s.raw_int.data() + r * nt;
            packed_.distances(s.packed, queries, lengths, rows, wanted, raw_int);
        }
        if (direct)
            return {first, last};
        for (std::uint64_t r = 0; r < rows; ++r) {
            const std::uint64_t row = first + r;
            const std::uint64_t j0 = context_.symmetric ? row + 1 : 0;
            std::int64_t *int_cells = context_.int_cells ? context_.int_cells + row * nt : nullptr;
            double *float_cells = context_.float_cells ? context_.float_cells + row * nt : nullptr;
            if (context_.symmetric) {
                if (float_cells)
                    float_cells[row] = 1.0;
                else
                    int_cells[row] = 0;
            }
            finish_packed_row(context_.scorer, queries[r], lengths[r], ts, j0, raw_int[r],
                              raw_jaro[r], context_.jw, int_cells, float_cells);
        }
        return {first, last};
    }

  private:
    // Rows per tile: as many as keep the tile's raw rows within about 512 KiB.
    static std::uint64_t tile_rows(std::uint64_t nt) {
        const std::uint64_t fit = (std::uint64_t{1} << 16) / std::max<std::uint64_t>(nt, 1);
        return std::clamp<std::uint64_t>(fit, 1, PackedRows::max_tile_rows);
    }

    const CdistRowContext &context_;
    const PackedRows &packed_;
    bool direct_; // the raw values are the cells (distances, Jaro)
    std::uint64_t rows_per_block_;
    std::uint64_t count_;
};

} // namespace

CdistMatrix cdist_impl(const RowKernels &kernels, nb::handle queries, nb::handle targets,
                       std::int32_t scorer, nb::handle tqdm, std::uint64_t cpu_count,
                       const JaroWinklerParams &jw) {
    const bool symmetric = queries.ptr() == targets.ptr();
    SequenceSnapshot query_snapshot, target_snapshot;
    if (!snapshot(queries.ptr(), query_snapshot))
        raise_not_implemented_error(
            "cdist currently requires all queries to be byte-compatible (bytes / 1-byte "
            "unicode). Wider unicode is not yet supported.");
    if (!symmetric && !snapshot(targets.ptr(), target_snapshot))
        raise_not_implemented_error(
            "cdist currently requires all targets to be byte-compatible (bytes / 1-byte "
            "unicode). Wider unicode is not yet supported.");
    const SequenceSnapshot &qs = query_snapshot;
    const SequenceSnapshot &ts = symmetric ? query_snapshot : target_snapshot;
    const std::uint64_t nq = qs.size(), nt = ts.size();

    cdist_detail::check_simd_cap(qs, "cdist: query %zu has length %zu, above the SIMD cap of %zu");
    if (!symmetric)
        cdist_detail::check_simd_cap(
            ts, "cdist: target %zu has length %zu, above the SIMD cap of %zu");
    if (scorer == 4 || scorer == 5)
        cdist_detail::check_hamming_lengths(
            qs, ts, symmetric,
            "Hamming requires equal-length inputs (query 0 has length %zu, query %zu has "
            "length %zu)",
            "Hamming requires equal-length inputs (query 0 has length %zu, target %zu has "
            "length %zu)");
    if (scorer < 0 || scorer > 11)
        raise_format(PyExc_RuntimeError, "cdist: unexpected double-valued scorer (%d)", scorer);

    CdistMatrix matrix;
    matrix.rows = nq;
    matrix.cols = nt;
    const bool float_valued = scorer_is_float_valued(scorer);
    if (float_valued)
        matrix.floats = matrix_cells<double>(nq, nt);
    else
        matrix.ints = matrix_cells<std::int64_t>(nq, nt);

    nb::object bar;
    bool progress = false;
    if (!tqdm.is_none()) {
        const std::uint64_t total = cdist_detail::total_work_units(qs, ts, symmetric);
        PyObject *opened = progress_open(tqdm.ptr(), total);
        if (!opened)
            raise_pending_error();
        bar = nb::steal(opened);
        progress = !bar.is_none();
    }

    const CdistRowContext context{&kernels,
                                  symmetric,
                                  &qs,
                                  &ts,
                                  scorer,
                                  jw,
                                  float_valued ? matrix.floats->data() : nullptr,
                                  float_valued ? nullptr : matrix.ints->data()};
    std::optional<StripMirror> mirror;
    try {
        mirror.emplace(context, nq);
    } catch (const std::bad_alloc &) {
        raise_memory_error();
    }
    // Rows go in blocks: one row each, or a tile of rows over the packed targets.
    const PackedRows packed(kernels, scorer, qs, ts);
    const RowBlocks blocks(context, packed);
    const std::uint64_t n = worker_count(cpu_count, nq);
    WorkerFailure failure;
    bool update_failed = false;

    if (n == 1) {
        ReleasedInterpreter released;
        try {
            RowBlocks::Scratch scratch;
            for (std::uint64_t block = 0; block < blocks.count() && !update_failed; ++block) {
                const auto [first, last] = blocks.compute(block, scratch);
                for (std::uint64_t row = first; row < last; ++row) {
                    mirror->row_done(row);
                    if (!progress)
                        continue;
                    const std::uint64_t units = row_units(context, row);
                    if (units == 0)
                        continue;
                    ReleasedInterpreter::Reacquired lock(released);
                    if (!progress_update(bar.ptr(), units)) {
                        update_failed = true;
                        break;
                    }
                }
            }
        } catch (...) {
            failure.record_current();
        }
    } else {
        std::atomic<std::uint64_t> next_block{0};
        std::vector<std::uint64_t> order;
        try {
            order = blocks.spread_order();
        } catch (const std::bad_alloc &) {
            raise_memory_error();
        }
        std::atomic<bool> stop{false};
        ProgressQueue queue(n);
        std::vector<std::thread> workers;
        try {
            workers.reserve(n);
        } catch (const std::bad_alloc &) {
            raise_memory_error();
        } catch (const std::length_error &) {
            raise_memory_error();
        }
        auto worker = [&] {
            try {
                RowBlocks::Scratch scratch;
                while (!stop.load(std::memory_order_relaxed)) {
                    const std::uint64_t next = next_block.fetch_add(1);
                    if (next >= blocks.count())
                        break;
                    const auto [first, last] = blocks.compute(order[next], scratch);
                    for (std::uint64_t row = first; row < last; ++row) {
                        mirror->row_done(row);
                        // Without a progress object the calling thread only waits for the
                        // workers to end, so the rows are not announced; nor are rows
                        // without columns, whose zero units call no update.
                        if (progress)
                            if (const std::uint64_t units = row_units(context, row); units > 0)
                                queue.push(units);
                    }
                }
            } catch (...) {
                failure.record_current();
                stop.store(true);
            }
            queue.producer_done();
        };
        ReleasedInterpreter released;
        for (std::uint64_t w = 0; w < n; ++w) {
            try {
                workers.emplace_back(worker);
            } catch (...) {
                failure.record_current();
                stop.store(true);
                for (std::uint64_t missing = w; missing < n; ++missing)
                    queue.producer_done();
                break;
            }
        }
        update_failed = !forward_progress(queue, progress ? bar.ptr() : nullptr, released,
                                          stop);
        for (std::thread &thread : workers)
            thread.join();
    }
    if (update_failed)
        raise_pending_error();
    failure.raise_if_failed();

    if (progress) {
        PyObject *closed = PyObject_CallMethod(bar.ptr(), "close", nullptr);
        if (!closed)
            raise_pending_error();
        Py_DECREF(closed);
    }
    return matrix;
}

} // namespace cdist_simd

} // namespace tarnwick
