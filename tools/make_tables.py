#!/usr/bin/env python3
"""Makes the built-in universe tables DHINT/tables/500 and DHINT/tables/200.

    python3 tools/make_tables.py [OUTPUT_DIR]     (default: DHINT/tables)

The output is fixed by SEED: the same script always writes the same tables.
The build does not run this; the tables it writes are committed.

How the sectors are made:
  1. The 200-sector universe first. The fixed rows (1-10, 83, 85, 162 and the
     ten rewired rows) are placed, every warp they make to one of the other
     rows gets its return, 55, 73, 98 and 99 lead to sector 1, the rest is a band of
     two-way warps between sectors with near numbers plus five one-way warps.
     Swapping one band warp for another then brings the longest shortest path
     to 21 while keeping the warp count and the one-way warps.
  2. The 500-sector universe grows around it. Its rows 1-200 keep every warp of
     the 200 universe, except the warps the rewiring added, whose places take
     warps to sectors above 200. Each sector gets a number of warps so that
     the counts per number of warps come out exactly; sectors 201-500 hang in
     pockets at most two warps deep off sectors 1-200, the remaining warp ends
     pair up locally, and degree-keeping swaps bring the longest shortest path
     to 23 and the distance from sector 1 to 17 at most.
  3. Every property is checked before anything is written.

A self-warp (465 to 465) counts as one warp of its sector; it is its own
return, so it is not one-way.
"""
import os
import random
import sys

SEED = 7

# Rows the universe must have as they stand (positions A-F, 0 = no warp).
FIXED = {
    1: (2, 3, 4, 5, 6, 7), 2: (9, 10, 3, 1, 7, 8), 3: (0, 20, 0, 4, 1, 2),
    4: (3, 11, 12, 13, 5, 1), 5: (1, 4, 0, 0, 0, 6), 6: (7, 1, 5, 14, 15, 16),
    7: (8, 2, 1, 6, 75, 17), 8: (19, 0, 2, 7, 0, 0), 9: (38, 0, 10, 2, 140, 19),
    10: (0, 0, 140, 0, 2, 9), 83: (85, 84, 81, 80, 82, 86), 85: (0, 0, 0, 83, 0, 0),
}
# Rows of the 200 universe that differ from the 500 universe's.
REWIRED = {
    79: (82, 80, 0, 76, 0, 0), 148: (146, 0, 1, 173, 147, 0),
    164: (138, 163, 0, 0, 165, 166), 166: (126, 177, 167, 168, 0, 164),
    174: (173, 172, 0, 0, 0, 176), 176: (127, 0, 170, 0, 133, 174),
    181: (179, 0, 0, 182, 0, 0), 185: (119, 186, 0, 0, 0, 0),
    186: (0, 0, 0, 187, 0, 185), 187: (0, 0, 0, 0, 186, 0),
}
# The warps of the rewired rows that only the 200 universe has; in the 500
# universe their places lead to sectors above 200.
REWIRE_ONLY = {79: {82}, 148: {1}, 164: {138}, 166: {126}, 174: {176},
               176: {174}, 181: {182}, 185: {119}, 186: {185}, 187: {186}}
ROW162 = (161, 0, 0, 163, 0, 196)  # the same in both; B, C, E may lead above 200
TO_ONE = (55, 73, 98, 99, 214, 235, 279, 289, 310, 325, 336, 339)
SELF_WARP = 465      # its warp D leads to itself
LAST_ROW = (0, 0, 39, 0, 0, 0)  # sector 500
DEGREES_500 = {1: 31, 2: 95, 3: 193, 4: 133, 5: 35, 6: 13}
WARPS_200, ONE_WAY_200, DIAMETER_200 = 624, 10, 21
ONE_WAY_500, DIAMETER_500, FROM_ONE_500 = 46, 23, 17
BAND = 4             # number distance of the band warps of the 200 universe
FROM_ONE_200 = 14    # leaves room for the two-deep pockets of the 500 universe

PORT_NAMES = (
    "Sol, Alpha Centauri, Wolf 359, Sirius, Centaurus, Arcturus, Rigel, T'xe, "
    "New Paris, Palmer's World, NGC-33, Bourne's Star, Aldebaran, LNC Nebulae, "
    "Second Home, Daleth, Bettelgeuse, Koph System, Lonely Hole, NGC-78, "
    "NGC-4151, Outpost 7, Youlose, Last Hope, Epsilon Erandi, Fort Dallas, "
    "Antares, Gateway, Sirus II, Czar'ak, Vega, Canopus, Ross 154, Luyten 789-6, "
    "Bozone, Insearch, Ptolemy, Frontier 3, Pleione, Orion, Triffid 4, Diamond, "
    "Last Chance, Polaris, Yaxa, Jorgasnovara, Quilst, Qeegiz, Zumerbalt, "
    "Felgercarb, Nodi, Dazzel, Yimx, Gedemondas, Crill, Samaara, Lofz, Tsunamis, "
    "Furiaz, ZTX 4, Ilik-69, Marsh System, Stargate, Ridiculous 1, "
    "Ceti-Alpha VI, Frontier 8, New America, Criton, Moskva, Ahzdar, Sukered-ya, "
    "Gamma 12, Sqeel, Darion, Caspan, Paegan, Mongo, Koltar, Tori, Fomalhaut, "
    "Xanthii, Sinuiji, Sardar, Behr'ak, Bellatrix, Acrux, Horok, Varga I, "
    "K'ushui, Mialplacidas, Rigil Kentaurus, Jassan, Oomaru, Eskiis, Taan, "
    "Saaula, Kep Salu, Alam'ak, Wezen, Ghondr, K'hotan, Androcus, Regulus, "
    "Proxima, Achernar B, Ndele, Riker V, Tali, Tutakai, Dubhe, Annobon, Lux, "
    "Loughbaum, Mirfak, Zindar, Adao, Sachtek, Theseus 2, Azrael, Etzel, Xerxes, "
    "Loki, Hashishyun, Akbar, Abu Bekr, Beta 9, Appollyon, Iblis, Siva, Tyr, "
    "Alaric, Aeolus, Tonti, Canus Minor, Equulus, Monoceros, Corvus, Phoenix, "
    "Tucana, Apian, Doppler, Palitzsch, Seagate, Chandrasekher, Cratuer, "
    "Ibn Duad, Pilar, Ketoi, Tulan, Alvarado, Hrok 1, Ramusik, Canus Major, H12, "
    "Zaka Outpost, Spica, Yugonislom, Alfr, Tall Grass, H9").split(", ")
# name, sector, class, productivity ore/org/eqp, max change ore/org/eqp
FIRST_PORTS = [
    ("Sol", 1, 1, 0, 0, 0, 0, 0, 0),
    ("Alpha Centauri", 3, 2, 200, 400, 200, -10, 15, -20),
    ("Wolf 359", 5, 3, 400, 200, 200, 10, -15, -20),
    ("Sirius", 7, 1, 200, 200, 400, -10, -15, 20),
    ("Centaurus", 10, 2, 100, 200, 100, -20, 25, -30),
    ("Arcturus", 18, 2, 160, 245, 155, -28, 35, -40),
    ("Rigel", 19, 1, 160, 110, 270, -61, -75, 66),
    ("T'xe", 21, 2, 130, 270, 175, -65, 63, -66),
    ("New Paris", 22, 2, 130, 140, 120, -65, 75, -93),
    ("Palmer's World", 23, 2, 130, 255, 115, -45, 40, -95),
    ("NGC-33", 35, 3, 250, 120, 110, 60, -75, -90),
    ("Bourne's Star", 37, 2, 150, 260, 110, -55, 60, -87),
]
PORT_CLASSES = {1: 32, 2: 65, 3: 62}  # rows of each class beside Sol
# Per class: (sign of ore, organics, equipment change: + sells, - buys) and
# the productivity ranges.
CLASS_RULES = {
    1: ((-1, -1, 1), ((100, 250), (100, 250), (125, 400))),
    2: ((-1, 1, -1), ((100, 200), (100, 400), (100, 250))),
    3: ((1, -1, -1), ((110, 400), (45, 330), (100, 275))),
}
PORTS_200 = 73
NO_PORT = {2, 4, 6, 85}


def profile(out, n):
    """Distances of the digraph out[1..n] (sets of targets): returns
    (diameter, farthest from sector 1, missing) with missing[d] = the ordered
    pairs farther apart than d; diameter is None if some pair is unreachable."""
    full = ((1 << n) - 1) << 1
    adj = [tuple(o) for o in out]
    reach = [0] + [1 << s for s in range(1, n + 1)]
    missing, from_one, d = [], None, 0
    while True:
        miss = n * n - sum(r.bit_count() for r in reach)
        missing.append(miss)
        if from_one is None and reach[1] == full:
            from_one = d
        if miss == 0:
            return d, from_one, missing
        nxt = [0] * (n + 1)
        for s in range(1, n + 1):
            r = reach[s]
            for v in adj[s]:
                r |= reach[v]
            nxt[s] = r
        if nxt == reach:
            return None, from_one, missing
        reach = nxt
        d += 1


def distance_cost(out, n, diameter, from_one=None):
    """0 when the digraph is strongly connected with exactly that diameter
    (and sector 1 at most from_one from everything); larger the further off."""
    d, f, missing = profile(out, n)
    if d is None:
        return 10 ** 7 + missing[-1]
    if d < diameter:  # far costlier than too long, so the search never overshoots
        return 10 ** 5 * (diameter - d)
    cost = 1000 * (d - diameter) + sum(missing[diameter:])
    if from_one is not None and f > from_one:
        cost += 1000 * (f - from_one)
    return cost


def one_way(out, n):
    return [(s, w) for s in range(1, n + 1) for w in out[s] if s not in out[w]]


def build_200(rng):
    """The 200 universe: out[s] = set of warps of sector s."""
    n = 200
    fixed = dict(FIXED)
    fixed.update(REWIRED)
    fixed[162] = ROW162
    out = [set() for _ in range(n + 1)]
    for s, row in fixed.items():
        out[s] = {w for w in row if w}
    free = [s for s in range(1, n + 1) if s not in fixed]
    is_free = [s in free for s in range(n + 1)]
    for s, row in fixed.items():
        for w in row:
            if w and is_free[w]:
                out[w].add(s)
    for s in TO_ONE:
        if s <= n:
            out[s].add(1)
    # Beside the band, the 200 universe's one-way warps are those to sector 1
    # and a few between free rows.
    extra_one_way = ONE_WAY_200 - len(one_way(out, n))
    band_warps = WARPS_200 - extra_one_way - sum(len(o) for o in out)
    band = []  # the swappable two-way warps

    def can_join(a, b):
        # Free rows keep room for warps above 200 in the 500 universe.
        return (a != b and is_free[a] and is_free[b] and b not in out[a]
                and a not in out[b] and len(out[a]) < 5 and len(out[b]) < 5)

    def join(a, b):
        out[a].add(b)
        out[b].add(a)
        band.append((a, b))

    for i in range(1, len(free)):
        for _ in range(20):
            t = free[i - 1 - rng.randrange(min(i, BAND))]
            if can_join(free[i], t):
                join(free[i], t)
                break
    while 2 * len(band) < band_warps:
        a = rng.choice(free)
        b = a + rng.randint(-BAND, BAND)
        if 1 <= b <= n and can_join(a, b):
            join(a, b)
    while len(one_way(out, n)) < ONE_WAY_200:
        a = rng.choice(free)
        b = a + rng.randint(-BAND, BAND)
        if 1 <= b <= n and can_join(a, b):
            out[a].add(b)

    cost = distance_cost(out, n, DIAMETER_200, FROM_ONE_200)
    while cost:
        i = rng.randrange(len(band))
        a, b = band[i]
        c = rng.choice(free)
        d = c + rng.randint(-2 * BAND, 2 * BAND)
        if not (1 <= d <= n) or len(out[a]) < 2 or len(out[b]) < 2:
            continue
        out[a].discard(b)
        out[b].discard(a)
        if not can_join(c, d):
            out[a].add(b)
            out[b].add(a)
            continue
        out[c].add(d)
        out[d].add(c)
        new = distance_cost(out, n, DIAMETER_200, FROM_ONE_200)
        if new <= cost:
            band[i] = (c, d)
            cost = new
        else:
            out[c].discard(d)
            out[d].discard(c)
            out[a].add(b)
            out[b].add(a)
    return out


def build_500(rng, small):
    """The 500 universe around the 200 universe `small`."""
    n = 500
    out = [set() for _ in range(n + 1)]
    stubs = [0] * (n + 1)  # warps a row still has to get
    for s in range(1, 201):
        if s in REWIRED:
            out[s] = {w for w in REWIRED[s] if w} - REWIRE_ONLY[s]
            stubs[s] = len(REWIRE_ONLY[s])
        else:
            out[s] = set(small[s])
    closed = set(FIXED) | {n}  # rows that get nothing more
    out[SELF_WARP].add(SELF_WARP)
    for s in TO_ONE:
        if s > 200:
            out[s].add(1)
    out[n].add(39)
    out[39].add(n)
    extra_one_way = ONE_WAY_500 - len(one_way(out, n))
    outer = list(range(201, n))

    # Warps per row: the rows of the 200 universe keep theirs, plus a few.
    pool = dict(DEGREES_500)
    target = [0] * (n + 1)
    for s in closed:
        target[s] = len(out[s])
        pool[target[s]] -= 1
    open_core = [s for s in range(1, 201) if s not in closed]
    for s in open_core:
        target[s] = len(out[s]) + stubs[s]
        pool[target[s]] -= 1
    for _ in range(3000):
        s = rng.choice(open_core)
        t = target[s]
        if t < 6 and pool[t + 1] > 0 and rng.random() < 0.5:
            pool[t] += 1
            pool[t + 1] -= 1
            target[s] = t + 1
    assert all(v >= 0 for v in pool.values()), pool
    rest = [d for d, k in pool.items() for _ in range(k)]
    rng.shuffle(rest)
    # Sector 465's self-warp and the warps to sector 1 need a further warp.
    needs_two = [s for s in outer if out[s]]
    for s in needs_two:
        target[s] = rest.pop(next(i for i, d in enumerate(rest) if d >= 2))
    for s in outer:
        if s not in needs_two:
            target[s] = rest.pop()
    assert not rest
    for s in range(1, n + 1):
        stubs[s] = target[s] - len(out[s])
        assert stubs[s] >= 0, s
    sources = rng.sample([s for s in outer if stubs[s] >= 2], extra_one_way)
    for s in sources:
        stubs[s] -= 1

    loose = []  # two-way warps the search may swap

    def linked(a, b):
        return b in out[a] or a in out[b]

    def join(a, b):
        out[a].add(b)
        out[b].add(a)
        stubs[a] -= 1
        stubs[b] -= 1
        loose.append((a, b))

    # Pockets: each sector above 200 hangs off a lower sector or off a pocket
    # sector that hangs directly off one.
    depth = [0] * (n + 1)
    order = outer[:]
    rng.shuffle(order)
    for o in order:
        near = [s for s in open_core if stubs[s] > 0]
        if not near or rng.random() < 0.4:
            near += [s for s in outer if depth[s] == 1 and stubs[s] > 0]
        p = rng.choice(near)
        join(o, p)
        depth[o] = depth[p] + 1

    def neighbours(s):
        return out[s] | {w for w in range(1, n + 1) if s in out[w]}

    # The remaining warp ends pair up with the nearest sectors that have some.
    while sum(stubs):
        u = rng.choice([s for s in range(1, n + 1) if stubs[s] > 0])
        seen, ring, found = {u}, [u], []
        while ring and not found:
            nxt = []
            for s in ring:
                for w in neighbours(s):
                    if w not in seen:
                        seen.add(w)
                        nxt.append(w)
            ring = nxt
            found = [w for w in ring if stubs[w] > 0 and not linked(u, w)
                     and not (u <= 200 and w <= 200)]
        if found:
            join(u, rng.choice(found))
            continue
        # Only u has ends left: put it in the middle of a loose warp.
        if stubs[u] < 2:
            raise RuntimeError("cannot place the warps of sector %d" % u)
        for i, (a, b) in enumerate(loose):
            if u not in (a, b) and not linked(u, a) and not linked(u, b) \
                    and not (u <= 200 and (a <= 200 or b <= 200)):
                out[a].discard(b)
                out[b].discard(a)
                loose.pop(i)
                stubs[a] += 1
                stubs[b] += 1
                join(u, a)
                join(u, b)
                break
        else:
            raise RuntimeError("cannot place the warps of sector %d" % u)

    barred = set(range(1, 11)) | {83, 85, n}

    def two_away(s):
        return [w for x in neighbours(s) for w in neighbours(x)
                if w != s and w not in barred and not linked(s, w)]

    for s in sources:
        out[s].add(rng.choice(two_away(s)))
    return out, loose, sources


def settle_500(rng, out, loose, sources):
    """Swaps loose warps (keeping every row's count) and moves the extra
    one-way warps until the distances of the 500 universe are right."""
    n = 500
    barred = set(range(1, 11)) | {83, 85, n}

    def linked(a, b):
        return b in out[a] or a in out[b]

    def cost():
        return distance_cost(out, n, DIAMETER_500, FROM_ONE_500)

    current = cost()
    steps = 0
    while current:
        steps += 1
        if rng.random() < 0.1:
            s = rng.choice(sources)
            old = rng.choice([w for w in out[s] if s not in out[w] and w != 1])
            new = rng.randrange(1, n + 1)
            if new == s or new in barred or linked(s, new):
                continue
            out[s].discard(old)
            out[s].add(new)
            c = cost()
            if c <= current:
                current = c
            else:
                out[s].discard(new)
                out[s].add(old)
            continue
        i, j = rng.sample(range(len(loose)), 2)
        a, b = loose[i]
        c, d = loose[j]
        if rng.random() < 0.5:
            c, d = d, c
        if len({a, b, c, d}) < 4 or linked(a, c) or linked(b, d) \
                or (a <= 200 and c <= 200) or (b <= 200 and d <= 200):
            continue
        for x, y in ((a, b), (c, d)):
            out[x].discard(y)
            out[y].discard(x)
        for x, y in ((a, c), (b, d)):
            out[x].add(y)
            out[y].add(x)
        new = cost()
        if new <= current:
            loose[i], loose[j] = (a, c), (b, d)
            current = new
        else:
            for x, y in ((a, c), (b, d)):
                out[x].discard(y)
                out[y].discard(x)
            for x, y in ((a, b), (c, d)):
                out[x].add(y)
                out[y].add(x)
    return steps


def place(rng, fixed, others):
    """A row of six positions: `fixed` maps positions to warps, the `others`
    take random free positions; 0 elsewhere."""
    row = [0] * 6
    for i, w in fixed.items():
        row[i] = w
    spots = [i for i in range(6) if not row[i]]
    others = sorted(others)
    rng.shuffle(others)
    for i, w in zip(rng.sample(spots, len(others)), others):
        row[i] = w
    return tuple(row)


def sector_rows(rng, small, big):
    """The rows of both tables: (rows500, rows200), row s at index s - 1."""
    rows200 = {}
    for s in range(1, 201):
        if s in FIXED:
            rows200[s] = FIXED[s]
        elif s == 162:
            rows200[s] = ROW162
        elif s not in REWIRED:
            rows200[s] = place(rng, {}, small[s])
    rows500 = []
    for s in range(1, 501):
        above = sorted(w for w in big[s] if w > 200)
        if s in REWIRED:
            fixed = {}
            for i, w in enumerate(REWIRED[s]):
                if w and w not in REWIRE_ONLY[s]:
                    fixed[i] = w
                elif w:
                    fixed[i] = above.pop(rng.randrange(len(above)))
            rows500.append(place(rng, fixed, above))
        elif s <= 200:
            fixed = {i: w for i, w in enumerate(rows200[s]) if w}
            rows500.append(place(rng, fixed, above))
        elif s == SELF_WARP:
            rows500.append(place(rng, {3: s}, big[s] - {s}))
        elif s == 500:
            rows500.append(LAST_ROW)
        else:
            rows500.append(place(rng, {}, big[s]))
    # The 200 table by its rule: warps above 200 become 0, then the rewiring.
    derived = []
    for s, row in enumerate(rows500[:200], 1):
        derived.append(REWIRED.get(s, tuple(w if w <= 200 else 0 for w in row)))
    return rows500, derived


def port_rows(rng):
    rows = [list(r) for r in FIRST_PORTS]
    classes = dict(PORT_CLASSES)
    for r in rows[1:]:
        classes[r[2]] -= 1
    pool = [c for c, k in classes.items() for _ in range(k)]
    rng.shuffle(pool)
    used = {r[1] for r in rows}
    count = len(PORT_NAMES)
    small = [s for s in range(max(used) + 1, 200) if s not in used | NO_PORT]
    sectors = sorted(rng.sample(small, PORTS_200 - len(rows)))
    sectors += sorted(rng.sample(range(201, 501), count - PORTS_200))
    for name, sector, cls in zip(PORT_NAMES[len(rows):], sectors, pool):
        signs, ranges = CLASS_RULES[cls]
        made = [rng.randrange(lo, hi + 1, 5) for lo, hi in ranges]
        change = [sign * rng.randint(10, 99) for sign in signs]
        rows.append([name, sector, cls] + made + change)
    return rows


def out_sets(rows):
    return [set()] + [{w for w in row if w} for row in rows]


def check_sectors(rows500, rows200):
    for rows, n, warps, one, diameter in ((rows500, 500, 1585, ONE_WAY_500, DIAMETER_500),
                                          (rows200, 200, WARPS_200, ONE_WAY_200, DIAMETER_200)):
        out = out_sets(rows)
        assert len(rows) == n
        assert all(0 <= w <= n for row in rows for w in row)
        assert all(len(o) == len([w for w in row if w]) for o, row in zip(out[1:], rows))
        assert sum(len(o) for o in out) == warps
        assert len(one_way(out, n)) == one
        d, f, _ = profile(out, n)
        assert d == diameter, d
        for s, row in FIXED.items():
            assert tuple(rows[s - 1]) == row
        assert {s for s in range(1, n + 1) if 1 in out[s]} == \
            set(range(2, 8)) | {s for s in TO_ONE if s <= n} | ({148} if n == 200 else set())
        assert {s for s in range(1, n + 1) if 85 in out[s]} == {83}
    out = out_sets(rows500)
    counts = {k: sum(1 for o in out[1:] if len(o) == k) for k in range(7)}
    assert counts == {0: 0, **DEGREES_500}, counts
    assert profile(out, 500)[1] <= FROM_ONE_500
    assert rows500[SELF_WARP - 1][3] == SELF_WARP and rows500[499] == LAST_ROW
    assert (148, 1) in one_way(out_sets(rows200), 200)
    for s, row in REWIRED.items():
        assert rows200[s - 1] == row
        assert tuple(w if w <= 200 else 0 for w in rows500[s - 1]) != row
    assert rows200[161] == ROW162


def check_ports(rows):
    assert [r[0] for r in rows] == PORT_NAMES and len(rows) == 160
    assert [tuple(r) for r in rows[:len(FIRST_PORTS)]] == FIRST_PORTS
    sectors = [r[1] for r in rows]
    assert len(set(sectors)) == len(sectors) and not set(sectors) & NO_PORT
    assert all(1 <= s <= 500 for s in sectors) and all(s <= 199 for s in sectors[:PORTS_200])
    classes = [r[2] for r in rows[1:]]
    assert {c: classes.count(c) for c in (1, 2, 3)} == PORT_CLASSES
    for name, _, cls, *values in rows[1:]:
        signs, ranges = CLASS_RULES[cls]
        assert len(name) <= 15
        for (lo, hi), made in zip(ranges, values[:3]):
            assert lo <= made <= hi
        for sign, change in zip(signs, values[3:]):
            assert sign * change in range(10, 100)


def text(sector_lines, ports):
    lines = [",".join(str(w) for w in line) for line in sector_lines]
    lines += [",".join(str(v) for v in row) for row in ports]
    return "\n".join(lines) + "\n"


def main():
    where = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "DHINT", "tables")
    rng = random.Random(SEED)
    small = build_200(rng)
    big, loose, sources = build_500(rng, small)
    settle_500(rng, big, loose, sources)
    rows500, rows200 = sector_rows(rng, small, big)
    assert out_sets(rows200) == small
    check_sectors(rows500, rows200)
    ports = port_rows(rng)
    check_ports(ports)
    pairs = [rows500[i] + rows500[i + 1] for i in range(0, 500, 2)]
    with open(os.path.join(where, "500"), "w", newline="\n") as f:
        f.write(text(pairs, ports))
    with open(os.path.join(where, "200"), "w", newline="\n") as f:
        f.write(text(rows200, ports[:PORTS_200]))


if __name__ == "__main__":
    main()
