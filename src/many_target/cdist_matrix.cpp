// cdist: the full score matrix of every query against every target.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>

#include <sys/mman.h>
#include <unistd.h>

#include "frame/errors.h"
#include "many_target/cdist.h"
#include "many_target/packed_rows.h"
#include "many_target/retained_matrix.h"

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

// Initialised at load time without allocating, so that even the first release cannot fail, and
// never destroyed, since frees may come late in the process's exit.
constinit RetainedBlock the_retained_block;
static_assert(std::is_trivially_destructible_v<RetainedBlock>);

RetainedBlock &retained_block() { return the_retained_block; }

// `bytes` rounded up to whole huge pages; 0 when that does not fit a size.
std::size_t huge_page_multiple(std::size_t bytes) noexcept {
    if (bytes > std::numeric_limits<std::size_t>::max() - huge_page_bytes)
        return 0;
    return (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
}

// The retained block when it fits `bytes` (and is not more than twice the size asked for);
// otherwise the block is freed, so that a matrix it cannot serve is never allocated beside it.
void *take_retained(std::size_t bytes) noexcept {
    const std::size_t rounded = bytes < huge_page_bytes ? 0 : huge_page_multiple(bytes);
    RetainedBlock &block = retained_block();
    void *reused = nullptr, *stale = nullptr;
    {
        const std::lock_guard<std::mutex> lock(block.mutex);
        if (rounded != 0 && block.cells && block.bytes >= rounded && block.bytes / 2 <= rounded)
            reused = block.cells;
        else
            stale = block.cells;
        block.cells = nullptr;
        block.bytes = 0;
    }
    std::free(stale);
    return reused;
}

} // namespace

bool release_retained_matrix() noexcept {
    RetainedBlock &block = retained_block();
    void *stale;
    {
        const std::lock_guard<std::mutex> lock(block.mutex);
        stale = block.cells;
        block.cells = nullptr;
        block.bytes = 0;
    }
    std::free(stale);
    return stale != nullptr;
}

void *allocate_matrix_bytes(std::size_t bytes) {
    if (void *reused = take_retained(bytes))
        return reused;
    // Another thread may have freed a matrix into the block meanwhile.
    if (bytes < huge_page_bytes)
        return retry_without_retained([&] { return ::operator new(bytes); });
    const std::size_t rounded = huge_page_multiple(bytes);
    if (rounded == 0)
        throw std::bad_alloc();
    void *cells = retry_without_retained([&] {
        void *aligned = std::aligned_alloc(huge_page_bytes, rounded);
        if (!aligned)
            throw std::bad_alloc();
        return aligned;
    });
    // Said either way, so that a system that gives huge pages to every region does not give
    // them to a matrix that small pages serve better.
    madvise(cells, rounded, rounded <= huge_page_limit() ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return cells;
}

void free_matrix_bytes(void *cells, std::size_t bytes) noexcept {
    if (bytes < huge_page_bytes) {
        ::operator delete(cells);
        return;
    }
    const std::size_t rounded = huge_page_multiple(bytes);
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

namespace cdist_simd {

namespace {

// The cells are left uninitialised: the rows write every one of them (a symmetric row
// also writes its diagonal cell), and no failure path exports the matrix.
template <class T>
std::unique_ptr<MatrixCells<T>> matrix_cells(std::uint64_t rows, std::uint64_t cols) {
    std::uint64_t count = 0;
    if (__builtin_mul_overflow(rows, cols, &count) || count > MatrixCells<T>().max_size())
        raise_value_error("cannot create std::vector larger than max_size()");
    return allocate_or_raise(
        [&] { return std::make_unique<MatrixCells<T>>(static_cast<std::size_t>(count)); });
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
        : context_(context), packed_(packed), direct_(context.scorer == 0 || context.scorer == 2 ||
                                                      context.scorer == 8 || context.scorer == 6),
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
        const auto point_raw_rows = [&]<class T>(T *cells, std::vector<T> &scratch, T **raw) {
            if (!direct)
                scratch.resize(rows * nt);
            for (std::uint64_t r = 0; r < rows; ++r)
                raw[r] = direct ? cells + (first + r) * nt : scratch.data() + r * nt;
        };
        if (packed_.jaro()) {
            point_raw_rows(context_.float_cells, s.raw_jaro, raw_jaro);
            packed_.jaro_values(s.packed, queries, lengths, rows, wanted, raw_jaro);
        } else {
            point_raw_rows(context_.int_cells, s.raw_int, raw_int);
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

// A matrix of nq x nt cells, int64 or float64 by the scorer's class.
CdistMatrix allocate_matrix(std::int32_t scorer, std::uint64_t nq, std::uint64_t nt) {
    CdistMatrix matrix;
    matrix.rows = nq;
    matrix.cols = nt;
    if (scorer_is_float_valued(scorer))
        matrix.floats = matrix_cells<double>(nq, nt);
    else
        matrix.ints = matrix_cells<std::int64_t>(nq, nt);
    return matrix;
}

// Everything the workers of one call read or write: the snapshots, the matrix, the rows, their
// blocks, the order in which several workers take the blocks (empty: block by block) and the
// strips waiting to be mirrored. Held by a WorkerShared, which a child forked by a progress
// update leaves to the parent's workers.
struct CdistCall {
    SequenceSnapshot queries;
    SequenceSnapshot targets; // unused when symmetric: the queries serve as targets
    CdistMatrix matrix;
    CdistRowContext context{};
    std::optional<StripMirror> mirror;
    std::optional<PackedRows> packed;
    std::optional<RowBlocks> blocks;
    std::vector<std::uint64_t> order;

    void drop_python_references() {
        Py_CLEAR(queries.tuple);
        Py_CLEAR(targets.tuple);
    }
};

// The body of each worker: blocks until none is left; each finished row counts towards its
// strip's mirror and reports its units.
void cdist_worker(CdistCall &call, WorkerPool &pool, ProgressReport &report) {
    RowBlocks::Scratch scratch;
    std::uint64_t next = 0;
    while (pool.take(next)) {
        const std::uint64_t block = call.order.empty() ? next : call.order[next];
        // A block writes its cells afresh, so it can run again after a failed allocation.
        const auto [first, last] =
            retry_without_retained([&] { return call.blocks->compute(block, scratch); });
        for (std::uint64_t row = first; row < last; ++row) {
            call.mirror->row_done(row);
            if (report.on())
                report(row_units(call.context, row));
        }
    }
}

// The error of a child forked by the bar's constructor or an update.
#define CDIST_FORKED_TEXT                                                                          \
    "this cdist call belongs to the process that started it; it cannot go on in a forked child"

// Computes every row of the matrix on max(1, min(cpu_count, queries)) workers (one works on
// the calling thread), reporting to `bar` (null: none). Called with the interpreter lock held;
// returns with it held.
void fill_matrix(CdistCall &call, std::uint64_t cpu_count, PyObject *bar) {
    const CdistRowContext &context = call.context;
    const SequenceSnapshot &qs = *context.queries;
    // Rows go in blocks: one row each, or a tile of rows over the packed targets.
    allocate_or_raise([&] {
        call.mirror.emplace(context, qs.size());
        call.packed.emplace(*context.kernels, context.scorer, qs, *context.targets);
    });
    const RowBlocks &blocks = call.blocks.emplace(context, *call.packed);
    const std::uint64_t n = worker_count(cpu_count, qs.size());
    if (n > 1)
        call.order = allocate_or_raise([&] { return blocks.spread_order(); });
    CdistCall *const shared = &call;
    run_workers(blocks.count(), n, OneWorker::calling_thread, bar, CDIST_FORKED_TEXT,
                [shared](WorkerPool &pool, ProgressReport &report) {
                    cdist_worker(*shared, pool, report);
                });
}

} // namespace

CdistMatrix cdist_impl(const RowKernels &kernels, nb::handle queries, nb::handle targets,
                       std::int32_t scorer, nb::handle tqdm, std::uint64_t cpu_count,
                       const JaroWinklerParams &jw) {
    const bool symmetric = queries.ptr() == targets.ptr();
    WorkerShared<CdistCall> call(!tqdm.is_none());
    cdist_detail::snapshot_inputs(
        queries, targets, symmetric, call->queries, call->targets,
        "cdist currently requires all queries to be byte-compatible (bytes / 1-byte unicode). "
        "Wider unicode is not yet supported.",
        "cdist currently requires all targets to be byte-compatible (bytes / 1-byte unicode). "
        "Wider unicode is not yet supported.");
    const SequenceSnapshot &qs = call->queries;
    const SequenceSnapshot &ts = symmetric ? call->queries : call->targets;
    cdist_detail::check_lengths(
        qs, ts, symmetric, scorer == 4 || scorer == 5,
        {.query_cap = "cdist: query %zu has length %zu, above the SIMD cap of %zu",
         .target_cap = "cdist: target %zu has length %zu, above the SIMD cap of %zu",
         .hamming_query = "Hamming requires equal-length inputs (query 0 has length %zu, "
                          "query %zu has length %zu)",
         .hamming_target = "Hamming requires equal-length inputs (query 0 has length %zu, "
                           "target %zu has length %zu)"});
    cdist_detail::check_scorer_id(scorer);

    CdistMatrix &matrix = call->matrix;
    matrix = allocate_matrix(scorer, qs.size(), ts.size());
    const nb::object bar = cdist_detail::open_progress(tqdm, qs, ts, symmetric, CDIST_FORKED_TEXT);
    call.share();
    call->context = {&kernels,
                     symmetric,
                     &qs,
                     &ts,
                     scorer,
                     jw,
                     matrix.floats ? matrix.floats->data() : nullptr,
                     matrix.ints ? matrix.ints->data() : nullptr};
    fill_matrix(*call, cpu_count, cdist_detail::progress_target(bar));
    cdist_detail::close_progress(bar);
    return std::move(matrix);
}

} // namespace cdist_simd

} // namespace tarnwick
