#!/usr/bin/python3
"""A UPnP control point built on GUPnP's own bindings, as a TV's software would be: it finds
the media server on one interface, browses its whole tree and checks the DIDL-Lite against the
server's /list, searches, then subscribes to the ContentDirectory's events and waits for the
library to change.

Usage: control_point.py INTERFACE LIST_URL [--subtitled TITLE]... [--wait-for-change SECONDS]
Prints one line per step ("FOUND", "TREE", "SEARCH", "SUBSCRIBED", "EVENT"); on a failed check
it prints "FAIL <why>" and ends with status 1."""
import argparse
import json
import sys
import time
import urllib.request
import xml.etree.ElementTree as ElementTree

import gi

gi.require_version("GUPnP", "1.6")
gi.require_version("GSSDP", "1.6")
from gi.repository import GLib, GObject, GSSDP, GUPnP  # noqa: E402

CONTENT_DIRECTORY = "urn:schemas-upnp-org:service:ContentDirectory:1"
NS = {
    "didl": "urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/",
    "dc": "http://purl.org/dc/elements/1.1/",
    "upnp": "urn:schemas-upnp-org:metadata-1-0/upnp/",
    "dlna": "urn:schemas-dlna-org:metadata-1-0/",
    "sec": "http://www.sec.co.kr/",
}
VIDEO_FEATURES = "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000"
MIME = {"mp4": "video/mp4", "mkv": "video/x-matroska", "avi": "video/x-msvideo", "mov": "video/quicktime"}


def fail(why):
    print("FAIL " + why, flush=True)
    sys.exit(1)


def check(condition, why):
    if not condition:
        fail(why)


def call(proxy, name, arguments, results):
    names = list(arguments.keys())
    values = [GObject.Value(GObject.TYPE_STRING, str(v)) for v in arguments.values()]
    action = GUPnP.ServiceProxyAction.new_from_list(name, names, values)
    proxy.call_action(action, None)
    ok, values = action.get_result_list([r[0] for r in results], [r[1] for r in results])
    check(ok, name + " gave no result")
    return values


def browse(proxy, object_id, flag="BrowseDirectChildren", start=0, count=0, sort=""):
    result, returned, total = call(
        proxy, "Browse",
        {"ObjectID": object_id, "BrowseFlag": flag, "Filter": "*", "StartingIndex": start,
         "RequestedCount": count, "SortCriteria": sort},
        [("Result", GObject.TYPE_STRING), ("NumberReturned", GObject.TYPE_UINT), ("TotalMatches", GObject.TYPE_UINT)])
    objects = list(ElementTree.fromstring(result))
    check(len(objects) == returned, f"Browse {object_id}: NumberReturned {returned} but {len(objects)} objects")
    return objects, total


def search(proxy, container, criteria):
    result, returned, total = call(
        proxy, "Search",
        {"ContainerID": container, "SearchCriteria": criteria, "Filter": "*", "StartingIndex": 0,
         "RequestedCount": 0, "SortCriteria": ""},
        [("Result", GObject.TYPE_STRING), ("NumberReturned", GObject.TYPE_UINT), ("TotalMatches", GObject.TYPE_UINT)])
    objects = list(ElementTree.fromstring(result))
    check(len(objects) == returned == total, f"Search {criteria}: counts disagree")
    return objects


def title_of(element):
    return element.find("dc:title", NS).text


def duration_text(seconds):
    ms = round(seconds * 1000)
    return f"{ms // 3600000}:{ms // 60000 % 60:02d}:{ms // 1000 % 60:02d}.{ms % 1000:03d}"


def walk(proxy, container, items, containers):
    objects, total = browse(proxy, container)
    check(len(objects) == total, f"Browse {container} returned {len(objects)} of {total}")
    for element in objects:
        if element.tag.endswith("container"):
            containers.append(element)
            if element.get("id") not in ("all", "recent"):
                walk(proxy, element.get("id"), items, containers)
        else:
            items.append(element)


def check_item(element, entry, subtitled):
    title = title_of(element)
    resources = element.findall("didl:res", NS)
    check(resources, title + ": no res")
    video = resources[0]
    extension = entry["videopath"].rsplit(".", 1)[1]
    check(video.get("protocolInfo") == f"http-get:*:{MIME[extension]}:{VIDEO_FEATURES}",
          f"{title}: protocolInfo {video.get('protocolInfo')}")
    check(video.get("size") == str(entry["size"]), f"{title}: size {video.get('size')} not {entry['size']}")
    check(video.get("duration") == duration_text(entry["duration"]), f"{title}: duration {video.get('duration')}")
    check(video.get("resolution") == f"{entry['width']}x{entry['height']}", f"{title}: resolution")
    with urllib.request.urlopen(urllib.request.Request(video.text, method="HEAD"), timeout=10) as answer:
        check(answer.status == 200 and answer.headers["Content-Length"] == str(entry["size"]), title + ": HEAD")
    art = element.find("upnp:albumArtURI", NS)
    check(art is not None and art.get(f"{{{NS['dlna']}}}profileID") == "JPEG_TN", title + ": albumArtURI")
    with urllib.request.urlopen(art.text, timeout=10) as answer:
        jpeg = answer.read()
        check(answer.headers["Content-Type"] == "image/jpeg" and jpeg[:2] == b"\xff\xd8", title + ": art is no JPEG")
    check(any("JPEG_TN" in r.get("protocolInfo") for r in resources[1:]), title + ": no JPEG_TN res")
    subtitles = [r for r in resources if r.get("protocolInfo") == "http-get:*:text/srt:*"]
    caption = element.find("sec:CaptionInfoEx", NS)
    if title in subtitled:
        check(subtitles and caption is not None and caption.get(f"{{{NS['sec']}}}type") == "srt", title + ": subtitle")
        with urllib.request.urlopen(subtitles[0].text, timeout=10) as answer:
            check(b"-->" in answer.read(), title + ": subtitle file")
    else:
        check(not subtitles and caption is None, title + ": a subtitle it does not have")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("interface")
    parser.add_argument("list_url")
    parser.add_argument("--subtitled", action="append", default=[])
    parser.add_argument("--wait-for-change", type=float, default=0)
    options = parser.parse_args()

    context = GUPnP.Context.new_full(options.interface, None, 0, GSSDP.UDAVersion.VERSION_1_0)
    point = GUPnP.ControlPoint.new(context, CONTENT_DIRECTORY)
    loop = GLib.MainLoop()
    found = []

    def on_available(_point, proxy):
        if not found:
            found.append(proxy)
            loop.quit()

    point.connect("service-proxy-available", on_available)
    point.set_active(True)
    GLib.timeout_add_seconds(20, loop.quit)
    loop.run()
    check(found, "no media server found")
    proxy = found[0]
    print("FOUND " + proxy.get_udn() + " " + proxy.get_location(), flush=True)

    with urllib.request.urlopen(options.list_url, timeout=10) as answer:
        record = json.load(answer)
    by_title = {entry["title"]: entry for entry in record["items"]}

    items, containers = [], []
    walk(proxy, "0", items, containers)
    references = [e for e in items if e.get("refID")]
    folder_items = [e for e in items if not e.get("refID")]
    titles = sorted(title_of(e) for e in folder_items)
    check(titles == sorted(by_title), f"the folders hold {titles}, /list {sorted(by_title)}")
    for element in folder_items:
        check_item(element, by_title[title_of(element)], options.subtitled)
    all_videos, total = browse(proxy, "all")
    check(total == len(by_title), "All videos counts " + str(total))
    ids = {e.get("id") for e in folder_items}
    check(all(e.get("refID") in ids for e in references), "a reference to no item")
    paged = []
    while len(paged) < total:
        page, _ = browse(proxy, "all", start=len(paged), count=2)
        check(page, "an empty page before the end")
        paged += page
    check([e.get("id") for e in paged] == [e.get("id") for e in all_videos], "pages differ from the whole")
    metadata, _ = browse(proxy, "0", flag="BrowseMetadata")
    check(len(metadata) == 1 and metadata[0].get("id") == "0", "BrowseMetadata of 0")
    print(f"TREE {len(folder_items)} videos {len(containers)} containers", flush=True)

    videos = search(proxy, "0", 'upnp:class derivedfrom "object.item.videoItem"')
    check(len(videos) == len(by_title), f"search found {len(videos)} videos")
    word = sorted(by_title)[0].split()[0]
    named = search(proxy, "0", f'upnp:class derivedfrom "object.item" and dc:title contains "{word.upper()}"')
    check(named and all(word.lower() in title_of(e).lower() for e in named), "search by title")
    print(f"SEARCH {len(videos)}", flush=True)

    if options.wait_for_change <= 0:
        return
    first = call(proxy, "GetSystemUpdateID", {}, [("Id", GObject.TYPE_UINT)])[0]
    changes = []

    def on_change(_proxy, _variable, value, _data):
        if value != first and not changes:
            changes.append((value, time.time()))
            loop.quit()

    proxy.add_notify("SystemUpdateID", GObject.TYPE_UINT, on_change, None)
    proxy.set_subscribed(True)
    GLib.timeout_add(200, lambda: print("SUBSCRIBED", flush=True) and False)
    GLib.timeout_add_seconds(int(options.wait_for_change), loop.quit)
    loop.run()
    check(changes, "no SystemUpdateID event")
    after, total = browse(proxy, "all")
    print(f"EVENT {changes[0][0]} at {changes[0][1]:.3f} videos {total}", flush=True)


if __name__ == "__main__":
    main()
