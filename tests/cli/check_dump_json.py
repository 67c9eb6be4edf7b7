#!/usr/bin/env python3
"""Checks 'pictavo-cli dump --json' on every file under the paths given.

For every file the command lists, its output must parse as one JSON document
that holds as many JPEG segments, TIFF tags and IPTC datasets as the text
listing shows; for a file it refuses, it must print nothing. Where exiv2 is
installed, the
XMP part must hold every property 'exiv2 -PXkv' lists for the same file, with
the same text for simple values. Exits 77 (skipped) when no path exists.

usage: check_dump_json.py PICTAVO_CLI PATH...
"""

import json
import os
import re
import shutil
import subprocess
import sys

# exiv2 names known namespaces by its own prefixes, whatever the file calls them.
EXIV2_NAMESPACES = {
    "dc": "http://purl.org/dc/elements/1.1/",
    "xmp": "http://ns.adobe.com/xap/1.0/",
    "xmpRights": "http://ns.adobe.com/xap/1.0/rights/",
    "xmpMM": "http://ns.adobe.com/xap/1.0/mm/",
    "xmpBJ": "http://ns.adobe.com/xap/1.0/bj/",
    "xmpTPg": "http://ns.adobe.com/xap/1.0/t/pg/",
    "xmpDM": "http://ns.adobe.com/xmp/1.0/DynamicMedia/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
    "photoshop": "http://ns.adobe.com/photoshop/1.0/",
    "crs": "http://ns.adobe.com/camera-raw-settings/1.0/",
    "tiff": "http://ns.adobe.com/tiff/1.0/",
    "exif": "http://ns.adobe.com/exif/1.0/",
    "exifEX": "http://cipa.jp/exif/1.0/",
    "aux": "http://ns.adobe.com/exif/1.0/aux/",
    "Iptc4xmpCore": "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/",
    "Iptc4xmpExt": "http://iptc.org/std/Iptc4xmpExt/2008-02-29/",
    "stEvt": "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#",
    "stRef": "http://ns.adobe.com/xap/1.0/sType/ResourceRef#",
    "stVer": "http://ns.adobe.com/xap/1.0/sType/Version#",
    "stJob": "http://ns.adobe.com/xap/1.0/sType/Job#",
    "stDim": "http://ns.adobe.com/xap/1.0/sType/Dimensions#",
    "MicrosoftPhoto": "http://ns.microsoft.com/photo/1.0/",
    "lr": "http://ns.adobe.com/lightroom/1.0/",
}

SEGMENT = re.compile(r"^(?:(?P<prefix>[^:/\[]+):)?(?P<name>[^/\[]+)(?:\[(?P<index>\d+)\])?$")


def same_namespace(prefix, node):
    uri = EXIV2_NAMESPACES.get(prefix)
    if uri is not None and node.get("namespace", "").lower().rstrip("/") == uri.lower().rstrip("/"):
        return True
    return node.get("prefix") == prefix


def find(packet, key):
    """The property an exiv2 key names (Xmp.prefix.name[n]/prefix:field...), or None."""
    _, prefix, path = key.split(".", 2)
    parts = path.split("/")
    first = SEGMENT.match(parts[0])
    candidates = [p for s in packet.get("schemas", []) for p in s["properties"]]
    node = None
    for part_index, part in enumerate(parts):
        match = SEGMENT.match(part) if part_index else first
        if match is None:
            return None
        part_prefix = match.group("prefix") or prefix
        found = [c for c in candidates
                 if c.get("name") == match.group("name") and same_namespace(part_prefix, c)]
        if not found:
            return None
        node = found[-1]
        if match.group("index"):
            items = node.get("items", [])
            index = int(match.group("index"))
            if index < 1 or index > len(items):
                return None
            node = items[index - 1]
        candidates = node.get("fields", [])
    return node


def xmp_packets(value):
    """Every XMP object of the document, in document order."""
    if isinstance(value, dict):
        for key, member in value.items():
            if key == "xmp":
                yield member
            else:
                yield from xmp_packets(member)
    elif isinstance(value, list):
        for member in value:
            yield from xmp_packets(member)


# Lines of the text listing: a JPEG segment, a TIFF tag, an IPTC dataset.
TEXT_ITEMS = {
    "segments": re.compile(r"(?m)^\s+\d+  FF[0-9A-F]{2} "),
    "tags": re.compile(r"(?m)^\s+0x[0-9A-F]{4}  \S"),
    "datasets": re.compile(r"(?m)^\s+\d:\d+\s+-?\d+  "),
}


def count_items(value, counts):
    """JPEG segments, TIFF tags and IPTC datasets anywhere in the document."""
    if isinstance(value, dict):
        if "type_code" in value:
            counts["tags"] += 1
        for key in ("segments", "datasets"):
            if isinstance(value.get(key), list):
                counts[key] += len(value[key])
        for member in value.values():
            count_items(member, counts)
    elif isinstance(value, list):
        for member in value:
            count_items(member, counts)


def exiv2_properties(path):
    result = subprocess.run(["exiv2", "-q", "-PXkv", path], capture_output=True)
    properties = []
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        key, _, value = line.partition(" ")
        if key.startswith("Xmp."):
            properties.append((key, value.strip()))
    return properties


def check_file(cli, path, use_exiv2, totals):
    result = subprocess.run([cli, "dump", "--json", path], capture_output=True)
    if result.returncode != 0:
        if result.stdout:
            return ["refused, but printed %d bytes" % len(result.stdout)]
        totals["refused"] += 1
        return []
    try:
        document = json.loads(result.stdout.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        return ["not JSON: %s" % error]
    if not isinstance(document, dict) or document.get("format") not in ("JPEG", "PSD", "TIFF"):
        return ["no format named"]
    totals["parsed"] += 1
    text = subprocess.run([cli, "dump", path], capture_output=True).stdout.decode("utf-8", "replace")
    listed = {key: len(pattern.findall(text)) for key, pattern in TEXT_ITEMS.items()}
    counts = dict.fromkeys(TEXT_ITEMS, 0)
    count_items(document, counts)
    if counts != listed:
        return ["JSON holds %s, the text listing %s" % (counts, listed)]
    packets = [p for p in xmp_packets(document) if "error" not in p]
    if not use_exiv2 or not packets:
        return []
    totals["with_xmp"] += 1
    faults = []
    # exiv2 reads the first packet of a file.
    for key, value in exiv2_properties(path):
        totals["exiv2_keys"] += 1
        node = find(packets[0], key)
        if node is None and key == "Xmp.xmpMM.InstanceID" and packets[0].get("about") == value:
            # exiv2's XMP toolkit turns an old-style rdf:about "uuid:..." into
            # the instance ID; the dump shows it as the packet's "about".
            continue
        if node is None:
            faults.append("missing %s" % key)
        elif node.get("kind") == "simple" and "lang=" not in value and node["value"].strip() != value:
            faults.append("%s: %r, exiv2 says %r" % (key, node["value"], value))
    return faults


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    cli = sys.argv[1]
    files = []
    for root in sys.argv[2:]:
        if os.path.isfile(root):
            files.append(root)
        for folder, _, names in os.walk(root):
            files.extend(os.path.join(folder, name) for name in sorted(names))
    if not files:
        print("no files: skipped")
        return 77
    use_exiv2 = shutil.which("exiv2") is not None
    totals = {"refused": 0, "parsed": 0, "with_xmp": 0, "exiv2_keys": 0}
    failed = 0
    for path in files:
        for fault in check_file(cli, path, use_exiv2, totals):
            print("%s: %s" % (path, fault))
            failed += 1
    print("%d files: %d listed as JSON, %d refused; %d with XMP, %d exiv2 properties checked%s"
          % (len(files), totals["parsed"], totals["refused"], totals["with_xmp"],
             totals["exiv2_keys"], "" if use_exiv2 else " (exiv2 missing)"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
