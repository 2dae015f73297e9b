#!/usr/bin/python3
"""Sends a media server's control URL what a broken or hostile client might: malformed and
oversized bodies, unknown actions and objects, numbers out of range, filters and sort criteria
of nonsense. Every answer must be a well-formed SOAP answer or fault (parsed by a real XML
parser) with the expected UPnP error code, and the server must keep answering.

Usage: bad_requests.py DESCRIPTION_URL. Prints "OK <cases>", or "FAIL <why>" with status 1."""
import sys
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree

CD = "urn:schemas-upnp-org:service:ContentDirectory:1"
SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
CONTROL = "urn:schemas-upnp-org:control-1-0"


def envelope(action, arguments):
    body = "".join(f"<{name}>{value}</{name}>" for name, value in arguments)
    return (f'<?xml version="1.0"?><s:Envelope xmlns:s="{SOAP}" s:encodingStyle="http://schemas.xmlsoap.org/soap/'
            f'encoding/"><s:Body><u:{action} xmlns:u="{CD}">{body}</u:{action}></s:Body></s:Envelope>').encode()


def browse(object_id="0", flag="BrowseDirectChildren", filter_="*", start="0", count="0", sort=""):
    return [("ObjectID", object_id), ("BrowseFlag", flag), ("Filter", filter_), ("StartingIndex", start),
            ("RequestedCount", count), ("SortCriteria", sort)]


def post(control, action, body):
    request = urllib.request.Request(control, data=body, method="POST", headers={
        "Content-Type": 'text/xml; charset="utf-8"', "SOAPAction": f'"{CD}#{action}"'})
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def outcome(status, body):
    """("error", code), ("result", returned, total) or ("http", status) for an answer without XML."""
    if not body:
        return ("http", status)
    root = ElementTree.fromstring(body)
    code = root.find(f".//{{{CONTROL}}}errorCode")
    if code is not None:
        return ("error", int(code.text))
    result = root.find(".//Result")
    if result is not None:
        ElementTree.fromstring(result.text)
        return ("result", int(root.find(".//NumberReturned").text), int(root.find(".//TotalMatches").text))
    return ("http", status)


def main():
    description_url = sys.argv[1]
    control = urllib.parse.urljoin(description_url, "/control/ContentDirectory")
    ok_browse = post(control, "Browse", envelope("Browse", browse()))
    root_total = outcome(*ok_browse)[2]
    cases = [
        ("unknown action", "Frobnicate", envelope("Frobnicate", []), ("error", 401)),
        ("unknown object", "Browse", envelope("Browse", browse(object_id="nope")), ("error", 701)),
        ("bad flag", "Browse", envelope("Browse", browse(flag="BrowseAll")), ("error", 402)),
        ("negative index", "Browse", envelope("Browse", browse(start="-1")), ("error", 402)),
        ("words for numbers", "Browse", envelope("Browse", browse(count="many")), ("error", 402)),
        ("missing arguments", "Browse", envelope("Browse", [("ObjectID", "0")]), ("error", 402)),
        ("past the end", "Browse", envelope("Browse", browse(start="99999")), ("result", 0, root_total)),
        ("2^31 items", "Browse", envelope("Browse", browse(count="2147483648")), ("result", root_total, root_total)),
        ("nonsense filter", "Browse", envelope("Browse", browse(filter_="@@@,,,;&lt;x&gt;")), ("result", root_total, root_total)),
        ("nonsense sort", "Browse", envelope("Browse", browse(sort="+upnp:nonsense")), ("error", 709)),
        ("nonsense search", "Search", envelope("Search", [("ContainerID", "0"), ("SearchCriteria", "dc:title ~~ x"),
                                                          ("Filter", "*"), ("StartingIndex", "0"),
                                                          ("RequestedCount", "0"), ("SortCriteria", "")]), ("error", 708)),
    ]
    for name, action, body, expected in cases:
        got = outcome(*post(control, action, body))
        if got != expected:
            print(f"FAIL {name}: {got}, expected {expected}", flush=True)
            sys.exit(1)
    # What cannot be parsed at all is refused by status; the server must answer and live on.
    for name, body in [("malformed", b"<s:Envelope><s:Body><u:Browse>"), ("not XML", b"\x00\xff" * 1000),
                       ("oversized", envelope("Browse", browse(filter_="*" + "," * 8_000_000)))]:
        status, answer = post(control, "Browse", body)
        if answer:
            try:
                outcome(status, answer)
            except ElementTree.ParseError as error:
                print(f"FAIL {name}: an answer that is not XML: {error}", flush=True)
                sys.exit(1)
        if status == 200 and b"Fault" not in answer and name != "oversized":
            print(f"FAIL {name}: accepted with {status}", flush=True)
            sys.exit(1)
    if outcome(*post(control, "Browse", envelope("Browse", browse())))[0] != "result":
        print("FAIL the server no longer browses", flush=True)
        sys.exit(1)
    print(f"OK {len(cases) + 3}", flush=True)


if __name__ == "__main__":
    main()
