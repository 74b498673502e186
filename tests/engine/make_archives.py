#!/usr/bin/python3
"""Builds the ZIP archives of the engine tests.

  make_archives.py engine LIBRARY OUT.zip
      the definitions archive of a test build: LIBRARY as "kevapi32.dll", a
      definitions file and one in a subfolder, packed by Info-ZIP's zip; and
      OUT.rc, which makes it the "KEVAPI" 149 resource.
  make_archives.py readers OUTDIR
      archives made by independent tools (Info-ZIP's zip and Python's zipfile)
      and hostile ones made here, plus OUTDIR/archives.rc naming each as an
      RCDATA resource.

Every good entry holds content(name), so the tests know what to expect.
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib


def content(name):
    """The bytes an entry named `name` holds (compresses well)."""
    return ("%s holds this line.\r\n" % name).encode() * 40


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def engine_archive(library, out):
    with tempfile.TemporaryDirectory() as staging:
        shutil.copyfile(library, os.path.join(staging, "kevapi32.dll"))
        write(staging, "virus.def", content("virus.def"))
        write(staging, "data/names.def", content("data/names.def"))
        if os.path.exists(out):
            os.remove(out)
        # -D: no entries of their own for folders, so exactly three entries.
        subprocess.run(["zip", "-q", "-X", "-D", os.path.abspath(out), "kevapi32.dll",
                        "virus.def", "data/names.def"], cwd=staging, check=True)
    with open(out[:-4] + ".rc", "w") as rc:
        rc.write('149 KEVAPI "%s"\n' % os.path.abspath(out))


def by_infozip(out):
    """Deflated and stored entries, an empty one, folders, and a comment."""
    with tempfile.TemporaryDirectory() as staging:
        for name in ["deflated.txt", "folder/nested/deep.txt"]:
            write(staging, name, content(name))
        write(staging, "stored.txt", content("stored.txt"))
        write(staging, "empty.txt", b"")
        archive = os.path.abspath(out)
        subprocess.run(["zip", "-q", "-X", "-r", archive, "deflated.txt", "folder"],
                       cwd=staging, check=True)
        subprocess.run(["zip", "-q", "-X", "-0", archive, "stored.txt", "empty.txt"],
                       cwd=staging, check=True)
        subprocess.run(["zip", "-q", "-z", archive], cwd=staging, check=True,
                       input=b"An archive comment.\n")


def by_infozip_streaming(out):
    """Written to a pipe, every entry is followed by a data descriptor."""
    with tempfile.TemporaryDirectory() as staging:
        write(staging, "streamed.txt", content("streamed.txt"))
        write(staging, "sub/streamed.txt", content("sub/streamed.txt"))
        piped = subprocess.run(["zip", "-q", "-X", "-", "streamed.txt", "sub/streamed.txt"],
                               cwd=staging, check=True, stdout=subprocess.PIPE).stdout
    with open(out, "wb") as f:
        f.write(piped)


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek in, so it writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def by_python(out):
    with zipfile.ZipFile(out, "w") as z:
        z.writestr("stored.bin", content("stored.bin"), zipfile.ZIP_STORED)
        z.writestr("deflated.bin", content("deflated.bin"), zipfile.ZIP_DEFLATED)
        z.writestr("empty.bin", b"", zipfile.ZIP_DEFLATED)
        z.writestr(zipfile.ZipInfo("sub/"), b"")
        z.writestr("sub/deeper/c.bin", content("sub/deeper/c.bin"), zipfile.ZIP_DEFLATED)
        z.comment = b"Made by zipfile."
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w") as z:
        z.writestr("described.bin", content("described.bin"), zipfile.ZIP_DEFLATED)
    with open(out.replace(".zip", "-described.zip"), "wb") as f:
        f.write(bytes(stream.data))


def plain(entries):
    """An archive of (name, data, method) entries, names written as given."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo("placeholder")
            info.filename = name  # as is: ZipInfo itself would strip some forms
            info.compress_type = method
            z.writestr(info, data)
    return bytearray(buffer.getvalue())


def end_record(archive):
    return archive.rindex(b"PK\x05\x06")


def directory_records(archive):
    """Offsets of the central directory's records, in order."""
    end = end_record(archive)
    count, size, start = struct.unpack_from("<HII", archive, end + 10)
    at, records = start, []
    for _ in range(count):
        records.append(at)
        n, e, c = struct.unpack_from("<HHH", archive, at + 28)
        at += 46 + n + e + c
    return records


def local_header(archive, record):
    return struct.unpack_from("<I", archive, record + 42)[0]


GOOD = ("good.txt", content("good.txt"), zipfile.ZIP_DEFLATED)


def hostile(folder):
    made = {}
    made["names"] = plain([
        ("../escape-dotdot.txt", content("x"), zipfile.ZIP_STORED),
        ("/escape-absolute.txt", content("x"), zipfile.ZIP_STORED),
        ("\\escape-backslash.txt", content("x"), zipfile.ZIP_STORED),
        ("C:escape-drive.txt", content("x"), zipfile.ZIP_STORED),
        ("C:\\escape-drive-root.txt", content("x"), zipfile.ZIP_STORED),
        ("sub/../../escape-nested.txt", content("x"), zipfile.ZIP_STORED),
        ("sub\\..\\..\\escape-backslashes.txt", content("x"), zipfile.ZIP_STORED),
        (".../escape-dots.txt", content("x"), zipfile.ZIP_STORED),
        ("sub/" + "n" * 300 + ".txt", content("x"), zipfile.ZIP_STORED),
        GOOD,
    ])

    truncated = plain([GOOD, ("other.txt", content("other.txt"), zipfile.ZIP_DEFLATED)])
    made["truncated"] = truncated[: len(truncated) // 2]

    # A wrong CRC-32, in both the local header and the directory.
    bad = plain([("bad-crc.txt", content("bad-crc.txt"), zipfile.ZIP_DEFLATED), GOOD])
    record = directory_records(bad)[0]
    crc = struct.unpack_from("<I", bad, record + 16)[0] ^ 0x1
    struct.pack_into("<I", bad, record + 16, crc)
    struct.pack_into("<I", bad, local_header(bad, record) + 14, crc)
    made["bad-crc"] = bad

    # The end record claims far more entries than the directory holds.
    lying = plain([GOOD, ("second.txt", content("second.txt"), zipfile.ZIP_STORED)])
    struct.pack_into("<HH", lying, end_record(lying) + 8, 900, 900)
    made["count-lies"] = lying

    # A deflate stream that inflates beyond the declared size (the CRC is of
    # the declared part, so only the size check can refuse it).
    big = plain([("big.txt", content("big.txt"), zipfile.ZIP_DEFLATED), GOOD])
    record = directory_records(big)[0]
    declared = 100
    struct.pack_into("<I", big, record + 16, zlib.crc32(content("big.txt")[:declared]))
    struct.pack_into("<I", big, record + 24, declared)
    made["larger-than-declared"] = big

    # A compressed size that claims more than the deflate stream holds: the
    # entry inflates whole and its CRC holds, so only the size check refuses it.
    loose = plain([("loose.txt", content("loose.txt"), zipfile.ZIP_DEFLATED), GOOD])
    record = directory_records(loose)[0]
    claimed = struct.unpack_from("<I", loose, record + 20)[0] + 4
    struct.pack_into("<I", loose, record + 20, claimed)
    struct.pack_into("<I", loose, local_header(loose, record) + 18, claimed)
    made["compressed-size-lies"] = loose

    # Offsets and sizes that point past the archive.
    past = plain([("far.txt", content("far.txt"), zipfile.ZIP_STORED),
                  ("long.txt", content("long.txt"), zipfile.ZIP_STORED), GOOD])
    records = directory_records(past)
    struct.pack_into("<I", past, records[0] + 42, 0x7FFFFFF0)
    struct.pack_into("<II", past, records[1] + 20, 0x7FFFFFF0, 0x7FFFFFF0)
    made["past-the-end"] = past

    # The last directory record's name runs past the directory and the archive.
    overlong = plain([GOOD, ("long-name.txt", content("long-name.txt"), zipfile.ZIP_STORED)])
    struct.pack_into("<H", overlong, directory_records(overlong)[1] + 28, 0xFFFF)
    made["name-past-the-directory"] = overlong

    directory_far = plain([GOOD])
    struct.pack_into("<I", directory_far, end_record(directory_far) + 16, 0x7FFFFF00)
    made["directory-past-the-end"] = directory_far

    made["deep-folders"] = deep_folders()
    made.update(beyond_budget())
    made.update(clobbering())

    for name, data in made.items():
        with open(os.path.join(folder, "hostile-%s.zip" % name), "wb") as f:
            f.write(bytes(data))


def records_of(archive):
    """The central directory's records, as byte strings, in order."""
    records = []
    for at in directory_records(archive):
        n, e, c = struct.unpack_from("<HHH", archive, at + 28)
        records.append(bytearray(archive[at:at + 46 + n + e + c]))
    return records


def with_directory(archive, records):
    """The archive's local part followed by a directory of `records`."""
    end = end_record(archive)
    start = struct.unpack_from("<I", archive, end + 16)[0]
    directory = b"".join(bytes(r) for r in records)
    count = min(len(records), 0xFFFF)
    tail = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(directory), start, 0)
    return bytearray(archive[:start]) + directory + tail


def renamed(record, name):
    """A copy of a directory record under another name."""
    n, e, c = struct.unpack_from("<HHH", record, 28)
    copy = bytearray(record[:46]) + name.encode("latin-1") + record[46 + n:]
    struct.pack_into("<H", copy, 28, len(name.encode("latin-1")))
    return copy


def set_name_byte(archive, index, placeholder, byte):
    """Puts `byte` in place of `placeholder` in the name of entry `index`, in
    its directory record and in its local header."""
    record = directory_records(archive)[index]
    n = struct.unpack_from("<H", archive, record + 28)[0]
    local = local_header(archive, record)
    for name_at in (record + 46, local + 30):
        at = archive.index(placeholder, name_at, name_at + n)
        archive[at] = byte


DEEP_TOPS = 20      # folder chains
DEEP_LEVELS = 100   # folders in each chain
DEEP_FILES = 95     # files at the bottom of each


def deep_folders():
    """Within the budget and near its edge: files at the bottom of chains of
    folders 100 deep (3,900 files and folders to make), each folder named by
    every file below it."""
    return plain([("t%02d/" % top + "a/" * (DEEP_LEVELS - 1) + "f%02d" % n, b"x",
                   zipfile.ZIP_STORED)
                  for top in range(DEEP_TOPS) for n in range(DEEP_FILES)])


def beyond_budget():
    """Archives that would write far more than a definitions set: each is
    refused whole, its good entry included."""
    made = {}
    # One entry that declares 4 GiB (its stream is small; only the size lies).
    huge = plain([("huge.bin", b"\0" * 65536, zipfile.ZIP_DEFLATED), GOOD])
    record = directory_records(huge)[0]
    struct.pack_into("<I", huge, record + 24, 0xFFFFFFFF)
    made["declares-4gib"] = huge

    # 200 directory records that all point at one deflated 64 MiB stream.
    stream = plain([("zeros.bin", bytes(64 << 20), zipfile.ZIP_DEFLATED), GOOD])
    first, good = records_of(stream)
    made["records-share-a-stream"] = with_directory(
        stream, [renamed(first, "copy%03d.bin" % i) for i in range(200)] + [good])

    # One record more than the budget allows, each an empty file.
    many = plain([("%04d" % i, b"", zipfile.ZIP_STORED) for i in range(4097)])
    made["too-many-records"] = many

    # 41 entries, each 100 folders deep in folders of its own: 4,141 files and
    # folders to make from 41 entries.
    tops = "0123456789abcdefghijklmnopqrstuvwxyz!#$%&"  # distinct in any letter case
    made["too-many-folders"] = plain([
        (top + "/a" * 99 + "/%d.txt" % n, b"x", zipfile.ZIP_STORED) for n, top in enumerate(tops)])
    return made


def clobbering():
    """Archives whose later entries would replace an earlier good file."""
    made = {}
    library = ("kevapi32.dll", content("kevapi32.dll"), zipfile.ZIP_DEFLATED)

    # The same name in other letters, encrypted.
    encrypted = plain([library, ("KEVAPI32.DLL", content("x"), zipfile.ZIP_STORED)])
    record = directory_records(encrypted)[1]
    struct.pack_into("<H", encrypted, record + 8, 1)
    struct.pack_into("<H", encrypted, local_header(encrypted, record) + 6, 1)
    made["case-twin-encrypted"] = encrypted

    # The same name with a trailing dot, with a wrong CRC-32.
    dotted = plain([library, ("kevapi32.dll.", content("x"), zipfile.ZIP_STORED)])
    record = directory_records(dotted)[1]
    crc = struct.unpack_from("<I", dotted, record + 16)[0] ^ 0x1
    struct.pack_into("<I", dotted, record + 16, crc)
    struct.pack_into("<I", dotted, local_header(dotted, record) + 14, crc)
    made["dot-twin-bad-crc"] = dotted

    # Names that Windows takes for one file, or for a file and a folder.
    made["folded-names"] = plain([
        ("a.txt", content("a.txt"), zipfile.ZIP_STORED),
        ("A.TXT", content("x"), zipfile.ZIP_STORED),
        ("a.txt ", content("x"), zipfile.ZIP_STORED),
        ("a.txt. .", content("x"), zipfile.ZIP_STORED),
        ("plain", content("plain"), zipfile.ZIP_STORED),
        ("PLAIN/inside.txt", content("x"), zipfile.ZIP_STORED),
        ("Folder/x.txt", content("Folder/x.txt"), zipfile.ZIP_STORED),
        ("folder.", content("x"), zipfile.ZIP_STORED),
        ("DEFS.DAT", content("x"), zipfile.ZIP_STORED),
        GOOD,
    ])

    # The ports with a superscript digit are named in the ANSI code page (one
    # byte each), which zipfile would not write: "#" stands in for that byte.
    devices = plain([(name, content("x"), zipfile.ZIP_STORED) for name in [
        "COM0", "lpt0.txt", "COM#", "lpt#.log", "Com#", "CLOCK$", "clock$.txt",
        "CONIN$", "conout$.log", "sub/CONOUT$"]] + [GOOD])
    for index, byte in [(2, 0xB9), (3, 0xB2), (4, 0xB3)]:
        set_name_byte(devices, index, b"#", byte)
    made["devices"] = devices

    # Two records of one entry: same local header, same data.
    twice = plain([("once.txt", content("once.txt"), zipfile.ZIP_DEFLATED), GOOD])
    first, good = records_of(twice)
    made["records-share-an-entry"] = with_directory(twice, [first, renamed(first, "twice.txt"),
                                                            good])
    return made


def readers(folder):
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    by_infozip(os.path.join(folder, "infozip.zip"))
    by_infozip_streaming(os.path.join(folder, "infozip-streamed.zip"))
    by_python(os.path.join(folder, "python.zip"))
    hostile(folder)
    # More than the small disk of small_disk.sh holds, in a few kilobytes.
    with open(os.path.join(folder, "eight-mib-of-zeros.zip"), "wb") as f:
        f.write(bytes(plain([("zeros.bin", bytes(8 << 20), zipfile.ZIP_DEFLATED), GOOD])))
    archives = sorted(n for n in os.listdir(folder) if n.endswith(".zip"))
    with open(os.path.join(folder, "archives.rc"), "w") as rc:
        for name in archives:
            resource = name[:-4].upper().replace("-", "_")
            rc.write('%s RCDATA "%s"\n' % (resource, os.path.join(folder, name)))


if __name__ == "__main__":
    if sys.argv[1] == "engine":
        engine_archive(sys.argv[2], sys.argv[3])
    else:
        readers(sys.argv[2])
