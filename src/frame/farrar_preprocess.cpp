// Channel encoders: bytes copied as they are, str through a per-thread code-point table (or a
// hash map for four-byte storage), items through a dictionary of the call.
#include "frame/farrar_preprocess.h"

#include <algorithm>
#include <memory>

#include "frame/errors.h"
#include "frame/kernel_width.h"
#include "frame/prepare.h"
#include "frame/sequence_view.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Raised when a 257th distinct symbol would need a code, since codes must fit in 8 bits.
[[noreturn]] void raise_too_many_symbols() {
    raise_value_error("Farrar token channel supports at most 256 distinct symbols");
}

// One table per size per thread, created on first use and freed at thread exit, with the list
// of entries the last encoding assigned.
struct ThreadChannelTables {
    // narrow has 256 entries and wide has 65536. Each touched list holds the code points its table
    // assigned, so that only those entries need resetting.
    std::unique_ptr<std::uint16_t[]> narrow, wide;
    std::vector<std::uint32_t> narrow_touched, wide_touched;
};

// Each thread has its own tables, so encodings on different threads never share entries.
thread_local ThreadChannelTables thread_tables;

// Counts distinct byte values over every side. Bytes keep their own values as codes, so {0x41,
// 0xFF} gives a count of 2 while the codes stay 0x41 and 0xFF.
std::uint64_t distinct_bytes(const std::vector<std::uint8_t> *const *sides, std::size_t count) {
    bool seen[256] = {};
    std::uint64_t distinct = 0;
    for (std::size_t s = 0; s < count; ++s)
        for (std::uint8_t c : *sides[s])
            if (!seen[c]) {
                seen[c] = true;
                ++distinct;
            }
    return distinct;
}

std::uint64_t distinct_bytes(const std::vector<std::uint8_t> &query,
                             const std::vector<std::vector<std::uint8_t>> &targets) {
    // The query comes first and then each target, so the pointer overload sees every side of the
    // batch.
    std::vector<const std::vector<std::uint8_t> *> sides;
    sides.reserve(targets.size() + 1);
    sides.push_back(&query);
    for (const auto &t : targets)
        sides.push_back(&t);
    return distinct_bytes(sides.data(), sides.size());
}

template <class T>
void encode_direct_units(const T *data, std::size_t n, direct_channel_table &table,
                         std::uint8_t *out) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t c = data[i];
        std::uint16_t e = table.table[c];
        // 0xFFFF marks a code point that has no code yet. It takes the next dense code and is
        // listed in touched. For example, "abca" gives 0,1,2,0 with count 3.
        if (e == 0xFFFF) {
            // The check comes before the assignment, so codes stay within 0..255 and count never
            // passes 256.
            if (table.count >= 256)
                raise_too_many_symbols();
            e = static_cast<std::uint16_t>(table.count);
            table.table[c] = e;
            table.touched->push_back(c);
            ++table.count;
        }
        out[i] = static_cast<std::uint8_t>(e);
    }
}

// Encodes str sides through the direct table of their widest storage, or the hash map.
template <class Emit>
std::uint64_t encode_texts(PyObject *const *texts, std::size_t count, Emit emit) {
    const std::size_t size = direct_unicode_lookup_size(texts, count);
    // A size of 0 means one text has four-byte storage. In that case every text goes through one
    // hash map, so all sides still share one alphabet.
    if (size != 0) {
        direct_channel_table table(size);
        for (std::size_t i = 0; i < count; ++i)
            emit(i, encode_text_direct(texts[i], table));
        // The number of codes handed out across all texts becomes the symbol count.
        return table.count;
    }
    HashedChannels channels;
    for (std::size_t i = 0; i < count; ++i)
        emit(i, encode_text_hashed(texts[i], channels));
    return channels.size();
}

nb::object new_dictionary() {
    PyObject *dictionary = PyDict_New();
    // PyDict_New returns a null pointer with an exception set on failure; otherwise steal takes
    // over its new reference.
    if (!dictionary)
        throw nb::python_error();
    return nb::steal(dictionary);
}

} // namespace

direct_channel_table::direct_channel_table(std::size_t size) {
    // A size of 256 selects the narrow table and any other size selects the wide one.
    const bool narrow = size == 256;
    std::unique_ptr<std::uint16_t[]> &storage = narrow ? thread_tables.narrow : thread_tables.wide;
    touched = narrow ? &thread_tables.narrow_touched : &thread_tables.wide_touched;
    // On first use, the storage is allocated and filled with 0xFFFF. After that, only the entries
    // listed in touched are reset, so a reset costs as much as the codes the previous encoding
    // assigned, not 65536 writes.
    if (!storage) {
        storage.reset(new std::uint16_t[size]);
        std::fill(storage.get(), storage.get() + size, std::uint16_t{0xFFFF});
        touched->clear();
    }
    table = storage.get();
    for (std::uint32_t c : *touched)
        table[c] = 0xFFFF;
    // The list starts empty, so it collects only this encoding's assignments.
    touched->clear();
}

std::size_t direct_unicode_lookup_size(PyObject *const *texts, std::size_t count) {
    std::size_t size = 256;
    // Every text starts at 256, a two-byte text raises the size to 65536, and the first four-byte
    // text returns 0 at once. No texts at all gives 256.
    for (std::size_t i = 0; i < count; ++i) {
        const UnicodeStorage storage = unicode_storage(texts[i]);
        if (storage.kind == PyUnicode_4BYTE_KIND)
            return 0;
        if (storage.kind == PyUnicode_2BYTE_KIND)
            size = 65536;
    }
    return size;
}

std::vector<std::uint8_t> encode_text_direct(PyObject *text, direct_channel_table &table) {
    const UnicodeStorage storage = unicode_storage(text);
    std::vector<std::uint8_t> out(storage.length);
    // Any kind other than one-byte is read as 16-bit units. encode_texts calls this only when no
    // text has four-byte storage.
    if (storage.kind == PyUnicode_1BYTE_KIND)
        encode_direct_units(static_cast<const std::uint8_t *>(storage.data), storage.length, table,
                            out.data());
    else
        encode_direct_units(static_cast<const std::uint16_t *>(storage.data), storage.length, table,
                            out.data());
    return out;
}

std::vector<std::uint8_t> encode_text_hashed(PyObject *text, HashedChannels &channels) {
    const UnicodeStorage storage = unicode_storage(text);
    std::vector<std::uint8_t> out(storage.length);
    for (std::size_t i = 0; i < storage.length; ++i) {
        // PyUnicode_READ reads a code point of any storage kind, which lets four-byte strings use
        // this path.
        const std::uint32_t c = PyUnicode_READ(storage.kind, storage.data, i);
        auto found = channels.find(c);
        if (found == channels.end()) {
            if (channels.size() >= 256)
                raise_too_many_symbols();
            // The map's size before insertion is the new code, so codes run densely from 0 in
            // first-seen order.
            found = channels.emplace(c, static_cast<std::uint8_t>(channels.size())).first;
        }
        out[i] = found->second;
    }
    return out;
}

std::vector<std::uint8_t> encode_item_channels(const std::vector<nb::object> &items,
                                               PyObject *dictionary, std::uint64_t &counter) {
    // The counter is the caller's symbol_count, so calls that share one dictionary continue a
    // single numbering. The callback raises once 256 codes have been handed out.
    return intern_items<std::uint8_t>(items, dictionary, [&counter] {
        if (counter >= 256)
            raise_too_many_symbols();
        return counter++;
    });
}

std::vector<std::uint8_t> copy_bytes_channels(PyObject *bytes) {
    char *data = nullptr;
    Py_ssize_t size = 0;
    // Failure, for example on an object that is not bytes, leaves an exception pending, which
    // python_error carries out.
    if (PyBytes_AsStringAndSize(bytes, &data, &size) != 0)
        throw nb::python_error();
    const auto *p = reinterpret_cast<const std::uint8_t *>(data);
    // The bytes are copied, so the channels do not depend on the bytes object staying alive.
    return std::vector<std::uint8_t>(p, p + size);
}

FarrarPair farrar_preprocess_pair(nb::handle query, nb::handle target, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap_open,
                                  std::int64_t gap_extend, std::uint32_t width) {
    PyObject *q = query.ptr();
    PyObject *t = target.ptr();
    const InputKind kind = pair_input_kind(query, target);
    FarrarPair pair;
    if (kind == InputKind::Bytes) {
        pair.query_channels = copy_bytes_channels(q);
        pair.target_channels = copy_bytes_channels(t);
        const std::vector<std::uint8_t> *sides[] = {&pair.query_channels, &pair.target_channels};
        pair.symbol_count = distinct_bytes(sides, 2);
    } else if (kind == InputKind::Str) {
        PyObject *texts[] = {q, t};
        // Index 0 is the query and index 1 is the target, in the order of the texts array.
        pair.symbol_count =
            encode_texts(texts, 2, [&](std::size_t i, std::vector<std::uint8_t> &&v) {
                (i == 0 ? pair.query_channels : pair.target_channels) = std::move(v);
            });
    } else {
        std::vector<nb::object> query_items = sequence_items(query, "query");
        std::vector<nb::object> target_items = sequence_items(target, "target");
        // One dictionary serves both sides, so an item equal in query and target gets one code.
        nb::object dictionary = new_dictionary();
        pair.query_channels =
            encode_item_channels(query_items, dictionary.ptr(), pair.symbol_count);
        pair.target_channels =
            encode_item_channels(target_items, dictionary.ptr(), pair.symbol_count);
    }

    // Only the score bound decides the width here, since the token test is off. For example,
    // scores 2, -3, -5, -1 with lengths 30 and 40 give 5·70 = 350, which exceeds 127, so the width
    // is 16.
    const KernelWidth chosen = select_kernel_width(
        match, mismatch, gap_open, gap_extend,
        pair.query_channels.size() + pair.target_channels.size(), 0, false, width);
    pair.width = chosen.width;
    pair.score_bound = chosen.score_bound;
    return pair;
}

FarrarBatch farrar_preprocess_batch(nb::handle query, nb::handle targets, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap_open,
                                    std::int64_t gap_extend, std::uint32_t width) {
    // The targets are frozen into a tuple of strong references: an item's __hash__ or __eq__
    // may clear, grow or replace the caller's list while the items are encoded.
    const SequenceView view(targets);
    const std::size_t count = view.size();
    PyObject *const *items = view.items();

    PyObject *q = query.ptr();
    // With no targets both flags stay false. Such a batch, even with a bytes or str query, takes
    // the item path.
    bool all_bytes = count > 0, all_str = count > 0;
    for (std::size_t i = 0; i < count; ++i) {
        all_bytes = all_bytes && PyBytes_Check(items[i]);
        all_str = all_str && PyUnicode_Check(items[i]);
    }
    const bool q_bytes = PyBytes_Check(q), q_str = PyUnicode_Check(q);
    // Only a bytes/str clash is rejected here. Other mixes, such as targets of mixed types, fall
    // through to the item path.
    if ((q_bytes && all_str) || (q_str && all_bytes))
        raise_type_error("bytes and str inputs cannot be aligned directly against each other");

    FarrarBatch batch;
    batch.target_channels.reserve(count);
    if (q_bytes && all_bytes) {
        batch.query_channels = copy_bytes_channels(q);
        for (std::size_t i = 0; i < count; ++i)
            batch.target_channels.push_back(copy_bytes_channels(items[i]));
        batch.symbol_count = distinct_bytes(batch.query_channels, batch.target_channels);
    } else if (q_str && all_str) {
        std::vector<PyObject *> texts;
        texts.reserve(count + 1);
        texts.push_back(q);
        texts.insert(texts.end(), items, items + count);
        // Index 0 is the query; later indices are pushed as targets in order, matching the texts
        // array.
        batch.symbol_count = encode_texts(texts.data(), texts.size(),
                                          [&](std::size_t i, std::vector<std::uint8_t> &&v) {
                                              if (i == 0)
                                                  batch.query_channels = std::move(v);
                                              else
                                                  batch.target_channels.push_back(std::move(v));
                                          });
    } else {
        // One dictionary serves the query and every target, so equal items get one code across the
        // batch. The query's item list goes out of scope before any target is read.
        nb::object dictionary = new_dictionary();
        {
            std::vector<nb::object> query_items = sequence_items(query, "query");
            batch.query_channels =
                encode_item_channels(query_items, dictionary.ptr(), batch.symbol_count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<nb::object> target_items = sequence_items(items[i], "target");
            batch.target_channels.push_back(
                encode_item_channels(target_items, dictionary.ptr(), batch.symbol_count));
        }
    }

    // The bound uses the query length plus the longest target. For example, a query of 100 with
    // targets of 50 and 300 and a largest score magnitude of 1 gives a bound of 400, so the width
    // is 16.
    std::size_t longest = 0;
    for (const auto &t : batch.target_channels)
        longest = std::max(longest, t.size());
    const KernelWidth chosen =
        select_kernel_width(match, mismatch, gap_open, gap_extend,
                            batch.query_channels.size() + longest, 0, false, width);
    batch.width = chosen.width;
    batch.score_bound = chosen.score_bound;
    return batch;
}

} // namespace tarnwick
