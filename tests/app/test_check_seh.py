"""check_seh.py against copies of the product changed the two ways that would
keep the fault guard's handler from running. REMEDEX_EXE names the product."""
import os
import struct
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_seh  # noqa: E402  (the checker sits beside this test)


def product():
    with open(os.environ["REMEDEX_EXE"], "rb") as f:
        return bytearray(f.read())


def optional_header(image):
    return struct.unpack_from("<I", image, 0x3C)[0] + 24


def with_no_seh(image):
    at = optional_header(image) + 70
    struct.pack_into("<H", image, at, struct.unpack_from("<H", image, at)[0] | 0x0400)
    return image


def with_handler_table(declared_size, table, directory_size=None):
    """A load configuration over the first bytes of the first section; the
    directory's size is the declared one unless given."""
    def change(image):
        optional = optional_header(image)
        optional_size = struct.unpack_from("<H", image, optional - 24 + 20)[0]
        section = optional + optional_size
        rva, raw = struct.unpack_from("<I4xI", image, section + 12)
        struct.pack_into("<II", image, optional + 96 + 8 * 10, rva,
                         directory_size or declared_size)
        struct.pack_into("<I", image, raw, declared_size)
        struct.pack_into("<II", image, raw + 0x40, table, 1)
        return image
    return change


@pytest.mark.parametrize("note, change, reasons", [
    ("as built", lambda image: image, 0),
    ("no-SEH flag", with_no_seh, 1),
    ("safe-handler table", with_handler_table(0x48, 0x401000), 1),
    ("a load configuration too short for a table", with_handler_table(0x40, 0x401000), 0),
    ("a load configuration without a table", with_handler_table(0x48, 0), 0),
    ("a table only the directory's size covers", with_handler_table(0x40, 0x401000, 0x48), 1),
    ("both", lambda image: with_handler_table(0x48, 0x401000)(with_no_seh(image)), 2),
])
def test_reasons(note, change, reasons):
    assert len(check_seh.problems(change(product()))) == reasons, note
