#!/usr/bin/python3
"""How soon a video copied into a watched folder is offered: Corvanto beside MiniDLNA and Gerbera
(both with inotify on), in one run.

Usage (as root): watch_bench.py CORVANTO WORK_FOLDER [--videos N] [--copies C]

Each server runs alone in the bench's server namespace on a library of N videos (made once in
WORK_FOLDER) and, once it lists them, takes C copies of a one-second clip into the library's
"incoming" folder, one at a time and two seconds apart, each written in four pieces. The time counts from the
close of a copy to the first listing that holds it: Corvanto's /list, the peers' Browse of their
"incoming" container, each asked every 10 ms from the client namespace. Each server reads the library in a start of
its own first; in the timed start, a first copy, untimed, waits for its watching to begin. Printed: the median and
the slowest copy per server, the copies it missed (not listed within 20 s), and Corvanto's ratio
to the faster peer."""
import argparse
import os
import shutil
import statistics
import sys
import time
import json
import urllib.request
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from upnp_bench import (CLIENT_NS, SERVER_IP, SERVER_NS, Server, browse, control_url, enter_client_namespace,
                        make_library, make_namespaces)

DC_TITLE = "{http://purl.org/dc/elements/1.1/}title"
INCOMING = "incoming"
# A copy not listed this long after its close counts as missed.
MISSED_AFTER = 20
# Between copies, as a person copies one file and then another.
PAUSE = 2


def copy_in_pieces(source, target):
    """Writes the clip as a copy does, in pieces; answers the time of the close."""
    data = open(source, "rb").read()
    with open(target, "wb") as file:
        for piece in range(4):
            file.write(data[len(data) * piece // 4:len(data) * (piece + 1) // 4])
            file.flush()
            time.sleep(0.05)
    return time.monotonic()


def wait_until(listed, title, deadline):
    """When `title` was first listed; None when it was not by the deadline."""
    while time.monotonic() < deadline:
        try:
            if title in listed():
                return time.monotonic()
        except OSError:
            pass
        time.sleep(0.01)
    return None


def corvanto_listing(port):
    def listed():
        with urllib.request.urlopen(f"http://{SERVER_IP}:{port}/list", timeout=10) as answer:
            return {item["title"] for item in json.load(answer)["items"]}
    return listed


def container_titled(control, title, visits=400):
    """The id of the first container named `title`, breadth first from the root."""
    queue = ["0"]
    while queue and visits > 0:
        visits -= 1
        children, _ = browse(control, queue.pop(0))
        for child in children:
            if not child.tag.endswith("container"):
                continue
            if child.findtext(DC_TITLE) == title:
                return child.get("id")
            queue.append(child.get("id"))
    return None


def upnp_listing(location):
    control = control_url(location)
    container = None

    def listed():
        nonlocal container
        container = container or container_titled(control, INCOMING)
        if container is None:
            return set()
        titles = set()
        for item in browse(control, container)[0]:
            title = item.findtext(DC_TITLE) or ""
            titles.add(os.path.splitext(title)[0])
        return titles
    return listed


def start_listing(server, count_listed):
    server.start()
    deadline = time.monotonic() + 600
    while not count_listed():
        if time.monotonic() >= deadline:
            server.stop()
            raise TimeoutError(server.name + " never listed the library")
        time.sleep(0.5)


def run_server(server, listing, library, clip, copies, count_listed):
    """Lets the server read the library in a first start (MiniDLNA watches nothing after reading a
    new database), then starts it again and times each copy."""
    start_listing(server, count_listed)
    server.stop()
    start_listing(server, count_listed)
    times = []
    try:
        listed = listing()
        # A first copy, not timed, tells when the server's watching has begun.
        copy_in_pieces(clip, os.path.join(library, INCOMING, f"{server.name} warm-up.mp4"))
        if wait_until(listed, f"{server.name} warm-up", time.monotonic() + 300) is None:
            raise TimeoutError(server.name + " never listed a copy")
        time.sleep(PAUSE)
        for copy in range(copies):
            title = f"{server.name} copy {copy:02d}"
            closed = copy_in_pieces(clip, os.path.join(library, INCOMING, title + ".mp4"))
            listed_at = wait_until(listed, title, closed + MISSED_AFTER)
            times.append(None if listed_at is None else listed_at - closed)
            time.sleep(PAUSE)
    finally:
        server.stop()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("corvanto")
    parser.add_argument("work")
    parser.add_argument("--videos", type=int, default=200)
    parser.add_argument("--copies", type=int, default=10)
    options = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("watch_bench.py makes network namespaces: run it as root")
    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    library = make_library(work, options.videos)
    clip = os.path.join(work, "clip.mp4")
    incoming = os.path.join(library, INCOMING)
    shutil.rmtree(incoming, ignore_errors=True)
    os.makedirs(incoming)
    # Every server reads the library afresh: a database left by an earlier run knows an "incoming"
    # folder that is gone.
    for name in ("watch-corvanto-data", "watch-minidlna", "watch-gerbera"):
        shutil.rmtree(os.path.join(work, name), ignore_errors=True)
    make_namespaces()
    results = {}
    try:
        enter_client_namespace()
        corvanto_port = 8095
        corvanto = Server("Corvanto", [options.corvanto, "--headless", "--", library, "--no-announce", "--no-upnp"],
                          {"XDG_DATA_HOME": os.path.join(work, "watch-corvanto-data")})
        corvanto_listed = corvanto_listing(corvanto_port)
        os.makedirs(os.path.join(work, "watch-corvanto-data"), exist_ok=True)
        # The port is fixed in the stored settings, so the bench knows where to ask.
        storage = os.path.join(work, "watch-corvanto-data", "com.kesti.corvanto", "defaultUser", "Storage")
        os.makedirs(storage, exist_ok=True)
        with open(os.path.join(storage, "storage.json"), "w") as stored:
            json.dump({"settings": json.dumps({"port": corvanto_port})}, stored)

        minidlna_folder = os.path.join(work, "watch-minidlna")
        os.makedirs(os.path.join(minidlna_folder, "db"), exist_ok=True)
        minidlna_config = os.path.join(minidlna_folder, "minidlna.conf")
        with open(minidlna_config, "w") as conf:
            conf.write(f"media_dir=V,{library}\ndb_dir={minidlna_folder}/db\nlog_dir={minidlna_folder}\n"
                       "port=8200\nnetwork_interface=veth0\ninotify=yes\nfriendly_name=MiniDLNA watch bench\n")
        minidlna = Server("MiniDLNA", ["/usr/sbin/minidlnad", "-S", "-f", minidlna_config, "-P",
                                       os.path.join(minidlna_folder, "minidlna.pid")])

        gerbera_folder = os.path.join(work, "watch-gerbera")
        os.makedirs(gerbera_folder, exist_ok=True)
        with open("/etc/gerbera/config.xml") as default:
            config = default.read()
        config = config.replace("<home>/var/lib/gerbera</home>", f"<home>{gerbera_folder}</home>")
        config = config.replace("<name>gerbera</name>", "<name>Gerbera watch bench</name>")
        config = config.replace('<import hidden-files="no">', '<import hidden-files="no"><autoscan use-inotify="yes">'
                                f'<directory location="{library}" mode="inotify" level="full" recursive="yes" '
                                'hidden-files="no"/></autoscan>')
        gerbera_config = os.path.join(gerbera_folder, "config.xml")
        with open(gerbera_config, "w") as conf:
            conf.write(config)
        gerbera = Server("Gerbera", ["/usr/bin/gerbera", "-c", gerbera_config, "-m", gerbera_folder, "-e", "veth0",
                                     "-p", "49152", "-l", os.path.join(gerbera_folder, "gerbera.log")])

        def upnp_count(location, title):
            def listed():
                try:
                    control = control_url(location)
                    container = container_titled(control, title)
                    return container is not None and browse(control, container, 0, 1)[1] >= options.videos
                except (OSError, RuntimeError, ElementTree.ParseError):
                    return False
            return listed

        def corvanto_count():
            try:
                return len(corvanto_listed()) >= options.videos
            except OSError:
                return False

        minidlna_location = f"http://{SERVER_IP}:8200/rootDesc.xml"
        gerbera_location = f"http://{SERVER_IP}:49152/description.xml"
        results["Corvanto"] = run_server(corvanto, lambda: corvanto_listed, library, clip, options.copies,
                                         corvanto_count)
        results["MiniDLNA"] = run_server(minidlna, lambda: upnp_listing(minidlna_location), library, clip,
                                         options.copies, upnp_count(minidlna_location, "All Video"))
        results["Gerbera"] = run_server(gerbera, lambda: upnp_listing(gerbera_location), library, clip,
                                        options.copies, upnp_count(gerbera_location, "All Video"))
    finally:
        for space in (SERVER_NS, CLIENT_NS):
            os.system(f"/usr/sbin/ip netns del {space} 2>/dev/null")
        shutil.rmtree(incoming, ignore_errors=True)
    print(f"\n{options.copies} copies into a watched library of {options.videos} videos: close to listed (ms)")
    print(f"{'':12}{'median':>10}{'slowest':>10}{'missed':>10}")
    medians = {}
    for name, times in results.items():
        seen = [time for time in times if time is not None]
        medians[name] = statistics.median(seen) if seen else float("inf")
        slowest = max(seen) * 1000 if seen else float("inf")
        print(f"{name:12}{medians[name] * 1000:10.0f}{slowest:10.0f}{len(times) - len(seen):10}")
    faster = min(medians["MiniDLNA"], medians["Gerbera"])
    print(f"Corvanto / faster peer, median: {medians['Corvanto'] / faster:.2f}")


if __name__ == "__main__":
    main()
