// Packing of the targets into narrow-lane pattern tables.
#include "many_target/target_pack.h"

#include <algorithm>
#include <type_traits>

namespace tarnwick {

namespace {

// Lane width in bits for each length class. A target of class c takes one bit per byte position
// inside a lane of this width, and 256 / width lanes fit in a group: 32, 16, 8 or 4.
constexpr unsigned lane_bits_of_class[TargetPack::class_count] = {8, 16, 32, 64};

} // namespace

int TargetPack::lane_class_of(std::uint64_t length) {
    // The bounds are inclusive, so a length of 8 stays in class 0 and 9 moves to class 1. A length
    // of 0 also lands in class 0.
    if (length <= 8)
        return 0;
    if (length <= 16)
        return 1;
    if (length <= 32)
        return 2;
    // Lengths over 64 return class_count. Callers treat that value as "not packed" and must not
    // use it to index classes_.
    return length <= 64 ? 3 : class_count;
}

namespace {

// Sets `value` (at most 64 bits wide, below 2^bits) at bit offset `at` of a row of four words.
void set_bits(std::uint64_t *row, std::uint64_t at, std::uint64_t value) {
    // Bits are ORed in, so the row must start zeroed. A lane never straddles two words because
    // widths divide 64 and lanes start at multiples of their width. For example, a 16-bit lane at
    // bit 96 is written into word 1 at shift 32.
    row[at / 64] |= value << (at % 64);
}

} // namespace

TargetPack::TargetPack(const std::uint8_t *const *data, const std::uint64_t *lengths,
                       std::uint64_t count, const bool *packed)
    : count_(count) {
    // The alphabet of the packed targets. With every byte present the byte is its own code;
    // otherwise code 0 is the all-zero row of bytes no target holds.
    std::array<bool, 256> seen{};
    std::uint64_t per_class[class_count] = {};
    // The first pass only counts members per class and gathers the alphabet. Buffers are sized
    // from these counts before the second pass fills them.
    for (std::uint64_t t = 0; t < count; ++t) {
        const int c = lane_class_of(lengths[t]);
        if (c == class_count) {
            long_targets_.push_back(static_cast<std::uint32_t>(t));
            continue;
        }
        ++per_class[c];
        // Only bytes of packed classes enter the alphabet, so targets of unpacked classes do not
        // change the codes.
        if (packed[c])
            for (std::uint64_t i = 0; i < lengths[t]; ++i)
                seen[data[t][i]] = true;
    }
    const auto distinct = static_cast<std::uint64_t>(std::count(seen.begin(), seen.end(), true));
    std::uint64_t rows = 256;
    if (distinct == 256) {
        for (int b = 0; b < 256; ++b)
            code_[b] = static_cast<std::uint8_t>(b);
    } else {
        std::uint8_t next = 1;
        for (int b = 0; b < 256; ++b)
            code_[b] = seen[b] ? next++ : 0;
        // Codes are handed out in byte order. For packed targets "ba", distinct is 2: 'a' becomes
        // 1, 'b' becomes 2 and every other byte becomes 0, giving 3 rows. Row 0 never receives a
        // bit because no packed byte maps to it.
        rows = distinct + 1;
    }

    for (int c = 0; c < class_count; ++c) {
        PackedLaneClass &lc = classes_[c];
        const unsigned bits = lane_bits_of_class[c];
        const std::uint64_t lanes = 256 / bits;
        // This is a ceiling division. For example, 20 targets of class 1 with 16 lanes need 2
        // groups. An unpacked class gets 0 groups and empty buffers.
        const std::uint64_t groups = packed[c] ? (per_class[c] + lanes - 1) / lanes : 0;
        // Each row is 4 words, or 256 bits, covering every lane of the group. The trailing ()
        // zero-initialises the buffer, which set_bits relies on.
        lc.tables.reset(new std::uint64_t[groups * rows * 4]());
        lc.masks.reset(new std::uint64_t[groups * 4]());
        lc.lengths.reset(new std::uint64_t[groups * 4]());
        // The index covers every lane, including the spare lanes of the last group. It is not
        // resized afterwards, so the pointer stored in the view stays valid.
        lc.index.assign(groups * lanes, 0);
        lc.members.reserve(per_class[c]);
        lc.member_data.reserve(per_class[c]);
        lc.member_lengths.reserve(per_class[c]);
        lc.group_last.assign(groups, 0);
        // The view holds raw pointers into this class's own buffers. It is valid only as long as
        // the TargetPack is alive.
        lc.view = PackedClassView{bits,
                                  lanes,
                                  groups,
                                  rows,
                                  reinterpret_cast<const std::uint8_t *>(lc.tables.get()),
                                  reinterpret_cast<const std::uint8_t *>(lc.masks.get()),
                                  reinterpret_cast<const std::uint8_t *>(lc.lengths.get()),
                                  lc.index.data()};
    }
    for (std::uint64_t t = 0; t < count; ++t) {
        const std::uint64_t m = lengths[t];
        const int c = lane_class_of(m);
        if (c == class_count)
            continue;
        PackedLaneClass &lc = classes_[c];
        if (!packed[c]) {
            lc.members.push_back(static_cast<std::uint32_t>(t));
            lc.member_data.push_back(data[t]);
            lc.member_lengths.push_back(m);
            lc.total_length += m;
            continue;
        }
        const unsigned bits = lane_bits_of_class[c];
        // The slot is the count of members already placed, so packed targets fill lanes in input
        // order. For example, slot 18 of class 1 is group 1, lane 2, lane_bit 32.
        const std::uint64_t slot = lc.members.size();
        const std::uint64_t g = slot / lc.view.lanes;
        const std::uint64_t lane_bit = (slot % lc.view.lanes) * bits;
        std::uint64_t *table = lc.tables.get() + g * rows * 4;
        for (std::uint64_t i = 0; i < m; ++i)
            set_bits(table + code_[data[t][i]] * 4, lane_bit + i, 1);
        set_bits(lc.masks.get() + g * 4, lane_bit,
                 m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1);
        // The length always fits its lane: at most 8 in 8 bits, up to 64 in 64 bits.
        set_bits(lc.lengths.get() + g * 4, lane_bit, m);
        lc.index[slot] = static_cast<std::uint32_t>(t);
        // Each new member overwrites this entry, so it ends as the last target placed in the
        // group.
        lc.group_last[g] = static_cast<std::uint32_t>(t);
        lc.members.push_back(static_cast<std::uint32_t>(t));
        // The lanes after the last target repeat the index of its group's first lane, which
        // the kernels write last.
        for (std::uint64_t k = slot % lc.view.lanes + 1; k < lc.view.lanes; ++k)
            lc.index[g * lc.view.lanes + k] = lc.index[g * lc.view.lanes];
        lc.member_data.push_back(data[t]);
        lc.member_lengths.push_back(m);
        lc.total_length += m;
    }
}

// The table is a function-local static, built once on first use under the language's thread-safe
// static initialisation.
const JaroQuotients &jaro_quotients() {
    // Never destroyed: workers of a call on a daemon thread may still read them while the
    // process exits.
    struct Tables {
        double ratio[65 * 257] = {};
        double transposed[65 * 33] = {};
        JaroQuotients view;
        Tables() {
            for (std::uint64_t c = 0; c <= 64; ++c)
                for (std::uint64_t x = 1; x <= 256; ++x)
                    ratio[c * 257 + x] = static_cast<double>(c) / static_cast<double>(x);
            for (std::uint64_t c = 1; c <= 64; ++c)
                for (std::uint64_t t = 0; t <= c / 2; ++t)
                    transposed[c * 33 + t] = static_cast<double>(c - t) / static_cast<double>(c);
            view = {ratio, transposed};
        }
    };
    // This keeps any member with a destructor from being added, so the static has nothing to tear
    // down at exit.
    static_assert(std::is_trivially_destructible_v<Tables>);
    static const Tables tables;
    return tables.view;
}

} // namespace tarnwick
