# The parsers of outside input, each fuzzed natively by one harness: one line per
# harness, its name and the Windows-free sources it needs (paths from the
# repository root; LIBS for native libraries). The harness is fuzz/<name>.cpp,
# its seed corpus fuzz/corpus/<name>/, its kept crash inputs fuzz/crashes/<name>/.
# Read by the native fuzz project (fuzz/CMakeLists.txt), which builds the
# harnesses, and by the test tree (tests/fuzz), which replays their inputs.
remedex_fuzz_harness(command_line src/app/CommandLine.cpp fuzz/native/AnsiText.cpp)
remedex_fuzz_harness(executable_header src/files/ExecutableHeader.cpp)
remedex_fuzz_harness(patterns src/profile/Patterns.cpp fuzz/native/PatternEncoding.cpp)
remedex_fuzz_harness(wininit src/platform/WininitText.cpp)
remedex_fuzz_harness(zip_reader src/engine/ZipReader.cpp src/engine/ArchivePlan.cpp LIBS z)
remedex_fuzz_harness(quarantine src/run/QuarantineItem.cpp src/run/RegistryTree.cpp
                     src/run/ManifestLine.cpp src/platform/Sha256.cpp)
remedex_fuzz_harness(pending_renames src/files/PendingRenames.cpp)
