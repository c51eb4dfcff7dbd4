"""Plain dynamic-programming references, written from the recurrences, for checking the
native metrics. Inputs are Python objects as the native functions take them."""


def symbols(query, target):
    """Both sides as lists whose elements compare with == the way the native code matches
    symbols: bytes and one-byte str by byte value, str by code point, anything else item by
    item. Raises TypeError for bytes against a wider str."""
    def byte_viewable(x):
        return isinstance(x, bytes) or (isinstance(x, str) and all(ord(c) < 256 for c in x))

    if byte_viewable(query) and byte_viewable(target):
        def values(x):
            return list(x) if isinstance(x, bytes) else [ord(c) for c in x]
        return values(query), values(target)
    if (isinstance(query, bytes) and isinstance(target, str)) or (
        isinstance(query, str) and isinstance(target, bytes)
    ):
        raise TypeError("bytes and str inputs cannot be aligned directly against each other")
    if isinstance(query, str) and isinstance(target, str):
        return [ord(c) for c in query], [ord(c) for c in target]
    return list(query), list(target)


def levenshtein_distance(a, b):
    prev = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        cur = [i] + [0] * len(b)
        for j in range(1, len(b) + 1):
            cur[j] = min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1]))
        prev = cur
    return prev[len(b)]


def levenshtein(query, target, cutoff=None):
    """Distance, capped at cutoff + 1 when it exceeds a non-negative cutoff; an empty side
    gives the other side's length uncapped."""
    a, b = symbols(query, target)
    d = levenshtein_distance(a, b)
    if not a or not b or cutoff is None or cutoff < 0:
        return d
    return d if d <= cutoff else cutoff + 1


def normalize_by_max_length(d, m, n):
    if m == 0 and n == 0:
        return 1.0
    ratio = d / max(m, n)
    return 0.0 if ratio >= 1.0 else 1.0 - ratio


def levenshtein_normalized(query, target, cutoff=None):
    a, b = symbols(query, target)
    return normalize_by_max_length(levenshtein(query, target, cutoff), len(a), len(b))


def hamming(query, target):
    a, b = symbols(query, target)
    if len(a) != len(b):
        raise ValueError(
            f"Hamming requires equal-length inputs (query has length {len(a)}, "
            f"target has length {len(b)})"
        )
    return sum(x != y for x, y in zip(a, b))


def hamming_normalized(query, target):
    d = hamming(query, target)
    n = len(symbols(query, target)[0])
    return 1.0 if n == 0 else 1.0 - d / n


def lcs_length(a, b):
    prev = [0] * (len(b) + 1)
    for i in range(1, len(a) + 1):
        cur = [0] * (len(b) + 1)
        for j in range(1, len(b) + 1):
            cur[j] = prev[j - 1] + 1 if a[i - 1] == b[j - 1] else max(prev[j], cur[j - 1])
        prev = cur
    return prev[len(b)]


def indel(query, target):
    a, b = symbols(query, target)
    return len(a) + len(b) - 2 * lcs_length(a, b)


def indel_normalized(query, target):
    a, b = symbols(query, target)
    total = len(a) + len(b)
    return 1.0 if total == 0 else 1.0 - indel(query, target) / total


def top_k_best_scores(scores, k, larger_is_better):
    """The scores a correct top-k selection keeps, best first (the order is not the list's)."""
    return sorted(scores, reverse=larger_is_better)[:k]


def top_k_heap_order(scores, k, larger_is_better):
    """Indices in the order of the selection heap: a binary heap with the worst kept entry
    at the root, made by hole-to-leaf sifts and updated only by strictly better scores."""
    n = len(scores)
    if k == 0 or n == 0:
        return []
    if k >= n:
        return list(range(n))

    def worse(a, b):
        return a[0] > b[0] if larger_is_better else a[0] < b[0]

    h = [(scores[j], j) for j in range(k)]

    def push_up(hole, top, value):
        parent = (hole - 1) // 2
        while hole > top and worse(h[parent], value):
            h[hole] = h[parent]
            hole = parent
            parent = (hole - 1) // 2
        h[hole] = value

    def sift(hole, length, value):
        top = child = hole
        while child < (length - 1) // 2:
            child = 2 * child + 2
            if worse(h[child], h[child - 1]):
                child -= 1
            h[hole] = h[child]
            hole = child
        if length % 2 == 0 and child == (length - 2) // 2:
            child = 2 * child + 2
            h[hole] = h[child - 1]
            hole = child - 1
        push_up(hole, top, value)

    if k >= 2:
        for p in range((k - 2) // 2, -1, -1):
            sift(p, k, h[p])
    for i in range(k, n):
        s = scores[i]
        if not (s > h[0][0] if larger_is_better else s < h[0][0]):
            continue
        if k == 1:
            h[0] = (s, i)
            continue
        v = h[k - 1]
        h[k - 1] = h[0]
        sift(0, k - 1, v)
        h[k - 1] = (s, i)
        push_up(k - 1, 0, h[k - 1])
    return [j for _, j in h]


# Transposition metrics and Jaro on plain sequences: elements compare with ==; apply
# symbols() first to compare Python objects the way the native functions do.
def _edit_matrix(m, n):
    d = [[0] * (n + 1) for _ in range(m + 1)]
    for i in range(m + 1):
        d[i][0] = i
    for j in range(n + 1):
        d[0][j] = j
    return d


def damerau_levenshtein(a, b):
    """Optimal string alignment: Levenshtein plus transpositions of adjacent symbols, no
    substring edited twice."""
    a, b = list(a), list(b)
    d = _edit_matrix(len(a), len(b))
    for i in range(1, len(a) + 1):
        for j in range(1, len(b) + 1):
            substitution = d[i - 1][j - 1] + (a[i - 1] != b[j - 1])
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, substitution)
            if i > 1 and j > 1 and a[i - 1] == b[j - 2] and a[i - 2] == b[j - 1]:
                d[i][j] = min(d[i][j], d[i - 2][j - 2] + 1)
    return d[len(a)][len(b)]


def true_damerau_levenshtein(a, b):
    """Unrestricted distance: swapping a[k] and a[i] into b[l] .. b[j] costs one plus the
    deletions between k and i and the insertions between l and j; the last k and l suffice."""
    a, b = list(a), list(b)
    d = _edit_matrix(len(a), len(b))
    for i in range(1, len(a) + 1):
        for j in range(1, len(b) + 1):
            best = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1]))
            k = next((k for k in range(i - 1, 0, -1) if a[k - 1] == b[j - 1]), 0)
            l = next((l for l in range(j - 1, 0, -1) if b[l - 1] == a[i - 1]), 0)
            if k and l:
                best = min(best, d[k - 1][l - 1] + (i - k - 1) + 1 + (j - l - 1))
            d[i][j] = best
    return d[len(a)][len(b)]


def damerau_levenshtein_normalized(a, b):
    return normalize_by_max_length(damerau_levenshtein(a, b), len(a), len(b))


def true_damerau_levenshtein_normalized(a, b):
    return normalize_by_max_length(true_damerau_levenshtein(a, b), len(a), len(b))


def jaro(a, b):
    """Each element of a matches the first unmatched equal element of b within
    max(len) // 2 - 1 positions; t is half the matched pairs, taken in order, that differ."""
    a, b = list(a), list(b)
    m, n = len(a), len(b)
    if m == 0 and n == 0:
        return 1.0
    if m == 0 or n == 0:
        return 0.0
    window = max(0, max(m, n) // 2 - 1)
    used = [False] * n
    matched_a = []
    for i, x in enumerate(a):
        for j in range(max(0, i - window), min(n, i + window + 1)):
            if not used[j] and b[j] == x:
                used[j] = True
                matched_a.append(x)
                break
    c = len(matched_a)
    if c == 0:
        return 0.0
    matched_b = [y for y, u in zip(b, used) if u]
    t = sum(x != y for x, y in zip(matched_a, matched_b)) // 2
    return ((c / m + c / n) + (c - t) / c) / 3.0


def jaro_winkler(a, b, prefix_weight=0.1, prefix_threshold=0.7, prefix_cap=4):
    """Jaro raised by the shared prefix (at most prefix_cap elements) once it reaches
    prefix_threshold; not clamped, so it exceeds 1 when prefix_weight times the prefix does."""
    j = jaro(a, b)
    if prefix_threshold > j:
        return j
    a, b = list(a), list(b)
    prefix = 0
    while prefix < min(prefix_cap, len(a), len(b)) and a[prefix] == b[prefix]:
        prefix += 1
    return ((prefix * prefix_weight) * (1.0 - j)) + j


# Alignment scores: plain Gotoh dynamic programming. Scores are added; a gap of length k
# costs gap_open + (k - 1) * gap_extend; H may close a gap and open the next one at once, so
# with gap_extend below gap_open a long gap scores as repeated openings.

NEG_INF = float("-inf")


def alignment_symbols(query, target):
    """Both sides as lists of comparable symbols: bytes by value, two str by code point,
    anything else item by item. bytes against str raises TypeError, as the aligners do."""
    if (isinstance(query, bytes) and isinstance(target, str)) or (
        isinstance(query, str) and isinstance(target, bytes)
    ):
        raise TypeError("bytes and str inputs cannot be aligned directly against each other")

    if isinstance(query, str) and isinstance(target, str):
        return [ord(c) for c in query], [ord(c) for c in target]
    # bytes iterate as ints, str as one-character strings: the item rule of mixed inputs.
    return list(query), list(target)


def gotoh_matrices(a, b, match, mismatch, gap_open, gap_extend, local):
    """H, E (gap in the query: a target symbol against nothing, 'I') and F (gap in the target,
    'D'), each (len(a) + 1) x (len(b) + 1). Local cells never drop below 0 and the border is 0;
    global borders are single gaps from the corner."""
    m, n = len(a), len(b)
    H = [[0] * (n + 1) for _ in range(m + 1)]
    E = [[NEG_INF] * (n + 1) for _ in range(m + 1)]
    F = [[NEG_INF] * (n + 1) for _ in range(m + 1)]
    if not local:
        for j in range(1, n + 1):
            H[0][j] = E[0][j] = gap_open + (j - 1) * gap_extend
        for i in range(1, m + 1):
            H[i][0] = F[i][0] = gap_open + (i - 1) * gap_extend
    for i in range(1, m + 1):
        ai = a[i - 1]
        Hp, Hc, Ec, Fp, Fc = H[i - 1], H[i], E[i], F[i - 1], F[i]
        for j in range(1, n + 1):
            e = max(Hc[j - 1] + gap_open, Ec[j - 1] + gap_extend)
            f = max(Hp[j] + gap_open, Fp[j] + gap_extend)
            h = max(Hp[j - 1] + (match if ai == b[j - 1] else mismatch), e, f)
            if local and h < 0:
                h = 0
            Ec[j], Fc[j], Hc[j] = e, f, h
    return H, E, F


def alignment_score(query, target, match=2, mismatch=-1, gap_open=-1, gap_extend=None,
                    local=True):
    """Smith-Waterman (local: the best cell, at least 0) or Needleman-Wunsch (global: the
    corner) score; gap_extend defaults to gap_open (linear gaps)."""
    if gap_extend is None:
        gap_extend = gap_open
    a, b = alignment_symbols(query, target)
    if local and (not a or not b):
        return 0
    if not local and not a and not b:
        return 0
    H, _, _ = gotoh_matrices(a, b, match, mismatch, gap_open, gap_extend, local)
    if local:
        return max(max(row) for row in H)
    return H[len(a)][len(b)]


def smith_waterman(query, target, match=2, mismatch=-1, gap_open=-1, gap_extend=None):
    return alignment_score(query, target, match, mismatch, gap_open, gap_extend, local=True)


def needleman_wunsch(query, target, match=2, mismatch=-1, gap_open=-1, gap_extend=None):
    return alignment_score(query, target, match, mismatch, gap_open, gap_extend, local=False)


def smith_waterman_striped(query, target, match=2, mismatch=-1, gap_open=-1, gap_extend=None):
    """The local score of the striped kernels: like smith_waterman, except that a gap run that
    starts at the first row or column scores 0 for its first symbol (E and F enter at 0). With
    gap values of 0 or less the two agree."""
    if gap_extend is None:
        gap_extend = gap_open
    a, b = alignment_symbols(query, target)
    if not a or not b:
        return 0
    m, n = len(a), len(b)
    H = [[0] * (n + 1) for _ in range(m + 1)]
    E = [[0] * (n + 1) for _ in range(m + 1)]
    F = [[0] * (n + 1) for _ in range(m + 1)]
    best = 0
    for i in range(1, m + 1):
        for j in range(1, n + 1):
            e = 0 if j == 1 else max(E[i][j - 1] + gap_extend, H[i][j - 1] + gap_open)
            f = 0 if i == 1 else max(F[i - 1][j] + gap_extend, H[i - 1][j] + gap_open)
            s = match if a[i - 1] == b[j - 1] else mismatch
            h = max(0, H[i - 1][j - 1] + s, e, f)
            E[i][j], F[i][j], H[i][j] = e, f, h
            best = max(best, h)
    return best


# Tracebacks: one direction per cell, walked back from the end cell. The diagonal wins ties,
# then the vertical gap ('D', a query symbol against nothing), the horizontal gap ('I') only
# when strictly better; inside a gap, extension wins ties over opening. A local cell of 0 or
# less ends the alignment; the local end cell is the first strict maximum in row order.

def _symbol_score(x, y, match, mismatch):
    return match if x == y else mismatch


def linear_traceback(query, target, match=2, mismatch=-1, gap=-1, local=True):
    """(score, query_start, query_end, target_start, target_end, operations) of the
    full-matrix linear-gap traceback."""
    a, b = alignment_symbols(query, target)
    m, n = len(a), len(b)
    H = [[0] * (n + 1) for _ in range(m + 1)]
    D = [[0] * (n + 1) for _ in range(m + 1)]  # 0 stop, 1 diagonal, 2 up, 3 left
    if not local:
        for j in range(1, n + 1):
            H[0][j], D[0][j] = j * gap, 3
        for i in range(1, m + 1):
            H[i][0], D[i][0] = i * gap, 2
    best, end = 0, (0, 0)
    for i in range(1, m + 1):
        for j in range(1, n + 1):
            value, source = H[i - 1][j - 1] + _symbol_score(a[i - 1], b[j - 1], match,
                                                            mismatch), 1
            if H[i - 1][j] + gap > value:
                value, source = H[i - 1][j] + gap, 2
            if H[i][j - 1] + gap > value:
                value, source = H[i][j - 1] + gap, 3
            if local and value <= 0:
                value, source = 0, 0
            H[i][j], D[i][j] = value, source
            if local and value > best:
                best, end = value, (i, j)
    if not local:
        end, best = (m, n), H[m][n]
    i, j = end
    ops = []
    while (i or j) and D[i][j]:
        source = D[i][j]
        if source == 1:
            ops.append("=" if a[i - 1] == b[j - 1] else "X")
            i, j = i - 1, j - 1
        elif source == 2:
            ops.append("D")
            i -= 1
        else:
            ops.append("I")
            j -= 1
    return best, i, end[0], j, end[1], "".join(reversed(ops))


def affine_band(m, n):
    """Radius of the banded first attempt of the affine CIGARs, None when it would not run."""
    longest = max(m, n)
    base = 32 if longest <= 511 else min(longest // 16, 128)
    radius = base + abs(m - n)
    return None if radius >= longest else radius


def affine_traceback(query, target, match=2, mismatch=-1, gap_open=-3, gap_extend=-1,
                     local=True, band=None, known=None, free_border=False):
    """The affine full-matrix traceback (band None) or the banded attempt: cells with
    |i - j| > band are minus infinity and never read. Returns None when the attempt misses
    `known` or its walk leaves the band. `free_border` (local only) is the border of the
    striped traceback: the vertical gap entering row 1 and the horizontal gap entering column
    1 are 0, opened, so a gap from the border scores 0 for its first symbol."""
    a, b = alignment_symbols(query, target)
    m, n = len(a), len(b)
    inside = (lambda i, j: True) if band is None else (lambda i, j: abs(i - j) <= band)
    H = [[NEG_INF] * (n + 1) for _ in range(m + 1)]
    V = [[NEG_INF] * (n + 1) for _ in range(m + 1)]
    B = [[0] * (n + 1) for _ in range(m + 1)]  # source | 4 vertical extends | 8 horizontal
    H[0][0] = 0
    for j in range(1, n + 1):
        if inside(0, j):
            H[0][j] = 0 if local else gap_open + (j - 1) * gap_extend
            B[0][j] = 0 if local else (3 if j == 1 else 11)
    for i in range(1, m + 1):
        if inside(i, 0):
            H[i][0] = 0 if local else gap_open + (i - 1) * gap_extend
            B[i][0] = 0 if local else (2 if i == 1 else 6)
    best, end = 0, (0, 0)
    for i in range(1, m + 1):
        w = NEG_INF
        for j in range(1, n + 1):
            if not inside(i, j):
                continue
            v_open, v_ext = H[i - 1][j] + gap_open, V[i - 1][j] + gap_extend
            v = v_ext if v_ext >= v_open else v_open
            w_open, w_ext = H[i][j - 1] + gap_open, w + gap_extend
            w = w_ext if w_ext >= w_open else w_open
            if free_border and i == 1:
                v, v_open, v_ext = 0, 0, NEG_INF
            if free_border and j == 1:
                w, w_open, w_ext = 0, 0, NEG_INF
            value = H[i - 1][j - 1] + _symbol_score(a[i - 1], b[j - 1], match, mismatch)
            source = 1
            if v > value:
                value, source = v, 2
            if w > value:
                value, source = w, 3
            if local and value <= 0:
                value, source = 0, 0
            H[i][j], V[i][j] = value, v
            B[i][j] = source | (4 if v_ext >= v_open else 0) | (8 if w_ext >= w_open else 0)
            if local and value > best:
                best, end = value, (i, j)
    if not local:
        best, end = H[m][n], (m, n)
    if known is not None and best != known:
        return None
    return _affine_walk(a, b, B, best, end, local, inside)


def _affine_walk(a, b, B, best, end, local, inside=lambda i, j: True):
    """The three-state walk over direction bytes B from the end cell: (score, query_start,
    query_end, target_start, target_end, operations), None when it leaves `inside`."""
    m, n = len(a), len(b)
    if local and end == (0, 0):
        return 0, 0, 0, 0, 0, ""
    i, j = end
    state, ops = "H", []
    while i or j:
        if not inside(i, j):
            return None
        if state == "H":
            if not local and i == 0:
                state = "I"
                continue
            if not local and j == 0:
                state = "D"
                continue
            source = B[i][j] & 3
            if source == 0:
                break
            if source == 1:
                ops.append("=" if a[i - 1] == b[j - 1] else "X")
                i, j = i - 1, j - 1
            else:
                state = "D" if source == 2 else "I"
        elif state == "D":
            ops.append("D")
            state = "D" if i > 1 and B[i][j] & 4 else "H"
            i -= 1
        else:
            ops.append("I")
            state = "I" if j > 1 and B[i][j] & 8 else "H"
            j -= 1
    if local:
        return best, i, end[0], j, end[1], "".join(reversed(ops))
    return best, 0, m, 0, n, "".join(reversed(ops))


def affine_cigar_alignment(query, target, match=2, mismatch=-1, gap_open=-3, gap_extend=-1,
                           local=True):
    """What the affine CIGAR engines return: the banded attempt when it runs and reproduces
    the optimal score with its walk inside the band, else the full matrix."""
    a, b = alignment_symbols(query, target)
    known = alignment_score(query, target, match, mismatch, gap_open, gap_extend, local)
    if local and known <= 0:
        return 0, 0, 0, 0, 0, ""
    band = affine_band(len(a), len(b))
    if band is not None:
        found = affine_traceback(query, target, match, mismatch, gap_open, gap_extend, local,
                                 band, known)
        if found is not None:
            return found
    return affine_traceback(query, target, match, mismatch, gap_open, gap_extend, local)


def cigar_text(operations):
    """Each maximal run of one letter as its length and the letter."""
    out, i = [], 0
    while i < len(operations):
        j = i
        while j < len(operations) and operations[j] == operations[i]:
            j += 1
        out.append(f"{j - i}{operations[i]}")
        i = j
    return "".join(out)


def expand_cigar(cigar):
    ops, count = [], 0
    for c in cigar:
        if c.isdigit():
            count = count * 10 + int(c)
        else:
            ops.append(c * count)
            count = 0
    return "".join(ops)


def cigar_digest(cigar):
    x = 0x14650FB0739D0383
    for c in cigar.encode():
        x = ((x ^ c) * 0x100000001B3) & (2**64 - 1)
    return ((x ^ len(cigar.encode())) * 0x100000001B3) & (2**64 - 1)


def rescore(query, target, operations, match=2, mismatch=-1, gap_open=-1, gap_extend=None,
            query_start=0, target_start=0):
    """Score of an operation string placed at (query_start, target_start): each run of k gap
    letters one gap. Raises AssertionError when a letter does not fit the symbols."""
    if gap_extend is None:
        gap_extend = gap_open
    a, b = alignment_symbols(query, target)
    i, j, score, previous = query_start, target_start, 0, None
    for op in operations:
        if op in "=X":
            assert (a[i] == b[j]) == (op == "="), (op, i, j)
            score += match if op == "=" else mismatch
            i, j = i + 1, j + 1
        else:
            score += gap_extend if op == previous else gap_open
            if op == "D":
                i += 1
            else:
                j += 1
        previous = op
    return score, i, j


def alignment_score_rows(query, target, match=2, mismatch=-1, gap_open=-1, gap_extend=None,
                         local=True):
    """alignment_score row by row with NumPy, for long inputs; needs gap_extend >= gap_open,
    so that a horizontal gap never opens from a cell that a horizontal gap reached."""
    import numpy as np

    if gap_extend is None:
        gap_extend = gap_open
    assert gap_extend >= gap_open
    a, b = alignment_symbols(query, target)
    m, n = len(a), len(b)
    if local and (m == 0 or n == 0):
        return 0
    qa, tb = _symbol_codes(a, b)
    ninf = -(2**60)
    steps = np.arange(n + 1, dtype=np.int64) * gap_extend
    if local:
        h = np.zeros(n + 1, dtype=np.int64)
    else:
        h = np.concatenate(([0], gap_open + steps[:-1])) if n else np.zeros(1, np.int64)
    v = np.full(n + 1, ninf, dtype=np.int64)
    best = 0
    for i in range(1, m + 1):
        s = np.where(tb == qa[i - 1], match, mismatch)
        v = np.maximum(v + gap_extend, h + gap_open)
        x = np.empty(n + 1, dtype=np.int64)
        x[0] = 0 if local else gap_open + (i - 1) * gap_extend
        x[1:] = np.maximum(h[:-1] + s, v[1:])
        if local:
            x[1:] = np.maximum(x[1:], 0)
        # W(j) = gap_open - gap_extend + j * gap_extend + max over k < j of X(k) - k * gap_extend
        w = np.full(n + 1, ninf, dtype=np.int64)
        if n:
            w[1:] = np.maximum.accumulate(x[:-1] - steps[:-1]) + steps[1:] + gap_open - gap_extend
        h = np.maximum(x, w)
        if local:
            best = max(best, int(h[1:].max()))
    return best if local else int(h[n])


def _symbol_codes(a, b):
    """Both symbol lists as NumPy int64 codes, equal exactly where the symbols are equal."""
    import numpy as np

    codes = {}
    qa = np.array([codes.setdefault(x, len(codes)) for x in a], dtype=np.int64)
    tb = np.array([codes.setdefault(x, len(codes)) for x in b], dtype=np.int64)
    return qa, tb


def affine_traceback_rows(query, target, match=2, mismatch=-1, gap_open=-3, gap_extend=-1,
                          local=True):
    """affine_traceback over the whole matrix, its direction bytes built a row at a time with
    NumPy, for long inputs. The horizontal gap of a row is a running maximum: with
    gap_extend >= gap_open it extends from the best earlier cell before its own gaps, with
    gap_extend < gap_open it always opens from the cell to the left."""
    import numpy as np

    a, b = alignment_symbols(query, target)
    m, n = len(a), len(b)
    qa, tb = _symbol_codes(a, b)
    ninf = -(2**62)
    j_steps = np.arange(n + 1, dtype=np.int64)
    B = np.zeros((m + 1, n + 1), dtype=np.uint8)
    h = np.zeros(n + 1, dtype=np.int64)
    if not local:
        h[1:] = gap_open + (j_steps[1:] - 1) * gap_extend
        B[0, 1:], B[1:, 0] = 11, 6
        B[0, 1:2], B[1:2, 0] = 3, 2
    v = np.full(n + 1, ninf, dtype=np.int64)
    best, end = 0, (0, 0)
    for i in range(1, m + 1):
        v_open, v_ext = h + gap_open, v + gap_extend
        v_new = np.maximum(v_ext, v_open)
        diag = h[:-1] + np.where(tb == qa[i - 1], match, mismatch)
        x = np.empty(n + 1, dtype=np.int64)
        x[0] = 0 if local else gap_open + (i - 1) * gap_extend
        x[1:] = np.maximum(diag, v_new[1:])
        if local:
            x[1:] = np.maximum(x[1:], 0)
        w = np.full(n + 1, ninf, dtype=np.int64)
        if gap_extend >= gap_open:
            if n:
                w[1:] = (np.maximum.accumulate(x[:-1] - j_steps[:-1] * gap_extend)
                         + (j_steps[1:] - 1) * gap_extend + gap_open)
            h_new = np.maximum(x, w)
        else:
            h_new = np.maximum.accumulate(x - j_steps * gap_open) + j_steps * gap_open
            w[1:] = h_new[:-1] + gap_open
        value = diag.copy()
        source = np.ones(n, dtype=np.uint8)
        up = v_new[1:] > value
        value[up], source[up] = v_new[1:][up], 2
        left = w[1:] > value
        value[left], source[left] = w[1:][left], 3
        if local:
            stop = value <= 0
            value[stop], source[stop] = 0, 0
        assert (value == h_new[1:]).all()
        w_ext_prev = np.concatenate(([ninf], w[1:-1])) + gap_extend
        B[i, 1:] = (source | np.where(v_ext[1:] >= v_open[1:], 4, 0)
                    | np.where(w_ext_prev >= h_new[:-1] + gap_open, 8, 0))
        h, v = h_new, v_new
        if local and n and h[1:].max() > best:
            best, end = int(h[1:].max()), (i, int(np.argmax(h[1:])) + 1)
    if not local:
        best, end = int(h[n]), (m, n)
    return _affine_walk(a, b, B, best, end, local)


def linear_last_row(a, b, match, mismatch, gap):
    """H(len(a), j) for j = 0 .. len(b) of the global linear recurrence on code arrays."""
    import numpy as np

    steps = np.arange(len(b) + 1, dtype=np.int64) * gap
    h = steps.copy()
    for i in range(1, len(a) + 1):
        x = np.empty_like(h)
        x[0] = i * gap
        x[1:] = np.maximum(h[:-1] + np.where(b == a[i - 1], match, mismatch), h[1:] + gap)
        h = np.maximum.accumulate(x - steps) + steps
    return h


def linear_space_operations(a, b, match, mismatch, gap):
    """The operations of the linear-space global recursion on code arrays: halve the query,
    cut the target at the smallest column with the best sum of a forward and a backward row,
    and trace blocks of at most 4096 cells (or one query symbol) with the full matrix."""
    import numpy as np

    m, n = len(a), len(b)
    if m == 0 or n == 0:
        return "I" * n + "D" * m
    if m == 1 or m * n <= 4096:
        return linear_traceback(a.tolist(), b.tolist(), match, mismatch, gap, local=False)[5]
    half = m // 2
    forward = linear_last_row(a[:half], b, match, mismatch, gap)
    backward = linear_last_row(a[half:][::-1], b[::-1], match, mismatch, gap)
    split = int(np.argmax(forward + backward[::-1]))
    return (linear_space_operations(a[:half], b[:split], match, mismatch, gap)
            + linear_space_operations(a[half:], b[split:], match, mismatch, gap))


def trade_cigar_alignment(query, target, match=2, mismatch=-1, gap=-1):
    """The linear-memory local alignment for gap <= 0: the end cell is the first strict
    maximum of the local recurrence in row order; the start is the first cell, in row order
    over the reversed prefixes, whose global score reaches the best (the fewest query, then
    target symbols); the rectangle between them is aligned by linear_space_operations.
    (score, query_start, query_end, target_start, target_end, operations), or None when a
    check fails."""
    import numpy as np

    a, b = alignment_symbols(query, target)
    if not a or not b:
        return 0, 0, 0, 0, 0, ""
    qa, tb = _symbol_codes(a, b)
    steps = np.arange(len(b) + 1, dtype=np.int64) * gap
    h = np.zeros(len(b) + 1, dtype=np.int64)
    best, end = 0, (0, 0)
    for i in range(1, len(a) + 1):
        x = np.zeros_like(h)
        x[1:] = np.maximum(np.maximum(h[:-1] + np.where(tb == qa[i - 1], match, mismatch),
                                      h[1:] + gap), 0)
        h = np.maximum.accumulate(x - steps) + steps
        if h.max() > best:
            best, end = int(h.max()), (i, int(np.argmax(h)))
    if best <= 0:
        return 0, 0, 0, 0, 0, ""
    qe, te = end
    qr, tr = qa[:qe][::-1], tb[:te][::-1]
    rsteps = steps[:te + 1]
    h, start = rsteps.copy(), None
    for i in range(1, qe + 1):
        x = np.empty_like(h)
        x[0] = i * gap
        x[1:] = np.maximum(h[:-1] + np.where(tr == qr[i - 1], match, mismatch), h[1:] + gap)
        h = np.maximum.accumulate(x - rsteps) + rsteps
        hits = np.nonzero(h[1:] == best)[0]
        if len(hits):
            start = (i, int(hits[0]) + 1)
            break
    if start is None:
        return None
    q, t = qa[qe - start[0]:qe], tb[te - start[1]:te]
    if linear_last_row(q, t, match, mismatch, gap)[-1] != best:
        return None
    return (best, qe - start[0], qe, te - start[1], te,
            linear_space_operations(q, t, match, mismatch, gap))
