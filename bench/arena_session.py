#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""arena_session.py -- measures a shared-arena game played by real programs (the test driver
of the lobby, tests/lobby_driver.cpp) on namespace hosts of a private bridge, all shown on one
small Xvfb screen: each program's tick rate and CPU use, the arena's traffic per player, the
delay from a trail segment being drawn by the program of the player who laid it to its being
drawn by another's, and how far apart the programs start each round (on the machine's
monotonic clock, which every program reads).

Run as root inside a network namespace of its own, from the repository root, after a build:
  unshare --net --mount --propagation private -- sh -c \
    'ip link set lo up; mkdir -p /run/netns; mount -t tmpfs x /run/netns; \
     python3 bench/arena_session.py --players 4 --seconds 120'
Options: --loss (one tenth of the arena's datagrams dropped by nftables in every host),
--delay MS:JITTER (held back in the programs), --sound on|off, --computers N and --strength NAME (computer
opponents on the host, which starts another match whenever one ends), --map NAME (a shipped
map instead of the open field). Nothing leaves the namespace. The soak of eight players:
  ... python3 bench/arena_session.py --players 1 --computers 7 --map fortress.map --seconds 600
"""
import argparse, os, random, shutil, statistics, subprocess, sys, tempfile, time

DRIVER = os.path.abspath("build/tests/lobby_driver")


def sh(cmd):
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Program:
    def __init__(self, netns, workdir, display):
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        self.p = subprocess.Popen(["ip", "netns", "exec", netns, DRIVER], cwd=workdir, env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        assert self.read() == "OK ready"

    def read(self):
        return self.p.stdout.readline().rstrip("\n")

    def do(self, *fields):
        self.p.stdin.write("\t".join(fields) + "\n")
        self.p.stdin.flush()
        answer = self.read()
        if not answer.startswith("OK"):
            raise RuntimeError(" ".join(fields) + " -> " + answer)
        return answer[3:]

    def wait_for(self, fields, done, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            r = self.do(*fields)
            if done(r):
                return r
            time.sleep(0.05)
        raise RuntimeError("timed out: " + " ".join(fields))

    def cpu_seconds(self):
        fields = open(f"/proc/{self.p.pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def rss_mib(self):
        for line in open(f"/proc/{self.p.pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
        return 0.0

    def ticks(self):
        return int(self.do("game").split()[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--players", type=int, default=4)
    ap.add_argument("--seconds", type=int, default=120)
    ap.add_argument("--loss", action="store_true")
    ap.add_argument("--delay", default="")
    ap.add_argument("--screen", default="640x512x24")
    ap.add_argument("--computers", type=int, default=0, help="computer opponents on the host")
    ap.add_argument("--map", default="", help="a shipped map (maps/NAME) instead of the open field")
    ap.add_argument("--sound", choices=["on", "off"], default="on",
                    help="the game's sound (to SDL's dummy output unless SDL_AUDIODRIVER names another)")
    ap.add_argument("--strength", default="Сильный")
    args = ap.parse_args()

    names = ["Host", "Ann", "Bob", "Cid", "Dan", "Eve", "Fay", "Gus"][: args.players]
    colours = ["Красный", "Зелёный", "Синий", "Сиренёвый", "Серый", "Оранжевый", "Жёлтый", "Фиолетовый"]
    sh("ip link add qmbr0 type bridge; ip link set qmbr0 up")
    for h in range(1, args.players + 1):
        ns = f"qmhost{h}"
        sh(f"ip netns add {ns}; ip -n {ns} link set lo up")
        sh(f"ip link add qmv{h} type veth peer name qmp{h}; ip link set qmp{h} netns {ns}")
        sh(f"ip link set qmv{h} master qmbr0; ip link set qmv{h} up")
        sh(f"ip -n {ns} addr add 10.83.0.{h}/24 dev qmp{h}; ip -n {ns} link set qmp{h} up")
        if args.loss:
            sh(f"ip netns exec {ns} nft add table inet l")
            sh(f"ip netns exec {ns} nft 'add chain inet l out {{ type filter hook output priority 0 ; }}'")
            sh(f"ip netns exec {ns} nft 'add rule inet l out udp dport 21667 numgen random mod 10 < 1 drop'")

    work = tempfile.mkdtemp()
    os.mkdir(os.path.join(work, "maps"))
    if args.map:
        shutil.copy(os.path.join("maps", args.map), os.path.join(work, "maps", args.map))
        map_name = args.map
    else:
        # An open field (no walls) with a spawn point every 4 rows: the vehicles drive on and on.
        map_name = "open.map"
        with open(os.path.join(work, "maps", "open.map"), "w") as f:
            rows = 4 * (args.players + args.computers)
            # Square, so the lobby's and the level's readings of the two header numbers agree.
            f.write(f"{rows - 1}\n{rows - 1}\n" + "".join("A\n" if r % 4 == 0 else " \n" for r in range(rows)))
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", args.screen],
                            stdout=subprocess.PIPE, text=True)
    display = ":" + xvfb.stdout.readline().strip()
    programs = []
    try:
        programs = [Program(f"qmhost{h}", work, display) for h in range(1, args.players + 1)]
        host = programs[0]
        if args.computers:
            host.do("set", "Computers", str(args.computers))
            host.do("pick", "Strength", args.strength)
        host.do("pick", "Maps", map_name)
        host.do("type", "ServerName", names[0])
        host.do("pick", "ColorBox", colours[0])
        host.do("click", "Make")
        for i, p in enumerate(programs[1:], start=1):
            p.do("click", "LocalConnectButton")
            p.wait_for(["rows", "Servers"], lambda r: r.startswith(names[0] + "|"))
            p.do("clickrow", "Servers", names[0])
            p.do("type", "ClientName", names[i])
            p.do("click", "ConnectB")
            p.wait_for(["text", "Samples2"], lambda r: r == "Запрос принят. Выберите цвет")
            # The colour meant for this player, or the first one left when computer
            # opponents took it.
            free = [c for c in p.do("items", "ClientColor").split("\t") if c in colours]
            p.do("pick", "ClientColor", colours[i] if colours[i] in free else free[0])
            p.do("click", "ConnectB")
        host.wait_for(["rows", "Users"], lambda r: r.count("\t") == args.players + args.computers - 1)
        if args.delay:
            for p in programs:
                p.do("arenadelay", args.delay)
        for p in programs:
            p.do("check", "SoundOn", "1" if args.sound == "on" else "0")
        host.do("click", "Start")
        for p in programs:
            p.wait_for(["game"], lambda r: int(r.split()[0]) > 0)

        start = time.time()
        t0 = [p.ticks() for p in programs]
        c0 = [p.cpu_seconds() for p in programs]
        m0 = [p.rss_mib() for p in programs]
        matches_started = 1
        rates = [[] for _ in programs]
        last = list(t0)
        lastt = start
        rnd = random.Random(1)
        while time.time() - start < args.seconds:
            # A small zigzag now and then, so that headings and positions vary.
            p = rnd.choice(programs)
            key = rnd.choice(["Left", "Right"])
            p.do("drive", key, "down")
            time.sleep(0.1)
            p.do("drive", key, "up")
            time.sleep(0.1)
            p.do("drive", "Right" if key == "Left" else "Left", "down")
            time.sleep(0.1)
            p.do("drive", "Right" if key == "Left" else "Left", "up")
            time.sleep(1.7)
            # After a match the host starts another at once.
            if host.do("arena").startswith("4 "):
                host.do("gamekey", "Space")
                matches_started += 1
            if time.time() - lastt >= 10:
                now = time.time()
                ticks = [q.ticks() for q in programs]
                for k in range(len(programs)):
                    rates[k].append((ticks[k] - last[k]) / (now - lastt))
                last, lastt = ticks, now
        elapsed = time.time() - start
        t1 = [p.ticks() for p in programs]
        c1 = [p.cpu_seconds() for p in programs]
        m1 = [p.rss_mib() for p in programs]
        state = host.do("arena").split()
        laid, made, starts = {}, [], {}
        print(f"players {args.players}, computers {args.computers} ({args.strength}), {elapsed:.0f} s, screen {args.screen}, "
              f"loss {'10%' if args.loss else 'none'}, delay {args.delay or 'none'}; "
              f"{matches_started} matches begun, at match {state[1]} round {state[2]} at the end")
        for k, p in enumerate(programs):
            stats = p.do("arenastats", os.path.join(work, f"times{k}")).split()
            datagrams, sent_bytes, largest, self = int(stats[0]), int(stats[1]), int(stats[2]), stats[4]
            rate = (t1[k] - t0[k]) / elapsed
            print(f"  {names[k]:5} ticks/s {rate:6.2f} (10 s windows {min(rates[k]):.2f}..{max(rates[k]):.2f}, "
                  f"{sum(r < 59.0 for r in rates[k])} of {len(rates[k])} below 59), "
                  f"CPU {(c1[k] - c0[k]) / elapsed * 100:5.1f} %, sent {datagrams / elapsed:6.1f} datagrams/s "
                  f"{sent_bytes / elapsed / 1024:6.1f} KiB/s, largest {largest} B, "
                  f"memory {m0[k]:.1f} -> {m1[k]:.1f} MiB")
            # Every program's clock is the machine's monotonic one: times compare across programs.
            for line in open(os.path.join(work, f"times{k}")):
                f = line.split()
                if f[0] == "made":
                    key = (f[1], f[2], f[3])  # round, owner, tick
                    if f[2] == self:
                        laid.setdefault(key, int(f[6]))  # drawn by its owner's program as it drives
                    else:
                        made.append((key, int(f[6])))
                elif f[0] == "start":
                    starts.setdefault(f[1], []).append(int(f[2]))
        delays = sorted(ms - laid[key] for key, ms in made if key in laid)
        if delays:
            print(f"  segment drawn by its owner -> drawn by another program: {len(delays)} deliveries, "
                  f"median {statistics.median(delays):.0f} ms, p99 {delays[max(0, int(len(delays) * 0.99) - 1)]} ms, "
                  f"max {delays[-1]} ms")
        skews = sorted(max(v) - min(v) for v in starts.values() if len(v) == len(programs))
        if skews:
            print(f"  round start, latest program - earliest: {len(skews)} rounds, median {statistics.median(skews):.0f} ms, "
                  f"max {skews[-1]} ms")
    finally:
        for p in programs:
            try:
                p.do("quit")
            except Exception:
                pass
            p.p.wait(timeout=10)
        xvfb.terminate()
        for h in range(1, args.players + 1):
            subprocess.run(f"ip netns del qmhost{h}; ip link del qmv{h}", shell=True, stderr=subprocess.DEVNULL)
        subprocess.run("ip link del qmbr0", shell=True, stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
