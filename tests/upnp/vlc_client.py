#!/usr/bin/python3
"""VLC, as a person uses it on a laptop: its UPnP discovery lists the media server, the server's
"All videos" is opened, a video played, sought and watched to its end, through VLC's command
interface. Run it as an unprivileged user (VLC refuses root).

Usage: vlc_client.py INTERFACE SERVER_NAME VIDEO_TITLE (a video of ten seconds or more)
Prints "LISTED", "PLAYING <length>", "SOUGHT <time>", "ENDED"; "SEARCH <n> did not find ..." for a
start of VLC that missed the server; "FAIL <why>" with status 1."""
import os
import re
import select
import subprocess
import sys
import time

PROMPT_END = "+----[ End of playlist ]"
SEARCHES = 4
# VLC's search window, with room for a busy machine to list what answered in it.
SEARCH_WAIT = 20


class Vlc:
    def __init__(self, interface):
        self.process = subprocess.Popen(
            ["/usr/bin/cvlc", "-I", "rc", "--services-discovery=upnp", f"--miface={interface}", "--vout=dummy",
             "--aout=dummy", "--no-video-title-show"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.pending = ""

    def ask(self, command, until, timeout=10):
        """Sends a command and reads its answer up to a line matching `until`."""
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        lines = []
        while time.monotonic() < deadline:
            while "\n" in self.pending:
                line, self.pending = self.pending.split("\n", 1)
                line = re.sub(r"^(> )+", "", line.rstrip("\r"))
                lines.append(line)
                if re.search(until, line):
                    return lines
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536).decode("utf-8", "replace")
                if not chunk:
                    break
                self.pending += chunk
        return lines

    def playlist(self):
        lines = self.ask("playlist", re.escape(PROMPT_END))
        return [(int(m.group(1)), m.group(2).strip()) for m in (re.search(r"\|\s+(\d+) - (.*)$", l) for l in lines) if m]

    def number(self, command):
        """The number a command answers; None when it answers none (nothing is playing)."""
        lines = self.ask(command, r"^-?\d*$", 5)
        return int(lines[-1]) if lines and re.fullmatch(r"-?\d+", lines[-1]) else None

    def close(self):
        try:
            self.ask("quit", "Shutting down", 5)
        finally:
            self.process.kill()
            self.process.wait()


def find(vlc, title, deadline):
    while time.monotonic() < deadline:
        for number, name in vlc.playlist():
            if name == title or name.startswith(title + " ("):
                return number
        time.sleep(0.2)
    return None


def fail(why):
    print("FAIL " + why, flush=True)
    sys.exit(1)


def open_server(interface, server):
    """VLC searches once, as it starts, and waits MX = 5 s for answers, while a server may answer
    at any moment of those 5 s: a reply late by a busy machine is dropped. A person would start
    VLC again, and so does this."""
    for attempt in range(1, SEARCHES + 1):
        vlc = Vlc(interface)
        number = find(vlc, server, time.monotonic() + SEARCH_WAIT)
        if number is not None:
            return vlc, number
        listed = vlc.playlist()
        vlc.close()
        print(f"SEARCH {attempt} did not find {server}: {listed}", flush=True)
    fail(f"VLC does not list {server} after {SEARCHES} starts")


def main():
    interface, server, video = sys.argv[1:4]
    vlc, number = open_server(interface, server)
    try:
        vlc.ask(f"goto {number}", r".*", 2)
        deadline = time.monotonic() + 60
        number = find(vlc, "All videos", deadline)
        if number is None:
            fail(f"VLC does not list All videos: {vlc.playlist()}")
        vlc.ask(f"goto {number}", r".*", 2)
        print("LISTED", flush=True)
        number = find(vlc, video, deadline)
        if number is None:
            fail(f"VLC does not list {video}: {vlc.playlist()}")
        vlc.ask(f"goto {number}", r".*", 2)
        length = None
        while time.monotonic() < deadline and not length:
            length = vlc.number("get_length")
            time.sleep(0.1)
        if not length:
            fail("VLC does not play " + video)
        print(f"PLAYING {length}", flush=True)
        # Near the end, so that watching to the end takes a moment.
        target = max(1, length - 3)
        vlc.ask(f"seek {target}", r"^$", 1)
        position = vlc.number("get_time")
        # The seek lands once VLC has asked the server for the bytes there.
        while time.monotonic() < deadline and (position is None or position < target - 1):
            time.sleep(0.1)
            position = vlc.number("get_time")
        if position is None or position < target - 1:
            fail(f"seeking to {target} s left it at {position}")
        print(f"SOUGHT {position}", flush=True)
        while time.monotonic() < deadline + length:
            if vlc.number("is_playing") == 0:
                print("ENDED", flush=True)
                return
            time.sleep(0.2)
        fail("the video did not end")
    finally:
        vlc.close()


if __name__ == "__main__":
    main()
