#!/usr/bin/env python3
"""Picture against sound in the running program's playback.

Plays a 720p and a 1080p clip with a white flash and a click every second
(at k + 0.5 s) in the real program on its own virtual display, on two
processors, idle and busy (two processes spinning on the same two). The
picture is read back from the screen (ffmpeg's x11grab of a patch of the
preview, each grab stamped by the grabber as it is taken); the sound goes
through SDL's disk driver and the file's growth is stamped every 2 ms. Every frame of the clip
has its own grey (16 + 7 * (frame % 30)), so the grabs also tell which of the
timeline's pictures were shown.

Per run it prints the median and the 90th percentile of picture-after-sound
(each picture's arrival on screen less the time its sound was written out,
placed by the clicks: frame 15 of a second is its click, the others 1/30 s
apart), how many flashes came on screen, the share of the timeline's
pictures shown, and the processor time used. It exits 1 when a run of the
first program has its median outside -15 .. +45 ms, or cannot measure (2
when it cannot run at all). A run measures when the patch shows the clip's
first picture before playing, the screen is grabbed at least 60 times a
second with no gap over 100 ms, and the clicks are heard; one that does not
says why and is made once more, and never counts as met.

  python3 bench/playback/playback_bench.py --program build/vantrel-ui/vantrel \\
      [--program /other/build/vantrel-ui/vantrel] [--seconds 8] [--sizes 720,1080]

Further programs run each configuration in turn with the first, in the same
sitting, and are reported beside it; only the first is judged.
"""

import argparse
import json
import os
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import re
import time

GOAL_LOW_MS, GOAL_HIGH_MS = -15.0, 45.0
RATE = 48000
FPS = 30
SCREEN = (1600, 1000)
GRAB_LINE = re.compile(rb"\bpts:\s*(\d+)\b.*\bmean:\[(\d+)")
# A run measures only with grabs this often while it plays, and none further
# apart than this: the pictures' times are the grabs' times.
GRAB_RATE_LEAST, GRAB_GAP_MOST = 60.0, 0.1
# A run that cannot measure is made again this many times in all.
ATTEMPTS = 2


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if r.returncode != 0:
        raise RuntimeError("failed: " + " ".join(cmd) + "\n" + r.stdout)
    return r.stdout


def make_clip(path, height, seconds):
    width = height * 16 // 9
    # Every frame its own grey; frame 15 of each second white, with its click.
    video = (f"color=c=black:s={width}x{height}:r={FPS}:d={seconds},format=gray,"
             "geq=lum='if(eq(mod(N\\,30)\\,15)\\,255\\,16+7*mod(N\\,30))',format=yuv420p")
    audio = (f"aevalsrc='0.8*sin(2*PI*1000*t)*between(mod(t\\,1)\\,0.5\\,0.51)':s={RATE}:d={seconds}")
    run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", video,
         "-f", "lavfi", "-i", audio, "-c:v", "libx264", "-preset", "veryfast", "-crf", "12", "-g", "30",
         "-c:a", "aac", "-b:a", "192k", "-shortest", path])
    return width, height


def ticks(v):
    return {"value": v, "rate": {"num": FPS, "den": 1}}


def write_project(path, media, width, height, seconds):
    n = seconds * FPS
    clip = {"id": 1, "content": {"Media": {"media": 1, "source": {"start": ticks(0), "duration": ticks(n)}}},
            "timeline": {"start": ticks(0), "duration": ticks(n)}, "link": None,
            "transform": {"position": [0.0, 0.0], "scale": 1.0, "rotation": 0.0, "opacity": 1.0}}
    track = {"id": 1, "kind": "Video", "name": "Video 1", "enabled": True, "muted": False, "locked": False,
             "duck_source": False, "clips": [[1, clip]]}
    pool = {"id": 1, "path": media, "width": width, "height": height, "frame_rate": {"num": FPS, "den": 1},
            "duration": ticks(n), "has_audio": True}
    project = {"schema": {"version": 2, "kind": "vantrel.project"}, "id": 1, "name": "Sync", "metadata": {},
               "media": [[1, pool]],
               "timeline": {"frame_rate": {"num": FPS, "den": 1}, "tracks": [[1, track]], "order": [1],
                            "clip_index": [[1, 1]]}}
    with open(path, "w") as f:
        json.dump(project, f)


class Display:
    def __init__(self, cpus):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["taskset", "-c", cpus, "Xvfb", "-displayfd", str(w), "-screen", "0",
             f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"], pass_fds=(w,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                break
            number += c
        os.close(r)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class Program:
    """The program under its test driver (JSON lines on a socket it connects to)."""

    def __init__(self, binary, display, home, cpus, sound_file):
        os.makedirs(home, exist_ok=True)
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        sock_path = os.path.join(home, "driver.sock")
        if os.path.exists(sock_path):
            os.remove(sock_path)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(sock_path)
        listener.listen(1)
        env = {"HOME": home, "XDG_DATA_HOME": home + "/.local/share", "XDG_CACHE_HOME": home + "/.cache",
               "XDG_CONFIG_HOME": home + "/.config", "XDG_RUNTIME_DIR": runtime, "DISPLAY": display,
               "QT_QPA_PLATFORM": "xcb", "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound_file,
               "DBUS_SESSION_BUS_ADDRESS": "disabled:", **({"SPDLOG_LEVEL": os.environ["SPDLOG_LEVEL"]} if "SPDLOG_LEVEL" in os.environ else {}), "LANG": "C.UTF-8", "NO_COLOR": "1",
               "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        self.log = open(os.path.join(home, "vantrel.log"), "ab")
        self.proc = subprocess.Popen(["taskset", "-c", cpus, binary, "--test-driver", sock_path], env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        listener.settimeout(60)
        self.conn, _ = listener.accept()
        listener.close()
        self.reader = self.conn.makefile("rb")

    def call(self, request):
        self.conn.sendall((json.dumps(request) + "\n").encode())
        line = self.reader.readline()
        return json.loads(line) if line else {"ok": False, "error": "gone"}

    def wait_for(self, test, seconds=120):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if test():
                return True
            time.sleep(0.1)
        return False

    def global_prop(self, name, prop):
        r = self.call({"op": "global", "name": name, "props": [prop]})
        return r.get("props", {}).get(prop) if r.get("ok") else None

    def shown(self, path):
        r = self.call({"op": "item", "path": path})
        return r.get("ok") and r.get("found")

    def cpu_seconds(self):
        # utime + stime of the program, whatever its threads.
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        try:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def open_project(app, project):
    if not app.wait_for(lambda: app.shown("NewProjectCard")):
        raise RuntimeError("no home screen")
    app.call({"op": "key", "key": "Ctrl+O"})
    if not app.wait_for(lambda: any(w.get("class") == "QFileDialog"
                                    for w in app.call({"op": "widgets"}).get("widgets", []))):
        raise RuntimeError("no file dialog")
    app.call({"op": "file", "path": project})
    if not app.wait_for(lambda: app.global_prop("Session", "title") == "Sync"
                        and app.global_prop("Session", "opening") is False):
        raise RuntimeError("the project did not open")


def level_of(v):
    """The frame within its second a grey shows; 15 is the flash."""
    if v > 240:
        return 15
    return max(0, min(29, round((v - 16) / 7.0)))


class Unmeasurable(Exception):
    """A run whose grabs or sound cannot place its pictures."""


def check_measures(grabs, clicks, wall0, wall1, place, seconds):
    before = sorted(v for t, v in grabs if wall0 - 0.5 <= t < wall0)
    if not before:
        raise Unmeasurable("no grab came before playing")
    still = before[len(before) // 2]
    if level_of(still) != 0 or still > 240:
        raise Unmeasurable(f"the patch at {place} showed {still:.0f}, not the clip's first picture, before "
                           "playing: the window was elsewhere or not yet drawn")
    during = [t for t, _ in grabs if wall0 <= t <= wall1]
    rate = len(during) / (wall1 - wall0)
    gap = max((b - a for a, b in zip([wall0] + during, during + [wall1])), default=wall1 - wall0)
    if rate < GRAB_RATE_LEAST or gap > GRAB_GAP_MOST:
        raise Unmeasurable(f"the screen was grabbed {rate:.0f} times a second, {gap * 1000:.0f} ms apart at most "
                           f"(needs {GRAB_RATE_LEAST:.0f} and {GRAB_GAP_MOST * 1000:.0f} ms)")
    if len(clicks) < seconds - 2:
        raise Unmeasurable(f"{len(clicks)} clicks were heard in {seconds} s of playing")


def measure(binary, media, size, seconds, busy, cpus, measure_cpu, work):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    sound = os.path.join(home, "sound.raw")
    display = Display(measure_cpu)
    spinners = []
    app = None
    grab = None
    try:
        app = Program(binary, display.name, home, cpus, sound)
        open_project(app, media["project"])
        # The middle of the shown picture (the window sits at the screen's
        # corner), once the window's layout has settled: the same place twice.
        place = None
        for _ in range(20):
            time.sleep(0.5)
            r = app.call({"op": "item", "path": "preview_frame"})
            if not r.get("found") or not app.call({"op": "item", "path": "preview_frame",
                                                   "props": ["has_frame"]}).get("props", {}).get("has_frame"):
                continue
            now = (int(r["x"] + r["w"] / 2) - 4, int(r["y"] + r["h"] / 2) - 4)
            if now == place:
                break
            place = now
        if place is None:
            raise RuntimeError("no preview")
        cx, cy = place
        if busy:
            spin = "while True: pass"
            spinners = [subprocess.Popen(["taskset", "-c", cpus, sys.executable, "-c", spin]) for _ in range(2)]
        grabs = []
        # Each grab is stamped by the grabber as it is taken (the wall clock,
        # in microseconds) and its mean printed by showinfo; nothing is
        # encoded or written out, so no frame is repeated to keep a constant
        # rate. Stamping the grabs as they came out of a pipe let that
        # repetition (a burst of copies of an old grab after any stall of the
        # grabber) pass for pictures and hold the real ones back.
        grab = subprocess.Popen(
            ["taskset", "-c", measure_cpu, "ffmpeg", "-hide_banner", "-loglevel", "info", "-nostats", "-nostdin",
             "-copyts", "-f", "x11grab", "-framerate", "120", "-video_size", "8x8", "-draw_mouse", "0",
             "-i", f"{display.name}+{cx},{cy}", "-vf", "format=gray,showinfo", "-fps_mode", "passthrough",
             "-f", "null", "-"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, bufsize=0)

        def read_grabs():
            for line in grab.stderr:
                m = GRAB_LINE.search(line)
                if m:
                    grabs.append((int(m.group(1)) / 1e6, float(m.group(2))))

        reader = threading.Thread(target=read_grabs, daemon=True)
        reader.start()
        growth = []
        app.call({"op": "key", "key": "Home"})
        time.sleep(0.8)
        # The grabs' clock (the wall clock) from here on.
        cpu0, wall0 = app.cpu_seconds(), time.time()
        app.call({"op": "key", "key": "Space"})
        end = wall0 + seconds
        last = -1
        while time.time() < end:
            try:
                n = os.stat(sound).st_size
            except FileNotFoundError:
                n = 0
            if n != last:
                growth.append((time.time(), n))
                last = n
            time.sleep(0.002)
        cpu1, wall1 = app.cpu_seconds(), time.time()
        app.call({"op": "key", "key": "Space"})
        grab.terminate()
        grab.wait()
        reader.join(timeout=2)
    finally:
        for s in spinners:
            s.kill()
            s.wait()
        if grab and grab.poll() is None:
            grab.kill()
        if app:
            app.close()
        display.close()

    # Clicks in the sound file: onsets after a quiet stretch.
    with open(sound, "rb") as f:
        raw = f.read()
    samples = struct.unpack("<%df" % (len(raw) // 4), raw[: len(raw) // 4 * 4])
    onsets = []
    quiet = 0
    for i in range(0, len(samples) - 1, 2):
        loud = abs(samples[i]) > 0.2 or abs(samples[i + 1]) > 0.2
        if loud and quiet > RATE // 4:
            onsets.append(i * 4)  # byte offset of the frame
        quiet = 0 if loud else quiet + 1

    def written_at(offset):
        for t, n in growth:
            if n > offset:
                return t
        return None

    clicks = [t for t in (written_at(b) for b in onsets) if t is not None]
    check_measures(grabs, clicks, wall0, wall1, place, seconds)
    # Every picture that came on screen, against the time its own sound was
    # heard: frame 15 of each second is its click, the others 1/30 s apart.
    lags = []
    runs = []
    prev = None
    for t, v in grabs:
        lv = level_of(v)
        if lv != prev:
            runs.append((t, lv))
        prev = lv
    flashes_seen = 0
    if clicks:
        for t, lv in runs:
            if not clicks[0] - 0.5 <= t <= clicks[-1] + 0.6:
                continue
            due = min((c + (lv - 15) / FPS for c in clicks), key=lambda d: abs(t - d))
            if abs(t - due) < 0.5:
                lags.append((t - due) * 1000.0)
                flashes_seen += lv == 15
    # Pictures shown: runs of one grey between the first and the last click.
    if len(clicks) >= 2:
        shown = sum(1 for t, lv in runs if clicks[0] - 0.5 <= t <= clicks[-1] + 0.5)
        share = min(1.0, shown / ((clicks[-1] - clicks[0] + 1.0) * FPS))
    else:
        share = float("nan")
    cpu = (cpu1 - cpu0) / (wall1 - wall0)
    return lags, len(clicks), flashes_seen, share, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", action="append", required=True)
    ap.add_argument("--seconds", type=int, default=8)
    ap.add_argument("--sizes", default="720,1080")
    ap.add_argument("--cpus", default=None, help="the two processors, e.g. 2,3")
    ap.add_argument("--measure-cpu", default=None, help="the processor of the display and the grabs")
    args = ap.parse_args()
    for tool in ("ffmpeg", "Xvfb", "taskset"):
        if not shutil.which(tool):
            print(f"{tool} is missing (run scripts/setup.sh)", file=sys.stderr)
            return 2
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < 3 and not (args.cpus and args.measure_cpu):
        print("needs three processors: two for the program, one for the display", file=sys.stderr)
        return 2
    cpus = args.cpus or f"{allowed[-2]},{allowed[-1]}"
    measure_cpu = args.measure_cpu or str(allowed[-3])
    work = tempfile.mkdtemp(prefix="vantrel-playback-bench-")
    clip_seconds = args.seconds + 4
    failed = False
    try:
        media = {}
        for h in (int(s) for s in args.sizes.split(",")):
            path = os.path.join(work, f"sync_{h}p.mp4")
            w, hh = make_clip(path, h, clip_seconds)
            # The window's title is the file's name.
            os.makedirs(os.path.join(work, f"{h}p"))
            project = os.path.join(work, f"{h}p", "Sync.vantrel")
            write_project(project, path, w, hh, clip_seconds)
            media[h] = {"project": project}
        print(f"playback on processors {cpus} (display and grabs on {measure_cpu}), {args.seconds} s a run; "
              f"goal: median picture-after-sound within {GOAL_LOW_MS:+.0f} .. {GOAL_HIGH_MS:+.0f} ms")
        for h, m in media.items():
            for busy in (False, True):
                for k, binary in enumerate(args.program):
                    label = f"{h}p {'busy' if busy else 'idle'}  {binary}"
                    result = None
                    for attempt in range(1, ATTEMPTS + 1):
                        try:
                            result = measure(binary, m, h, args.seconds, busy, cpus, measure_cpu, work)
                            break
                        except Unmeasurable as e:  # said, and made again; never a pass
                            print(f"  {label}: could not measure (attempt {attempt} of {ATTEMPTS}): {e}")
                        except Exception as e:  # a run that cannot be made says why
                            print(f"  {label}: could not run: {e}")
                            break
                    if result is None:
                        if k == 0:
                            failed = True
                        continue
                    lags, clicks, flashes, share, cpu = result
                    if not lags:
                        print(f"  {label}: no picture matched its sound ({clicks} clicks heard)")
                        if k == 0:
                            failed = True
                        continue
                    lags.sort()
                    med = statistics.median(lags)
                    p90 = lags[min(len(lags) - 1, int(round(0.9 * (len(lags) - 1))))]
                    ok = GOAL_LOW_MS <= med <= GOAL_HIGH_MS
                    verdict = "met" if ok else "FALLS SHORT"
                    print(f"  {label}: picture after sound median {med:+6.1f} ms, p90 {p90:+6.1f} ms "
                          f"({len(lags)} pictures, {flashes}/{clicks} flashes), pictures shown {share * 100:5.1f} %, "
                          f"processor {cpu:4.2f} of 2  [{verdict if k == 0 else 'reference'}]")
                    if k == 0 and not ok:
                        failed = True
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
