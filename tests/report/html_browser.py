#!/usr/bin/env python3
"""The HTML report checked in a real browser (Debian's headless chromium).

Usage: html_browser.py GROUP KORVAN SOURCE_DIR WORK_DIR [--time-limit SECONDS]
  examples  every example's report (two with --diagnose) and the gauge fixture's: laid out
            at 375, 390, 1280 and 1440 px (nothing wider than a phone's page but what scrolls
            sideways in its wrapper, no text overflowing its table cell, no number broken over
            lines, every index gauge on one 0-90 degree scale with its references), one
            screenshot of all; the diagnosed ones show a table of worst judgements per component
  hostile   names that are markup show as text and run nothing
  large     a 2,000-alternative level: chart of 50, the rest in a table, the size; its
            browser time is printed, and judged against --time-limit (make bench)

Each group starts chromium once or twice. The reports are loaded into iframes (srcdoc) of a
harness page, so that one start lays out many reports at exact widths; the harness' script
measures the frames' layout and writes it into its own DOM, which --dump-dom returns. The
reports themselves hold no script.
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from html.parser import HTMLParser

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-extensions", "--disable-default-apps",
         "--no-default-browser-check", "--mute-audio", "--hide-scrollbars"]

MEASURE = r"""
// An index gauge: its scale's box and every mark (the index, the references) with its value
// and where it is drawn.
function gauge(svg) {
  if (!svg) return null;
  const track = svg.querySelector('rect.scale');
  if (!track) return {left: 0, width: 0, marks: []};
  const scale = track.getBoundingClientRect();
  return {left: scale.left, width: scale.width, marks: [...svg.querySelectorAll('[data-at]')].map(m => {
    const r = m.getBoundingClientRect();
    return {kind: m.getAttribute('class'), at: parseFloat(m.dataset.at), x: r.left + r.width / 2};})};
}
function measure(frame) {
  const d = frame.contentDocument, w = frame.contentWindow, vw = d.documentElement.clientWidth;
  // The report's own time: from its navigation to its load event, then one full layout.
  const started = w.performance.now();
  d.body.getBoundingClientRect();
  const laidOut = w.performance.getEntriesByType('navigation')[0].loadEventEnd + w.performance.now() - started;
  const wide = [];
  for (const el of d.body.querySelectorAll('*')) {
    const r = el.getBoundingClientRect();
    // What a sideways-scrolling wrapper (a table, the tree) holds may reach past the page: the
    // wrapper itself may not.
    if (el.parentElement.closest('.scroll')) continue;
    if (r.width > 0 && (r.right > vw + 0.5 || r.left < -0.5))
      wide.push(el.tagName + '.' + (el.getAttribute('class') || '') + ' ' + Math.round(r.left) + '..' + Math.round(r.right));
  }
  // Text that overflows its table cell, and numbers laid out on more than one line (the
  // bounding boxes of one number at different heights).
  const overflowing = [...d.querySelectorAll('td, th')].filter(c => c.scrollWidth > c.clientWidth + 1)
      .map(c => c.textContent).slice(0, 10);
  const broken = [];
  for (const holder of d.querySelectorAll('td, th, .value, .facts dd, p.inc, figcaption')) {
    const walker = d.createTreeWalker(holder, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const m of node.textContent.matchAll(/[-+]?\d+(?:\.\d+)?(?:e[-+]?\d+)?°?/g)) {
        const range = d.createRange();
        range.setStart(node, m.index);
        range.setEnd(node, m.index + m[0].length);
        const tops = new Set([...range.getClientRects()].filter(r => r.width > 0).map(r => Math.round(r.top)));
        if (tops.size > 1) broken.push(m[0] + ' in ' + holder.textContent.slice(0, 60));
      }
    }
  }
  const width = el => el.getBoundingClientRect().width;
  // A bar's name without the probability --uncertainty writes after it.
  const barName = el => { const c = el.cloneNode(true); c.querySelectorAll('.p-next').forEach(p => p.remove());
    return c.textContent.trim(); };
  const propagatedSection = d.querySelector('section#propagated');
  const propagated = propagatedSection && {shown: propagatedSection.getBoundingClientRect().height > 0,
    rows: [...propagatedSection.querySelectorAll('tbody tr')].map(tr => tr.querySelector('td.name').textContent)};
  const charts = [...d.querySelectorAll('figure.chart')].map(f => ({
    label: f.getAttribute('aria-label'), component: f.classList.contains('component'),
    rows: [...f.querySelectorAll('.row')].map(r => ({name: barName(r.querySelector('.bar-name')),
      weight: r.dataset.weight, track: width(r.querySelector('svg.bar')), fill: width(r.querySelector('rect.fill'))})),
    rest: [...f.querySelectorAll('table.rest tbody tr')].map(tr => ({name: tr.querySelector('td.name').textContent,
      weight: tr.dataset.weight})),
    note: (f.querySelector('.note') || {}).textContent || '',
    inc: (f.querySelector('p.inc') || {}).textContent || '',
    gauge: gauge(f.querySelector('svg.gauge'))}));
  const diagnostics = [...d.querySelectorAll('figure.diagnostics')].map(f => ({
    label: f.getAttribute('aria-label'), shown: f.getBoundingClientRect().height > 0 && width(f) > 0,
    rows: f.querySelectorAll('table.worst tbody tr').length}));
  const unlabelled = [...d.querySelectorAll('svg')].filter(s => !s.querySelector(':scope > title') &&
      !s.getAttribute('aria-label')).length;
  const section = d.querySelector('section#sensitivity');
  const sensitivity = section && {height: section.getBoundingClientRect().height,
    shown: w.getComputedStyle(section).display !== 'none' && w.getComputedStyle(section).visibility === 'visible',
    sweeps: [...section.querySelectorAll('svg.sweep')].map(s => {
      const track = s.querySelector('rect.track').getBoundingClientRect();
      return {label: s.getAttribute('aria-label'), left: track.left, width: track.width, height: track.height,
        marks: [...s.querySelectorAll('line[data-at]')].map(l => {
          const r = l.getBoundingClientRect();
          return {kind: l.getAttribute('class'), at: parseFloat(l.dataset.at), x: r.left + r.width / 2};})};})};
  return {sensitivity, vw, scrollWidth: d.documentElement.scrollWidth, wide: wide.slice(0, 10), charts, diagnostics, propagated, laidOut,
    overflowing, broken: broken.slice(0, 10),
    treeScale: [...d.querySelectorAll('.tree svg')].map(s => s.getBoundingClientRect().width / s.viewBox.baseVal.width),
    tree: [...d.querySelectorAll('.tree g.node > title')].map(t => t.textContent),
    more: [...d.querySelectorAll('.tree g.more > title')].map(t => t.textContent),
    text: d.body.innerText, unlabelled, active: d.querySelectorAll('img,script,iframe,object,embed,[onload],[onerror]').length,
    pwned: d.documentElement.dataset.pwned || null};
}
window.addEventListener('load', () => {
  const results = {};
  for (const frame of document.querySelectorAll('iframe')) results[frame.id] = measure(frame);
  results.loaded = performance.now();
  const out = document.createElement('pre');
  out.id = 'results';
  out.textContent = JSON.stringify(results);
  document.body.appendChild(out);
});
"""


class Checks:
    def __init__(self):
        self.failures = []

    def check(self, ok, message):
        if not ok:
            self.failures.append(message)
        return ok


def korvan(binary, args, cwd):
    done = subprocess.run([binary] + args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"korvan {' '.join(args)} failed ({done.returncode}): {done.stderr}")
    return done.stdout


def chromium(work, url, *args):
    """One headless chromium start; returns standard output and the browser's wall time."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    command = ["chromium", *FLAGS, f"--user-data-dir={profile}", *args, url]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="disabled:")
    started = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True, timeout=120, env=env)
    seconds = time.monotonic() - started
    shutil.rmtree(profile, ignore_errors=True)
    if done.returncode != 0:
        raise SystemExit(f"chromium failed ({done.returncode}): {done.stderr[-2000:]}")
    return done.stdout, seconds


def harness(work, name, frames, script=True):
    """A page of iframes [(id, report html, width, height)], side by side at known places."""
    parts = ["<!DOCTYPE html><html><head><meta charset='utf-8'><style>body{margin:0;display:flex;"
             "align-items:flex-start}iframe{border:0;flex:none;display:block}</style></head><body>"]
    for frame_id, report, width, height in frames:
        parts.append(f"<iframe id='{frame_id}' style='width:{width}px;height:{height}px' "
                     f"srcdoc=\"{html.escape(report, quote=True)}\"></iframe>")
    if script:
        parts.append(f"<script>{MEASURE}</script>")
    parts.append("</body></html>")
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as page:
        page.write("".join(parts))
    return "file://" + path


def measured(dom):
    found = re.search(r'<pre id="results">(.*?)</pre>', dom, re.S)
    if not found:
        raise SystemExit("the harness wrote no results: " + dom[-500:])
    return json.loads(html.unescape(found.group(1)))


# ---- what each report should show ------------------------------------------------------------

def structure_names(path):
    """Every node name of a hierarchy file, from its structure section."""
    text = re.sub(r"#[^\n]*", "", open(path, encoding="utf-8").read())
    body = re.search(r"structure:\s*\{(.*?)\}\s*;", text, re.S).group(1)
    return [name.strip() for level in re.findall(r"\{([^{}]*)\}", body) for name in level.split(",")]


def solved_components(document):
    """Every solved component, in the report's order."""
    analysis = document["analyses"][0]
    flows = []
    if analysis["analysis"] == "group":
        flows += [member["result"] for member in analysis["members"]]
    flows += [level for level in analysis.get("levels", []) if "components" in level]
    if "result" in analysis:
        flows.append(analysis["result"])
    return [c for flow in flows for c in flow["components"]]


def expected_components(document):
    """The node names of every solved component, in the report's order."""
    return [[node["name"] for node in c["nodes"]] for c in solved_components(document)]


class Tags(HTMLParser):
    """The start tags and attributes of a page, and its style text."""
    def __init__(self):
        super().__init__()
        self.tags, self.attributes, self.style, self.in_style = set(), set(), "", False

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        self.attributes.update(name for name, _ in attrs)
        self.in_style = tag == "style"

    def handle_data(self, data):
        if self.in_style:
            self.style += data


def check_static(checks, name, report):
    """Self-contained and script-free, whatever the names: no tag or attribute a name could make."""
    tags = Tags()
    tags.feed(report)
    active = tags.tags & {"script", "img", "iframe", "object", "embed", "link", "a", "image", "use"}
    handlers = {a for a in tags.attributes if a.startswith("on")} | (tags.attributes & {"src", "href", "xlink:href"})
    checks.check(not active and not handlers, f"{name}: active markup in the page: {active} {handlers}")
    checks.check(not re.search(r"url\(|@import", tags.style), f"{name}: the style sheet refers outside")


def check_layout(checks, name, result, narrow):
    vw = result["vw"]
    if narrow:
        checks.check(result["scrollWidth"] <= vw and not result["wide"],
                     f"{name}: wider than {vw} px: {result['scrollWidth']} {result['wide']}")
    checks.check(not result["overflowing"], f"{name}: text overflows its table cell: {result['overflowing']}")
    checks.check(not result["broken"], f"{name}: numbers broken over lines: {result['broken']}")
    # The tree's text (13 px) stays legible: the drawing shrinks to 4/5 at most, then scrolls.
    checks.check(all(scale >= 0.79 for scale in result["treeScale"]), f"{name}: tree drawn at {result['treeScale']}")
    checks.check(not re.search(r"\b(nan|inf|infinity)\b", result["text"], re.I), f"{name}: nan or inf in the text")
    checks.check(result["unlabelled"] == 0, f"{name}: {result['unlabelled']} svg without title or aria-label")
    checks.check(result["active"] == 0 and result["pwned"] is None, f"{name}: active elements in the DOM")
    for chart in result["charts"]:
        weights = [float(row["weight"]) for row in chart["rows"] + chart["rest"]]
        checks.check(weights == sorted(weights, reverse=True), f"{name}: {chart['label']}: not ranked")
        largest = max(weights, default=0)
        for row in chart["rows"]:
            expected = row["track"] * float(row["weight"]) / largest if largest > 0 else 0
            checks.check(abs(row["fill"] - expected) <= 1,
                         f"{name}: {chart['label']}: bar of {row['name']} {row['fill']:.2f} px, expected {expected:.2f}")


def check_sensitivity(checks, name, result, document):
    """With --sensitivity: the section is laid out and visible, one bar per child of every swept
    parent, and its current weight and every threshold marked at their fraction of the bar."""
    expected = document["analyses"][0].get("sensitivity")
    shown = result["sensitivity"]
    if expected is None:
        checks.check(shown is None, f"{name}: a sensitivity section without --sensitivity")
        return
    if not checks.check(shown is not None and shown["shown"] and shown["height"] > 0,
                        f"{name}: the sensitivity section is not shown"):
        return
    children = [child for parent in expected["parents"] for child in parent["children"]]
    checks.check(len(shown["sweeps"]) == len(children),
                 f"{name}: {len(shown['sweeps'])} sweep bars for {len(children)} children")
    for sweep, child in zip(shown["sweeps"], children):
        checks.check(sweep["width"] > 0 and sweep["height"] > 0, f"{name}: {sweep['label']}: the bar is not drawn")
        ats = [(m["kind"], m["at"]) for m in sweep["marks"]]
        wanted = [("threshold", s["weight"]) for s in child["swaps"]] + [("current", child["weight"])]
        checks.check(ats == wanted, f"{name}: {sweep['label']}: marks {ats}, expected {wanted}")
        for mark in sweep["marks"]:
            expected_x = sweep["left"] + sweep["width"] * min(1, max(0, mark["at"]))
            checks.check(abs(mark["x"] - expected_x) <= 1,
                         f"{name}: {sweep['label']}: {mark['kind']} at {mark['at']} drawn at {mark['x']:.2f} px, "
                         f"expected {expected_x:.2f}")


def check_gauges(checks, name, result, document):
    """Every index on one scale of 0 to 90 degrees with its references; a component without
    reference values has no gauge and says so."""
    charts = [c for c in result["charts"] if c["component"]]
    for chart, component in zip(charts, solved_components(document)):
        label, gauge, reference = chart["label"], chart["gauge"], component.get("reference")
        if reference is None:
            checks.check(gauge is None and "no reference value" in chart["inc"],
                         f"{name}: {label}: no reference values, yet {gauge} / '{chart['inc']}'")
            continue
        if not checks.check(gauge is not None, f"{name}: {label}: no gauge"):
            continue
        ats = [(m["kind"], round(m["at"], 2)) for m in gauge["marks"]]
        wanted = [("ref", reference["quantile_05"]), ("ref", reference["quantile_10"]),
                  ("marker", round(component["inc"], 2))]
        checks.check(ats == wanted, f"{name}: {label}: marks {ats}, expected {wanted}")
        for mark in gauge["marks"]:
            expected_x = gauge["left"] + gauge["width"] * min(90, max(0, mark["at"])) / 90
            checks.check(abs(mark["x"] - expected_x) <= 1, f"{name}: {label}: {mark['kind']} at {mark['at']} drawn at "
                                                           f"{mark['x']:.2f} px, expected {expected_x:.2f}")


def check_names(checks, name, result, components, tree):
    drawn = [[row["name"] for row in c["rows"] + c["rest"]] for c in result["charts"] if c["component"]]
    checks.check(drawn == components, f"{name}: chart names {drawn} differ from the result's {components}")
    if tree is not None:
        checks.check(sorted(result["tree"]) == sorted(tree), f"{name}: tree names {result['tree']} != {tree}")


# ---- screenshots -------------------------------------------------------------------------------

def not_blank(image, box):
    """At least 2 % of the region's pixels differ from its most common colour, in 3+ colours."""
    region = image.crop(box).convert("RGB")
    colours = region.getcolors(maxcolors=1 << 20) or []
    if len(colours) < 3:
        return False
    background = max(colours)[0]
    return (region.width * region.height - background) / (region.width * region.height) >= 0.02


# ---- the groups --------------------------------------------------------------------------------

EXAMPLES = [
    ("car", ["-f", "examples/car.txt"], "examples/car.txt"),
    ("car-restricted", ["-f", "examples/car.txt", "-r", "2.1"], "examples/car.txt"),
    ("criteria", ["-f", "examples/criteria.txt"], "examples/criteria.txt"),
    ("mutual", ["-f", "examples/mutual.txt"], "examples/mutual.txt"),
    ("team", ["-m", "-f", "examples/team/"], None),
    ("peers", ["-m", "-f", "examples/peers/"], None),
    ("car-sensitivity", ["-f", "examples/car.txt", "--sensitivity"], "examples/car.txt"),
    ("criteria-sensitivity", ["-f", "examples/criteria.txt", "--sensitivity"], "examples/criteria.txt"),
    ("team-sensitivity", ["-m", "-f", "examples/team/", "--sensitivity"], None),
    ("car-diagnose", ["-f", "examples/car.txt", "--diagnose"], "examples/car.txt"),
    ("car-uncertainty", ["-f", "examples/car.txt", "--uncertainty"], "examples/car.txt"),
    ("team-diagnose", ["-m", "-f", "examples/team/", "--diagnose"], None),
    ("gauge", ["-f", "tests/report/fixtures/gauge.txt", "--diagnose"], "tests/report/fixtures/gauge.txt"),
]
# A phone (375 and 390 px wide) and a desktop window (1280 and 1440 px).
WIDTHS = (375, 390, 1280, 1440)


def check_diagnostics(checks, name, result, document):
    """--diagnose: a visible table of worst judgements for every diagnosed component, a row each."""
    expected = []

    def walk(node):
        if isinstance(node, dict):
            if isinstance(node.get("diagnostics"), dict):
                expected.append(len(node["diagnostics"]["worst"]))
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(document)
    shown = result["diagnostics"]
    checks.check(sorted(f["rows"] for f in shown) == sorted(expected),
                 f"{name}: worst judgement rows {[f['rows'] for f in shown]}, the result has {expected}")
    checks.check(all(f["shown"] for f in shown), f"{name}: a diagnostics table is not visible")
    if expected:
        checks.check("Diagnostics" in result["text"], f"{name}: no Diagnostics heading")


def check_propagated(checks, name, result, document):
    """--uncertainty: a visible table of the propagated figures, a row per alternative of each analysis."""
    expected = sorted(a["name"] for analysis in document.get("analyses", [])
                      for a in (analysis.get("propagated") or {}).get("alternatives", []))
    shown = result.get("propagated")
    rows = sorted(shown["rows"]) if shown else []
    checks.check(rows == expected, f"{name}: propagated rows {rows}, the result has {expected}")
    if expected:
        checks.check(shown["shown"], f"{name}: the propagated table is not visible")


def group_examples(binary, source, work, checks):
    reports, frames = {}, []
    for name, args, hierarchy in EXAMPLES:
        reports[name] = korvan(binary, args + ["--format", "html"], source)
        check_static(checks, name, reports[name])
        frames += [(f"{name}-{width}", reports[name], width, 900) for width in WIDTHS]
    dom, seconds = chromium(work, harness(work, "examples.html", frames), "--window-size=1600,1000", "--dump-dom")
    results = measured(dom)
    print(f"examples: layout of {len(frames)} frames, {seconds:.2f} s with chromium start-up")
    for name, args, hierarchy in EXAMPLES:
        document = json.loads(korvan(binary, args + ["--format", "json"], source))
        tree = structure_names(os.path.join(source, hierarchy)) if hierarchy else None
        for width in WIDTHS:
            result = results[f"{name}-{width}"]
            check_layout(checks, f"{name} at {width} px", result, width < 400)
            check_gauges(checks, f"{name} at {width} px", result, document)
            check_names(checks, f"{name} at {width} px", result, expected_components(document), tree)
            check_sensitivity(checks, f"{name} at {width} px", result, document)
            check_diagnostics(checks, f"{name} at {width} px", result, document)
            check_propagated(checks, f"{name} at {width} px", result, document)
    screenshots(work, reports, checks)


def screenshots(work, reports, checks):
    """All reports at 375 px side by side, and the car's at 860 px (the README's picture)."""
    from PIL import Image
    frames = [(name, report, 375, 900) for name, report in reports.items()]
    frames.append(("car-wide", reports["car"], 860, 900))
    width = 375 * len(reports) + 860
    shot = os.path.join(work, "examples.png")
    _, seconds = chromium(work, harness(work, "screens.html", frames, script=False), f"--window-size={width},900",
                          f"--screenshot={shot}")
    print(f"examples: screenshot of {len(frames)} frames, {seconds:.2f} s with chromium start-up")
    image = Image.open(shot)
    for k, name in enumerate(reports):
        checks.check(not_blank(image, (375 * k, 0, 375 * (k + 1), 900)), f"{name}: the screenshot is blank")
    car = image.crop((375 * len(reports), 0, width, 900))
    checks.check(not_blank(car, (0, 0, 860, 900)), "car: the wide screenshot is blank")
    car.convert("P", palette=Image.ADAPTIVE, colors=64).save(os.path.join(work, "car-report.png"), optimize=True)


HOSTILE_NAMES = ["<img/src=x/onerror=document.documentElement.dataset.pwned=1>", "<script>alert(1)</script>",
                 "<svg/onload=document.documentElement.dataset.pwned=1>", "Fish&Chips", "&copy", "\"quoted'", "<b>Goal</b>"]


def group_hostile(binary, source, work, checks):
    fixture = os.path.join(source, "tests", "report", "fixtures", "hostile.txt")
    report = korvan(binary, ["-f", fixture, "--format", "html"], source)
    check_static(checks, "hostile", report)
    dom, _ = chromium(work, harness(work, "hostile.html", [("hostile", report, 375, 900)]), "--window-size=800,900",
                      "--dump-dom")
    result = measured(dom)["hostile"]
    check_layout(checks, "hostile", result, True)
    document = json.loads(korvan(binary, ["-f", fixture, "--format", "json"], source))
    check_names(checks, "hostile", result, expected_components(document), structure_names(fixture))
    for name in HOSTILE_NAMES:
        checks.check(name in result["text"], f"hostile: {name} does not show as text")


def large_file(path, count):
    """One goal over `count` alternatives judged along a chain and a few chords."""
    places = ", ".join(f"A{k}" for k in range(1, count + 1))
    arcs = [f"(2.{k},2.{k + 1}):{1 + k % 3}" for k in range(1, count)]
    arcs += [f"(2.{k},2.{k + 7}):{-1 + k % 2 * 2}" for k in range(1, count - 7, 5)]
    children = ", ".join(f"2.{k}" for k in range(1, count + 1))
    with open(path, "w", encoding="utf-8") as out:
        out.write(f"name: {{Large}};\nbase: {{2}};\nlevels: {{Goal, Alternatives}};\n"
                  f"structure: {{Goal:{{G}}, Alternatives:{{{places}}}}};\nchildren: {{1.1:{{{children}}}}};\n"
                  f"weight: {{1.1:1}};\npreferences: {{1.1:{{{', '.join(arcs)}}}}};\naggregation: {{sum}};\n"
                  f"htype: {{top-down}};\n")


def group_large(binary, source, work, checks, limit=None):
    count = 2000
    path = os.path.join(work, "large.txt")
    large_file(path, count)
    report = korvan(binary, ["-f", path, "--format", "html"], work)
    size = len(report.encode("utf-8"))
    checks.check(size < 2_000_000, f"large: the report has {size} bytes")
    dom, seconds = chromium(work, harness(work, "large.html", [("large", report, 375, 900)]),
                            "--window-size=800,900", "--dump-dom")
    results = measured(dom)
    result = results["large"]
    print(f"large: {size} bytes; loaded and laid out in {result['laidOut'] / 1000:.2f} s of browser time, "
          f"{seconds:.2f} s with chromium start-up")
    if limit is not None:  # a speed target: checked by make bench only
        print("large: " + ("ok" if result["laidOut"] < limit * 1000 else f"SLOW (target {limit} s)"))
    check_layout(checks, "large", result, True)
    chart = [c for c in result["charts"] if c["component"]]
    checks.check(len(chart) == 1 and len(chart[0]["rows"]) == 50 and len(chart[0]["rest"]) == count - 50,
                 "large: not a chart of 50 and a table of the rest")
    checks.check(chart and "50 largest of 2000" in chart[0]["note"], "large: no note on the chart")
    checks.check(len(result["tree"]) == 1 + 8 and result["more"] == [f"{count - 8} more"], "large: tree not cut")
    document = json.loads(korvan(binary, ["-f", path, "--format", "json"], work))
    check_names(checks, "large", result, expected_components(document), None)


def main():
    group, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    source, work = os.path.abspath(sys.argv[3]), os.path.abspath(sys.argv[4])
    os.makedirs(work, exist_ok=True)
    checks = Checks()
    groups = {"examples": group_examples, "hostile": group_hostile, "large": group_large}
    if len(sys.argv) > 6 and sys.argv[5] == "--time-limit":
        group_large(binary, source, work, checks, float(sys.argv[6]))
    else:
        groups[group](binary, source, work, checks)
    for failure in checks.failures[:40]:
        print("FAIL", failure)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
