"""Plain dynamic programmes for the transposition metrics and Jaro, written from the recurrences.

Every function takes any two Python sequences (bytes, str, lists, tuples) and compares their
elements with ==.
"""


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


def normalize_by_max_length(distance, m, n):
    if m == 0 and n == 0:
        return 1.0
    ratio = distance / max(m, n)
    return 0.0 if ratio >= 1.0 else 1.0 - ratio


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
