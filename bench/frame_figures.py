#!/usr/bin/env python3
"""Frame, start-up and memory figures of two builds of the game, measured side by side.

    bench/frame_figures.py --base OLD/crestrun --new build/crestrun [--runs 3]

Each run measures both binaries in turn, in a window under Xvfb (display :47 unless --display
says otherwise; started here and ended by its pid when none answers there), pinned with
taskset to --cores (default 0,1), with a throwaway save file:

  first frame      exec to the first present of the title
  race first       exec to the first present that shows `--race 0 --enemies 5` (builds before
                   --bench-frames drew one frame of the title first: there it is the second)
  race             10 s of a 5-opponent race with --autodrive: frames per second, share of gaps
                   between presents over 18 ms, CPU of the game's process in % of one core,
                   heap allocations per frame (every thread), peak resident memory
  uncapped         the same race with the binary's own pacing cancelled from outside (the frame
                   probe turns its SDL_Delay sleeps into clock skips): frames per second as fast as
                   it draws; for builds before --bench-frames, whose pacing slept with SDL_Delay
  --bench-frames   the binary's own figure, where it has the flag
  phone screen     the same two figures at --size 2400x1080: the uncapped frame rate and the CPU
                   of a race paced at 60 frames per second
  4 cores          the uncapped frame rate pinned to --cores4 (default 0,1,2,3), and its ratio to
                   the frame rate on --cores
  headless         `--headless --race 0 --distance 1000 --enemies 5 --autodrive --exit-after-race`,
                   and the same at 250 m: race seconds per wall second (race time over the whole
                   run's wall time, start-up and exit included)
  screenshots      every picture of bench/hud_shots and each of the 8 tracks 12 s into an
                   autodriven race (a fresh --seed each run, the same for both builds), compared
                   pixel by pixel by bench/png_diff: "identical" or the largest channel difference

Every figure is printed per run, then as median and spread (min..max) over the runs. The frame
probe (libcrest_frame_probe.so, built beside this script's build output) is found next to --new
unless --probe names it.
"""

import argparse
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def display_alive(display):
    return subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


class Game:
    def __init__(self, binary, probe, display, cores, cores4, scratch):
        self.binary, self.probe, self.display, self.cores, self.scratch = binary, probe, display, cores, scratch
        self.cores4 = cores4

    def run(self, args, window=None, uncapped=False, headless=False, timeout=120, cores=None):
        """Runs the game; returns (present stamps in s after exec, cpu % of a core over window,
        stdout, wall seconds)."""
        out = os.path.join(self.scratch, "presents.txt")
        if os.path.exists(out):
            os.remove(out)
        # A save of its own each run, in a folder of its own: a race records itself (and a ghost)
        # beside the save, and the next run must not race against what this one left.
        home = tempfile.mkdtemp(dir=self.scratch)
        prefs = os.path.join(home, "prefs.json")
        env = dict(os.environ)
        env.update({"CREST_PROBE_OUT": out, "LD_PRELOAD": self.probe})
        if headless:
            env.pop("DISPLAY", None)
        else:
            env["DISPLAY"] = self.display
        if uncapped:
            env["CREST_PROBE_UNCAPPED"] = "1"
        cmd = ["taskset", "-c", cores or self.cores, self.binary, "--prefs", prefs] + args
        t0 = time.monotonic_ns()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        cpu = None
        if window:
            begin, end = window
            time.sleep(max(0.0, begin - (time.monotonic_ns() - t0) * 1e-9))
            c0, w0 = cpu_seconds(proc.pid), time.monotonic()
            time.sleep(max(0.0, end - (time.monotonic_ns() - t0) * 1e-9))
            c1, w1 = cpu_seconds(proc.pid), time.monotonic()
            cpu = 100.0 * (c1 - c0) / (w1 - w0)
        stdout = b""
        try:
            stdout, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
        wall = (time.monotonic_ns() - t0) * 1e-9
        stamps, self.allocations = [], []
        if os.path.exists(out):
            with open(out) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 2:
                        stamps.append((int(parts[0]) - t0) * 1e-9)
                        self.allocations.append(int(parts[1]))
        return stamps, cpu, stdout.decode(errors="replace"), wall

    def peak_rss(self, args):
        """Peak resident MiB of one run (its own process, through wait4)."""
        prefs = os.path.join(tempfile.mkdtemp(dir=self.scratch), "prefs.json")
        env = dict(os.environ, DISPLAY=self.display)
        proc = subprocess.Popen(["taskset", "-c", self.cores, self.binary, "--prefs", prefs] + args, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(proc.pid, 0)
        return usage.ru_maxrss / 1024.0


def frame_stats(stamps, begin, end):
    inside = [t for t in stamps if begin <= t <= end]
    if len(inside) < 3:
        return None
    gaps = [b - a for a, b in zip(inside, inside[1:])]
    return {
        "fps": (len(inside) - 1) / (inside[-1] - inside[0]),
        "over18": 100.0 * sum(g > 0.018 for g in gaps) / len(gaps),
        "p99ms": 1000.0 * sorted(gaps)[int(0.99 * (len(gaps) - 1))],
    }


RACE = ["--race", "0", "--enemies", "5", "--distance", "1000", "--autodrive"]


def measure(game, has_bench_frames, only=("start", "frames", "headless")):
    r = {}
    if "start" in only:
        stamps, *_ = game.run(["--quit-after", "0.3"])
        r["first frame ms"] = 1000.0 * stamps[0] if stamps else None
        stamps, *_ = game.run(RACE + ["--quit-after", "0.3"])
        first_race = 0 if has_bench_frames else 1
        r["race first frame ms"] = 1000.0 * stamps[first_race] if len(stamps) > first_race else None
    if "frames" in only:
        measure_frames(game, has_bench_frames, r)
    if "headless" in only:
        measure_headless(game, r)
    return r


def measure_frames(game, has_bench_frames, r):
    stamps, cpu, *_ = game.run(RACE + ["--quit-after", "14"], window=(3.0, 13.0))
    s = frame_stats(stamps, 3.0, 13.0)
    if s:
        r["race fps"], r["race gaps>18ms %"], r["race p99 gap ms"] = s["fps"], s["over18"], s["p99ms"]
    inside = [i for i, t in enumerate(stamps) if 3.0 <= t <= 13.0]
    if len(inside) > 2:
        first, last = inside[0], inside[-1]
        r["race allocations per frame"] = (game.allocations[last] - game.allocations[first]) / (last - first)
    r["race cpu % of a core"] = cpu
    r["race peak MiB"] = game.peak_rss(RACE + ["--quit-after", "8"])

    stamps, *_ = game.run(RACE + ["--quit-after", "30"], uncapped=True) if not has_bench_frames else ([], None)
    if len(stamps) > 200:
        span = stamps[-1] - stamps[100]
        r["uncapped fps"] = (len(stamps) - 101) / span if span > 0 else None
    def bench_fps(extra=(), cores=None):
        _, _, out, _ = game.run(RACE + ["--bench-frames", "1500"] + list(extra), cores=cores)
        for line in out.splitlines():
            if line.startswith("{"):
                return json.loads(line).get("fps")
        return None

    if has_bench_frames:
        r["--bench-frames fps"] = bench_fps()
        r["--bench-frames fps, 4 cores"] = bench_fps(cores=game.cores4)
        if r["--bench-frames fps"] and r["--bench-frames fps, 4 cores"]:
            r["4 cores / 2 cores"] = r["--bench-frames fps, 4 cores"] / r["--bench-frames fps"]
        r["2400x1080 --bench-frames fps"] = bench_fps(["--size", "2400x1080"])
    _, cpu, *_ = game.run(RACE + ["--size", "2400x1080", "--quit-after", "14"], window=(3.0, 13.0))
    r["2400x1080 race cpu % of a core"] = cpu


def measure_headless(game, r):
    for metres in (1000, 250):
        _, _, out, wall = game.run(["--headless", "--race", "0", "--enemies", "5", "--distance", str(metres),
                                    "--autodrive", "--exit-after-race"], headless=True, timeout=600)
        for line in out.splitlines():
            if line.startswith("{"):
                r[f"headless {metres} m race s per wall s"] = json.loads(line)["time"] / wall


def shoot(binary, folder, seed, scratch):
    """Every hud_shots picture and each track 12 s into an autodriven race, into folder."""
    os.makedirs(folder, exist_ok=True)
    hud = os.path.join(os.path.dirname(binary), "bench", "hud_shots")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run([hud, folder], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    for track in range(8):
        prefs = os.path.join(tempfile.mkdtemp(dir=scratch), "prefs.json")
        subprocess.run([binary, "--prefs", prefs, "--headless", "--race", str(track), "--enemies", "5", "--autodrive",
                        "--seed", str(seed), "--screenshot", os.path.join(folder, f"track{track}.png"), "--at", "12"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def supports(binary, flag):
    out = subprocess.run([binary, "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    return flag in out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--base", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--probe")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--display", default=":47")
    ap.add_argument("--cores", default="0,1")
    ap.add_argument("--cores4", default="0,1,2,3")
    ap.add_argument("--no-shots", action="store_true", help="skip the screenshot comparison")
    ap.add_argument("--only", default="start,frames,headless",
                    help="the groups of figures to measure, comma-separated: start (the two first frames), "
                         "frames (everything drawn in a race), headless")
    a = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # so that the Xvfb started here ends too
    probe = a.probe or os.path.join(os.path.dirname(os.path.abspath(a.new)), "bench", "libcrest_frame_probe.so")
    if not os.path.exists(probe):
        sys.exit(f"no frame probe at {probe} (build the crest_frame_probe target)")

    xvfb = None
    if not display_alive(a.display):
        xvfb = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "2560x1440x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            if display_alive(a.display):
                break
            time.sleep(0.1)
    scratch = tempfile.mkdtemp(prefix="crest-frames-")
    binaries = {"before": a.base, "after": a.new}
    results = {name: [] for name in binaries}
    try:
        print(f"load average at start: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores; pinned to {a.cores}")
        for run in range(a.runs):
            for name, binary in binaries.items():
                game = Game(os.path.abspath(binary), probe, a.display, a.cores, a.cores4, scratch)
                r = measure(game, supports(binary, "--bench-frames"), a.only.split(","))
                results[name].append(r)
                print(f"run {run + 1} {name}: " + ", ".join(f"{k} {v:.1f}" for k, v in r.items() if v is not None),
                      flush=True)
        if not a.no_shots:
            differ = os.path.join(os.path.dirname(os.path.abspath(a.new)), "bench", "png_diff")
            for run in range(a.runs):
                seed = random.randrange(1, 1 << 30)
                folders = {}
                for name, binary in binaries.items():
                    folders[name] = os.path.join(scratch, f"shots-{name}-{run}")
                    shoot(os.path.abspath(binary), folders[name], seed, scratch)
                out = subprocess.run([differ, folders["before"], folders["after"]], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT).stdout.decode(errors="replace")
                lines = out.strip().splitlines()
                print(f"screenshots, seed {seed}: {lines[-1] if lines else 'no output'}")
                for line in lines[:-1]:
                    if "identical" not in line:
                        print("  " + line)
        print(f"load average at end: {os.getloadavg()[0]:.2f}")
        keys = []
        for rs in results.values():
            for r in rs:
                keys += [k for k in r if k not in keys]
        print(f"\n{'figure':28} {'before (median, min..max)':>28} {'after (median, min..max)':>28}")
        for k in keys:
            cells = []
            for name in binaries:
                vals = [r[k] for r in results[name] if r.get(k) is not None]
                cells.append(f"{statistics.median(vals):.1f} ({min(vals):.1f}..{max(vals):.1f})" if vals else "n/a")
            print(f"{k:28} {cells[0]:>28} {cells[1]:>28}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
