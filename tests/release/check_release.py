#!/usr/bin/env python3
"""Checks the release zip as Total Commander and a user meet it: the files it holds, the
install file against the DLL's own version resource, the DLL's exports and imports, and the
readme's key list against the help window's text."""

import argparse
import configparser
import os
import re
import struct
import subprocess
import sys
import zipfile

EXPECTED_FILES = {"pluginst.inf", "mirovel.wlx64", "readme.txt"}
LISTER_EXPORTS = {
    "ListLoad",
    "ListLoadW",
    "ListCloseWindow",
    "ListGetDetectString",
    "ListSearchText",
    "ListSearchTextW",
    "ListSetDefaultParams",
}
# Wine ships the DLLs that Windows itself provides; the compiler runtimes and the Visual C++
# redistributables it also carries are not part of a Windows installation.
WINE_SYSTEM_DIRS = [
    "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows",
    "/usr/lib/wine/x86_64-windows",
    "/usr/lib64/wine/x86_64-windows",
]
NOT_SYSTEM = re.compile(r"^(lib|msvcp|vcruntime|msvcr1|concrt|ucrtbased)|pthread|gcc|stdc\+\+")
RT_VERSION = 16
PARTS = ("MAJOR", "MINOR", "PATCH")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class PeFile:
    """The parts of a 64-bit PE image that the checks read."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe : pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise ValueError("not a PE32+ image")
        count = struct.unpack_from("<I", data, optional + 108)[0]
        self.directories = [
            struct.unpack_from("<II", data, optional + 112 + 8 * i) for i in range(count)
        ]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, address, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((address, max(size, raw_size), raw))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError("address %#x lies in no section" % rva)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start : self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        rva, size = self.directory(0)
        if size == 0:
            return []
        base = self.offset(rva)
        names, name_table = struct.unpack_from("<I4xI", self.data, base + 24)
        start = self.offset(name_table)
        return [
            self.text(struct.unpack_from("<I", self.data, start + 4 * i)[0])
            for i in range(names)
        ]

    def imports(self):
        found = []
        # The import table, then the delay-load table: 20- and 32-byte records, the DLL name's
        # address at offset 12 and 4, ended by an empty record.
        for index, record, name_at in ((1, 20, 12), (13, 32, 4)):
            rva, size = self.directory(index)
            if size == 0:
                continue
            at = self.offset(rva)
            while any(self.data[at : at + record]):
                found.append(self.text(struct.unpack_from("<I", self.data, at + name_at)[0]))
                at += record
        return found

    def version_resource(self):
        rva, size = self.directory(2)
        if size == 0:
            return None
        root = self.offset(rva)

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, root + directory + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, root + directory + 16 + 8 * i)

        def first_leaf(target):
            while target & 0x80000000:
                target = next(entries(target & 0x7FFFFFFF))[1]
            return target

        for name, target in entries(0):
            if name == RT_VERSION:
                leaf = root + first_leaf(target)
                data_rva, data_size = struct.unpack_from("<II", self.data, leaf)
                start = self.offset(data_rva)
                return self.data[start : start + data_size]
        return None


def parse_version_block(data, at=0):
    """One VS_VERSIONINFO node: (key, value, children); text values are decoded."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6 : key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if kind == 1:
        raw = data[value_at : value_at + 2 * value_length]
        value = raw.decode("utf-16-le").rstrip("\0")
        value_end = value_at + 2 * value_length
    else:
        value = data[value_at : value_at + value_length]
        value_end = value_at + value_length
    children = []
    child = (value_end + 3) & ~3
    while child < end:
        child_length = struct.unpack_from("<H", data, child)[0]
        if child_length == 0:
            raise ValueError("an empty block in the version resource")
        children.append(parse_version_block(data, child))
        child = (child + child_length + 3) & ~3
    return key, value, children


def version_strings(resource):
    key, fixed, children = parse_version_block(resource)
    check(key == "VS_VERSION_INFO", "the version resource starts with %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    check(signature == 0xFEEF04BD, "the fixed version info has the signature %#x" % signature)

    def dotted(ms, ls):
        return "%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16)

    strings = {}
    for name, _, tables in children:
        if name == "StringFileInfo":
            for _, _, entries in tables:
                strings.update({entry[0]: entry[1] for entry in entries})
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings


def source_version(header):
    with open(header, encoding="ascii") as source:
        text = source.read()
    parts = [re.search(r"#define MV_VERSION_%s +(\d+)" % part, text) for part in PARTS]
    if not all(parts):
        sys.exit("%s does not define the three version numbers" % header)
    return ".".join(match.group(1) for match in parts)


def system_dll_names():
    for folder in WINE_SYSTEM_DIRS:
        if os.path.isdir(folder):
            names = (name.lower() for name in os.listdir(folder))
            return {name for name in names if not NOT_SYSTEM.search(name)}
    sys.exit("no Wine DLL folder found to tell system DLLs apart (looked in %s)" % WINE_SYSTEM_DIRS)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--help-tool", required=True)
    parser.add_argument("--version-header", required=True)
    args = parser.parse_args()
    if not os.path.isfile(args.zip):
        sys.exit("%s is missing: build the target `release` (make release does)" % args.zip)

    version = source_version(args.version_header)
    check(
        os.path.basename(args.zip) == "mirovel-%s.zip" % version,
        "the zip is named %s, the source's version is %s" % (os.path.basename(args.zip), version),
    )
    with zipfile.ZipFile(args.zip) as archive:
        names = archive.namelist()
        check(
            sorted(names) == sorted(EXPECTED_FILES),
            "the zip holds %s instead of exactly %s" % (sorted(names), sorted(EXPECTED_FILES)),
        )
        if not set(names) >= EXPECTED_FILES:
            return report()
        inf_text = archive.read("pluginst.inf").decode("utf-8")
        dll = archive.read("mirovel.wlx64")
        readme = archive.read("readme.txt")

    inf = configparser.ConfigParser(interpolation=None)
    inf.read_string(inf_text)
    check(inf.sections() == ["plugininstall"], "pluginst.inf has the sections %s" % inf.sections())
    install = inf["plugininstall"] if inf.has_section("plugininstall") else {}
    wanted = {"type": "wlx", "file": "mirovel.wlx64", "defaultdir": "mirovel", "version": version}
    for key, value in wanted.items():
        found = install.get(key)
        check(found == value, "pluginst.inf: %s=%r, not %r" % (key, found, value))
    check(install.get("description", "").strip() != "", "pluginst.inf has no description")

    pe = PeFile(dll)
    resource = pe.version_resource()
    if check(resource is not None, "mirovel.wlx64 has no version resource"):
        file_version, product_version, strings = version_strings(resource)
        check(file_version == version, "the DLL's file version is %s" % file_version)
        check(product_version == version, "the DLL's product version is %s" % product_version)
        texts = {
            "FileVersion": version,
            "ProductVersion": version,
            "OriginalFilename": "mirovel.wlx64",
        }
        for key, value in texts.items():
            check(strings.get(key) == value, "the DLL's %s text is %r" % (key, strings.get(key)))
        for key in ("FileDescription", "LegalCopyright", "ProductName"):
            check(strings.get(key, "") != "", "the DLL's version resource has no %s" % key)

    exports = set(pe.exports())
    check(
        exports == LISTER_EXPORTS,
        "the DLL's exports differ from the seven Lister functions: missing %s, extra %s (%d)"
        % (sorted(LISTER_EXPORTS - exports), sorted(exports - LISTER_EXPORTS)[:5],
           len(exports - LISTER_EXPORTS)),
    )
    system = system_dll_names()
    for name in pe.imports():
        check(name.lower() in system, "the DLL imports %s, which Windows does not provide" % name)

    keys = subprocess.run([args.help_tool], check=True, stdout=subprocess.PIPE).stdout
    check(keys.startswith(b"GRID\r\n"), "the help tool printed no key list")
    check(keys in readme, "readme.txt does not hold the help window's key list as it stands")
    check(b"\n" not in readme.replace(b"\r\n", b""), "readme.txt has a line not ended by CR LF")
    for topic in (b"mirovel.ini", b"detect string", b"mirovel " + version.encode()):
        check(topic in readme, "readme.txt does not mention %s" % topic.decode())

    return report("%s: %d bytes, DLL %d bytes, version %s"
                  % (os.path.basename(args.zip), os.path.getsize(args.zip), len(dll), version))


def report(summary=""):
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(summary)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
