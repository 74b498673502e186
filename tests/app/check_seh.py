#!/usr/bin/python3
"""Fails when the image would keep the fault guard's exception handler from running.

  check_seh.py IMAGE

The guard (src/platform/FaultGuard.cpp) puts a handler of its own on the
thread's FS:[0] chain. From Windows XP SP2 on, the system dispatches to a
handler inside an image only when the image allows it: not when its header
carries IMAGE_DLLCHARACTERISTICS_NO_SEH, and not when its load configuration
holds a safe-handler table (the guard's handler is in none). Exit status 0 when
neither is there, 1 with the reason otherwise.
"""
import struct
import sys

NO_SEH = 0x0400
LOAD_CONFIG = 10
SE_HANDLER_TABLE = 0x40  # SEHandlerTable, then SEHandlerCount, in IMAGE_LOAD_CONFIG_DIRECTORY32


def file_offset(image, sections, rva):
    for virtual_address, virtual_size, raw_size, raw_offset in sections:
        if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
            return raw_offset + rva - virtual_address
    raise ValueError("RVA 0x%x lies in no section" % rva)


def problems(image):
    """The reasons the guard's handler would be left out; empty when none."""
    header = struct.unpack_from("<I", image, 0x3C)[0]
    if image[header:header + 4] != b"PE\0\0":
        return ["not a PE image"]
    section_count, optional_size = struct.unpack_from("<H12xH", image, header + 6)
    optional = header + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x10B:
        return ["not a PE32 image"]
    found = []
    if struct.unpack_from("<H", image, optional + 70)[0] & NO_SEH:
        found.append("the header says the image has no exception handlers (NO_SEH)")
    directories = struct.unpack_from("<I", image, optional + 92)[0]
    if directories <= LOAD_CONFIG:
        return found
    rva, size = struct.unpack_from("<II", image, optional + 96 + 8 * LOAD_CONFIG)
    if rva == 0 or size == 0:
        return found
    sections = []
    for i in range(section_count):
        at = optional + optional_size + 40 * i
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from(
            "<IIII", image, at + 8)
        sections.append((virtual_address, virtual_size, raw_size, raw_offset))
    at = file_offset(image, sections, rva)
    # A loader may go by the directory's size or by the size the structure
    # declares: a table either one covers counts.
    declared = max(size, struct.unpack_from("<I", image, at)[0])
    if declared >= SE_HANDLER_TABLE + 8:
        table, count = struct.unpack_from("<II", image, at + SE_HANDLER_TABLE)
        if table != 0:
            found.append("the load configuration holds a safe-handler table (%d handlers), "
                         "which the fault guard's handler is not in" % count)
    return found


def main():
    with open(sys.argv[1], "rb") as f:
        image = f.read()
    found = problems(image)
    for reason in found:
        print("%s: %s" % (sys.argv[1], reason))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
