#!/usr/bin/env python3
"""Ratings from a table of comparisons against an independent numpy fit.

Seeded random seasons (repeated pairings either way round, draws, some of them disconnected
from nothing) are run through korvan --pairs --format json and compared with numpy's least
squares on the rows as observations:
  - every row one game: the ratings are the per-game least-squares fit (mean 0);
  - the weight column: the weighted fit (whole and fractional weights, weight 0 = no game);
  - a home column: the fit augmented by one home parameter, its value and standard error
    (sigma^2 = weighted SSR / (rows - items + 1 - 1), Var = sigma^2 [N^+]_hh);
  - --half-life on a date column: the weights 2^(-age / half-life);
  - --uncertainty with weights: each rating's standard error sigma sqrt([N^+]_ii);
  - --diagnose with weights: each worst judgement's implied value, the fit of the other rows;
  - --predict: each match-up's margin, its standard error sigma sqrt(1 + g^T N^+ g) with
    g = (e_first - e_second, home sign), and P(first wins) by Student's t (no draws);
  - records: games, wins, draws, losses by the sign of the intensity.
    tests/pairs/ratings_test.py KORVAN
"""
import csv
import datetime
import json
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
from scipy import stats

KORVAN = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def close(a, b, tol=1e-8):
    return abs(a - b) <= tol * max(1.0, abs(a), abs(b))


def season(path, items, rows, seed, weights=None, home=False, dates=False, draws=True):
    """Writes a table; returns its rows as (first, second, intensity, weight, home sign, day)."""
    rng = random.Random(seed)
    strength = [rng.gauss(0, 2) for _ in range(items)]
    table = []
    start = datetime.date(2023, 8, 1)
    for r in range(rows):
        a, b = (r, r + 1) if r + 1 < items else rng.sample(range(items), 2)
        s = rng.choice([1, -1, 0]) if home else 0
        margin = round(strength[a] - strength[b] + 0.7 * s + rng.gauss(0, 1.5))
        if not draws and margin == 0:
            margin = 1
        w = rng.choice(weights) if weights else 1
        day = rng.randrange(0, 300)
        table.append((a, b, margin, w, s, day))
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["first", "second", "margin"] + (["weight"] if weights else []) + (["home"] if home else [])
                     + (["date"] if dates else []))
        for a, b, m, w, s, day in table:
            row = ["team %d" % a, "team %d" % b, m]
            if weights:
                row.append("" if w == 1 and rng.random() < 0.5 else w)
            if home:
                row.append({1: "first", -1: "second", 0: ""}[s])
            if dates:
                row.append((start + datetime.timedelta(days=day)).isoformat())
            out.writerow(row)
    return table


def design(table, items, with_home):
    """The rows' design matrix (ratings, then the home sign), values and weights."""
    x = np.zeros((len(table), items + (1 if with_home else 0)))
    for i, (a, b, _, _, s, _) in enumerate(table):
        x[i, a] += 1
        x[i, b] -= 1
        if with_home:
            x[i, items] = s
    y = np.array([t[2] for t in table], dtype=float)
    w = np.array([t[3] for t in table], dtype=float)
    return x, y, w


def fit(table, items, with_home=False, w=None):
    """Weighted least squares: ratings with mean 0, home, sigma, dof and N^+."""
    x, y, w0 = design(table, items, with_home)
    w = w0 if w is None else w
    keep = w > 0
    x, y, w = x[keep], y[keep], w[keep]
    normal = x.T @ (w[:, None] * x)
    inverse = np.linalg.pinv(normal, rcond=1e-12)
    beta = inverse @ (x.T @ (w * y))
    beta[:items] -= beta[:items].mean()
    r = y - x @ beta
    dof = len(y) - (items - 1) - (1 if with_home else 0)
    sigma = np.sqrt(np.sum(w * r * r) / dof)
    return beta, sigma, dof, inverse


def run(args):
    done = subprocess.run([KORVAN] + args + ["--format", "json"], capture_output=True, text=True)
    check(done.returncode == 0, f"{args}: exit {done.returncode}: {done.stderr}")
    return json.loads(done.stdout) if done.returncode == 0 else None


def nodes(document):
    component = document["analyses"][0]["levels"][0]["components"]
    check(len(component) == 1, "one component")
    return {n["name"]: n for n in component[0]["nodes"]}


def check_ratings(name, document, beta, items):
    got = nodes(document)
    for i in range(items):
        node = got["team %d" % i]
        check(close(node["potential"], beta[i]), f"{name}: team {i} rating {node['potential']} != numpy {beta[i]}")


def check_records(name, document, table):
    got = nodes(document)
    for i, node in got.items():
        index = int(i.split()[1])
        games = [t for t in table if index in (t[0], t[1]) and t[3] > 0]
        wins = sum(1 for t in games if (t[2] > 0) == (t[0] == index) and t[2] != 0)
        draws = sum(1 for t in games if t[2] == 0)
        want = (len(games), wins, draws, len(games) - wins - draws)
        have = (node["games"], node["wins"], node["draws"], node["losses"])
        check(have == want, f"{name}: {i} record {have} != {want}")


def main():
    work = tempfile.mkdtemp()

    # Every row one game, repeated pairings kept apart; 300 items take the sparse solver.
    for items, rows, seed in [(12, 90, 1), (300, 2400, 2)]:
        path = os.path.join(work, f"plain{items}.csv")
        table = season(path, items, rows, seed)
        beta = fit(table, items)[0]
        document = run(["--pairs", path])
        if document:
            check_ratings(f"plain {items}", document, beta, items)
            check_records(f"plain {items}", document, table)

    # Observation weights: whole, fractional and 0, on the dense and the sparse solver, and
    # with --uncertainty the weighted standard errors.
    for items, rows, seed in [(15, 120, 3), (250, 2000, 4)]:
        path = os.path.join(work, f"weighted{items}.csv")
        table = season(path, items, rows, seed, weights=[1, 2, 3, 0.5, 0.25, 0])
        beta, sigma, dof, inverse = fit(table, items)
        document = run(["--pairs", path, "--uncertainty"])
        if document:
            check_ratings(f"weighted {items}", document, beta, items)
            check_records(f"weighted {items}", document, table)
            component = document["analyses"][0]["levels"][0]["components"][0]
            check(component["uncertainty"]["dof"] == dof, f"weighted {items}: dof {component['uncertainty']['dof']}")
            check(close(component["uncertainty"]["sigma"], sigma, 1e-7), f"weighted {items}: sigma")
            for name, node in nodes(document).items():
                i = int(name.split()[1])
                # Var(x_i) of mean-zero ratings: sigma^2 [N^+]_ii (N^+ is centred).
                se = sigma * np.sqrt(inverse[i, i])
                if node["uncertainty"]["figures"] == "exact":
                    check(close(node["uncertainty"]["se"], se, 1e-7), f"weighted {items}: {name} se")

    # --diagnose with weights: the implied value of a worst judgement is the fit of the others.
    path = os.path.join(work, "diagnosed.csv")
    table = season(path, 10, 60, 5, weights=[1, 2, 0.5])
    document = run(["--pairs", path, "--diagnose=3"])
    if document:
        diagnostics = document["analyses"][0]["levels"][0]["components"][0]["diagnostics"]
        for worst in diagnostics["worst"]:
            arc = diagnostics["arcs"][worst["arc"]]
            e = worst["arc"]
            rest = [t for k, t in enumerate(table) if k != e]
            a, b = table[e][0], table[e][1]
            beta = fit(rest, 10)[0]
            check(close(worst["implied"], beta[a] - beta[b], 1e-7) if arc["value"] == table[e][2] else
                  close(worst["implied"], beta[b] - beta[a], 1e-7),
                  f"diagnose: arc {e} implied {worst['implied']} != {beta[a] - beta[b]}")

    # Home advantage: the augmented fit, with --half-life the decayed weights, and --predict.
    for items, rows, seed, half_life in [(10, 80, 6, None), (200, 1600, 7, 45.0)]:
        path = os.path.join(work, f"home{items}.csv")
        table = season(path, items, rows, seed, weights=[1, 2] if half_life else None, home=True,
                       dates=bool(half_life), draws=False)
        w = np.array([t[3] for t in table], dtype=float)
        if half_life:
            latest = max(t[5] for t in table)
            w = w * np.power(2.0, -np.array([latest - t[5] for t in table]) / half_life)
        beta, sigma, dof, inverse = fit(table, items, with_home=True, w=w)
        pairs = [(0, 1, 1), (2, 5, 0), (7, 3, -1), (1, 0, 0)]
        predict = os.path.join(work, f"predict{items}.csv")
        with open(predict, "w", newline="") as f:
            out = csv.writer(f)
            out.writerow(["first", "second", "home"])
            for a, b, s in pairs:
                out.writerow(["team %d" % a, "team %d" % b, {1: "first", -1: "second", 0: ""}[s]])
        args = ["--pairs", path, "--predict", predict] + (["--half-life", str(half_life)] if half_life else [])
        document = run(args)
        if not document:
            continue
        name = f"home {items}"
        check_ratings(name, document, beta, items)
        home = document["analyses"][0]["table"]["home_advantage"]
        check(close(home["value"], beta[items]), f"{name}: home {home['value']} != numpy {beta[items]}")
        check(home["dof"] == dof, f"{name}: home dof {home['dof']} != {dof}")
        check(close(home["se"], sigma * np.sqrt(inverse[items, items]), 1e-7),
              f"{name}: home se {home['se']} != {sigma * np.sqrt(inverse[items, items])}")
        predictions = document["analyses"][0]["table"]["predictions"]
        check(len(predictions) == len(pairs), f"{name}: {len(predictions)} predictions")
        for p, (a, b, s) in zip(predictions, pairs):
            g = np.zeros(items + 1)
            g[a], g[b], g[items] = 1, -1, s
            margin = beta[a] - beta[b] + beta[items] * s
            se = sigma * np.sqrt(1 + g @ inverse @ g)
            check(close(p["margin"], margin), f"{name}: margin {p['margin']} != {margin}")
            check(close(p["se"], se, 1e-7), f"{name}: se {p['se']} != {se}")
            check(close(p["p_first"], stats.t.cdf(margin / se, dof), 1e-7), f"{name}: p_first")
            check(p["p_draw"] is None, f"{name}: a draw band without draws")

    for failure in failures:
        print("FAIL", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
