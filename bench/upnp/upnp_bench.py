#!/usr/bin/python3
"""Corvanto's media server for TVs side by side with MiniDLNA's, in one run, on one library.

Usage (as root): upnp_bench.py CORVANTO WORK_FOLDER [--videos N] [--runs R]

Both servers run in a network namespace of the bench's own, the measuring client in a second
one, joined by a veth pair with a multicast route, so nothing is announced anywhere else. The
library (N copies of a one-second clip) and each server's own index of it are made once in
WORK_FOLDER and reused. For each server, the median of R runs of:
  found    exec to the first SSDP message naming a MediaServer:1 (an answer to M-SEARCH, MX=1,
           sent every 50 ms, or an alive notification)
  browse   exec to the first answered Browse of the root
then, on the last run: the Browse of every video in pages of 100 and in one call
(RequestedCount=0: time and items returned), and the resident memory when idle after them.
Printed as Corvanto's figure, MiniDLNA's and their ratio."""
import argparse
import ctypes
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import time
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree

SERVER_NS, CLIENT_NS = "cvbench-upnp-srv", "cvbench-upnp-cli"
SERVER_IP, CLIENT_IP = "10.216.0.1", "10.216.0.2"
MEDIA_SERVER = "urn:schemas-upnp-org:device:MediaServer:1"
CD = "urn:schemas-upnp-org:service:ContentDirectory:1"
SSDP = ("239.255.255.250", 1900)
CLONE_NEWNET = 0x40000000


def ip(*arguments, check=True):
    return subprocess.run(["/usr/sbin/ip", *arguments], check=check, capture_output=True)


def make_namespaces():
    for space in (SERVER_NS, CLIENT_NS):
        ip("netns", "del", space, check=False)
        ip("netns", "add", space)
    ip("-n", SERVER_NS, "link", "add", "veth0", "type", "veth", "peer", "name", "veth1", "netns", CLIENT_NS)
    ip("-n", SERVER_NS, "addr", "add", SERVER_IP + "/24", "dev", "veth0")
    ip("-n", CLIENT_NS, "addr", "add", CLIENT_IP + "/24", "dev", "veth1")
    for space, device in ((SERVER_NS, "veth0"), (CLIENT_NS, "veth1")):
        ip("-n", space, "link", "set", "lo", "up")
        ip("-n", space, "link", "set", device, "up", "multicast", "on")
        ip("-n", space, "route", "add", "239.0.0.0/8", "dev", device)


def enter_client_namespace():
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    with open(f"/run/netns/{CLIENT_NS}") as space:
        if libc.setns(space.fileno(), CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns")


def make_library(work, count):
    library = os.path.join(work, "library")
    marker = os.path.join(library, f".made-{count}")
    if os.path.exists(marker):
        return library
    shutil.rmtree(library, ignore_errors=True)
    os.makedirs(library)
    clip = os.path.join(work, "clip.mp4")
    subprocess.run(["/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                    "-t", "1", "-pix_fmt", "yuv420p", clip], check=True)
    for index in range(count):
        folder = os.path.join(library, f"Folder {index // 500:02d}")
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(clip, os.path.join(folder, f"Video {index:05d}.mp4"))
    open(marker, "w").close()
    return library


class Server:
    def __init__(self, name, argv, environment=None):
        self.name, self.argv, self.environment = name, argv, environment

    def start(self):
        self.started = time.monotonic()
        environment = dict(os.environ, **(self.environment or {}))
        self.process = subprocess.Popen(["/usr/sbin/ip", "netns", "exec", SERVER_NS, *self.argv], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def resident_mb(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1)) / 1024


def ssdp_location(deadline):
    """The LOCATION of the first SSDP message naming a MediaServer:1, and when it came."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("", SSDP[1]))
    listener.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                        socket.inet_aton(SSDP[0]) + socket.inet_aton(CLIENT_IP))
    searcher = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    searcher.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(CLIENT_IP))
    searcher.bind((CLIENT_IP, 0))
    search = (f'M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: "ssdp:discover"\r\nMX: 1\r\n'
              f"ST: {MEDIA_SERVER}\r\n\r\n").encode()
    try:
        next_search = 0
        while time.monotonic() < deadline:
            if time.monotonic() >= next_search:
                searcher.sendto(search, SSDP)
                next_search = time.monotonic() + 0.05
            for sock in (listener, searcher):
                sock.settimeout(0.01)
                try:
                    message = sock.recv(4096).decode("latin-1")
                except socket.timeout:
                    continue
                if MEDIA_SERVER in message and "ssdp:byebye" not in message:
                    location = re.search(r"(?im)^location:\s*(\S+)", message)
                    if location:
                        return location.group(1), time.monotonic()
        raise TimeoutError("no SSDP message from a media server")
    finally:
        listener.close()
        searcher.close()


def control_url(location):
    with urllib.request.urlopen(location, timeout=10) as answer:
        description = ElementTree.fromstring(answer.read())
    for service in description.iter("{urn:schemas-upnp-org:device-1-0}service"):
        if service.findtext("{urn:schemas-upnp-org:device-1-0}serviceType") == CD:
            return urllib.parse.urljoin(location, service.findtext("{urn:schemas-upnp-org:device-1-0}controlURL"))
    raise RuntimeError("no ContentDirectory in " + location)


def browse(control, object_id, start=0, count=0):
    body = (f'<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            f's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:Browse xmlns:u="{CD}">'
            f"<ObjectID>{object_id}</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
            f"<StartingIndex>{start}</StartingIndex><RequestedCount>{count}</RequestedCount><SortCriteria></SortCriteria>"
            f"</u:Browse></s:Body></s:Envelope>").encode()
    request = urllib.request.Request(control, data=body, headers={
        "Content-Type": 'text/xml; charset="utf-8"', "SOAPAction": f'"{CD}#Browse"'})
    with urllib.request.urlopen(request, timeout=120) as answer:
        envelope = ElementTree.fromstring(answer.read())
    result = ElementTree.fromstring(envelope.find(".//Result").text)
    return list(result), int(envelope.find(".//TotalMatches").text)


def all_videos(control, title):
    """The id of the container of every video: the one named `title`, searched two levels deep."""
    for level in browse(control, "0")[0]:
        if level.findtext("{http://purl.org/dc/elements/1.1/}title") == title:
            return level.get("id")
        for inner in browse(control, level.get("id"))[0]:
            if inner.findtext("{http://purl.org/dc/elements/1.1/}title") == title and inner.tag.endswith("container"):
                return inner.get("id")
    raise RuntimeError("no container named " + title)


def wait_for_index(server, title, count, minutes):
    """Starts the server on a library it has not read yet and waits until it lists every video."""
    server.start()
    location, _ = ssdp_location(time.monotonic() + 60)
    control = control_url(location)
    deadline = time.monotonic() + minutes * 60
    while time.monotonic() < deadline:
        try:
            if browse(control, all_videos(control, title), 0, 1)[1] >= count:
                break
        except (RuntimeError, OSError, AttributeError):
            pass
        time.sleep(2)
    else:
        raise TimeoutError(f"{server.name} did not list {count} videos in {minutes} minutes")
    server.stop()


def measure(server, title, runs, count):
    found, browsed = [], []
    for run in range(runs):
        server.start()
        location, seen = ssdp_location(server.started + 60)
        found.append(seen - server.started)
        control = control_url(location)
        browse(control, "0")
        browsed.append(time.monotonic() - server.started)
        if run + 1 < runs:
            server.stop()
    container = all_videos(control, title)
    began = time.monotonic()
    paged = 0
    while paged < count:
        page, _ = browse(control, container, paged, 100)
        if not page:
            break
        paged += len(page)
    paged_time = time.monotonic() - began
    began = time.monotonic()
    whole, _ = browse(control, container)
    whole_time = time.monotonic() - began
    time.sleep(2)
    memory = server.resident_mb()
    server.stop()
    return {"found (ms)": statistics.median(found) * 1000, "first Browse (ms)": statistics.median(browsed) * 1000,
            "paged Browse (ms)": paged_time * 1000, "paged items": paged, "one Browse (ms)": whole_time * 1000,
            "one Browse items": len(whole), "idle memory (MB)": memory}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("corvanto")
    parser.add_argument("work")
    parser.add_argument("--videos", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("upnp_bench.py makes network namespaces: run it as root")
    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    library = make_library(work, options.videos)
    make_namespaces()
    try:
        enter_client_namespace()
        corvanto = Server("Corvanto", [options.corvanto, "--headless", "--", library, "--no-announce"],
                          {"XDG_DATA_HOME": os.path.join(work, "corvanto-data")})
        minidlna_folder = os.path.join(work, "minidlna")
        os.makedirs(os.path.join(minidlna_folder, "db"), exist_ok=True)
        config = os.path.join(minidlna_folder, "minidlna.conf")
        with open(config, "w") as conf:
            conf.write(f"media_dir=V,{library}\ndb_dir={minidlna_folder}/db\nlog_dir={minidlna_folder}\n"
                       "port=8200\nnetwork_interface=veth0\ninotify=yes\nfriendly_name=MiniDLNA bench\n"
                       "notify_interval=895\n")
        minidlna = Server("MiniDLNA", ["/usr/sbin/minidlnad", "-S", "-f", config, "-P",
                                       os.path.join(minidlna_folder, "minidlna.pid")])
        if not os.path.exists(os.path.join(work, "corvanto-data", f".indexed-{options.videos}")):
            print(f"Corvanto reads the {options.videos} videos once...", flush=True)
            wait_for_index(corvanto, "All videos", options.videos, 60)
            open(os.path.join(work, "corvanto-data", f".indexed-{options.videos}"), "w").close()
        if not os.path.exists(os.path.join(minidlna_folder, f".indexed-{options.videos}")):
            print(f"MiniDLNA reads the {options.videos} videos once...", flush=True)
            wait_for_index(minidlna, "All Video", options.videos, 60)
            open(os.path.join(minidlna_folder, f".indexed-{options.videos}"), "w").close()
        ours = measure(corvanto, "All videos", options.runs, options.videos)
        theirs = measure(minidlna, "All Video", options.runs, options.videos)
    finally:
        for space in (SERVER_NS, CLIENT_NS):
            subprocess.run(["/usr/sbin/ip", "netns", "del", space], capture_output=True)
    print(f"\n{options.videos} videos, median of {options.runs} starts")
    print(f"{'':22}{'Corvanto':>12}{'MiniDLNA':>12}{'ratio':>9}")
    for key in ours:
        ratio = ours[key] / theirs[key] if theirs[key] else float("inf")
        print(f"{key:22}{ours[key]:12.1f}{theirs[key]:12.1f}{ratio:9.2f}")


if __name__ == "__main__":
    main()
