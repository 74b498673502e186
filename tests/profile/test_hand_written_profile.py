"""The profile compiled from profiles/drevok.toml equals the hand-written one it
replaces, table by table and byte by byte in the stored patterns (all of each
entry's pattern room, filler included)."""
import os

from test_profile_compiler import HERE, PROFILES, ROOT, compile_description, native_dump

# The encoding the hand-written patterns were stored with.
HAND_WRITTEN_BINDING = """\
#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"
const uint8_t kEncodingOffset = 0x3C;
const uint8_t kWildcard = 0xEE;
ThreatProfile* const builtInProfile = &drevokProfile;
"""


def test_compiled_drevok_profile_equals_the_hand_written_one(tmp_path):
    generated = tmp_path / "generated"
    hand_written = tmp_path / "hand_written"
    generated.mkdir()
    hand_written.mkdir()
    source, _ = compile_description(os.path.join(PROFILES, "drevok.toml"), str(generated))
    binding = hand_written / "binding.cpp"
    binding.write_text(HAND_WRITTEN_BINDING)
    joined = hand_written / "profile.cpp"
    joined.write_text('#include "%s"\n#include "%s"\n' % (
        os.path.join(ROOT, "src", "profile", "DrevokProfile.cpp"), binding))

    expected = native_dump(str(joined), str(hand_written))
    actual = native_dump(source, str(generated))
    assert sorted(actual) == sorted(expected)
    for table in expected:
        assert actual[table] == expected[table], table
