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

    for name, data in made.items():
        with open(os.path.join(folder, "hostile-%s.zip" % name), "wb") as f:
            f.write(bytes(data))


def readers(folder):
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    by_infozip(os.path.join(folder, "infozip.zip"))
    by_infozip_streaming(os.path.join(folder, "infozip-streamed.zip"))
    by_python(os.path.join(folder, "python.zip"))
    hostile(folder)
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
