#pragma once
#include <cstdint>
#include <string>

#include "engine/DefinitionsArchive.h"
#include "platform/UniqueHandle.h"

// The definitions folder of one walk: a new folder under the temporary folder
// that this run makes under a name of its own, and nothing that was there
// before. Whoever can write to the temporary folder (for a service account the
// system's Temp) may have put a folder, a junction or a library there first:
// such a name is passed over, never entered, followed or deleted.
//
// On the NT family the folder is private to the run (see
// PrivateFolderSecurity) and held open without delete sharing while it is in
// use, so that it cannot be renamed or swapped for another.
class DefinitionsFolder {
public:
    // Tries this many names before it gives up.
    static constexpr uint32_t kNameAttempts = 16;

    DefinitionsFolder() = default;
    // Removes what was recorded (see remove).
    ~DefinitionsFolder() { remove(); }
    DefinitionsFolder(const DefinitionsFolder&) = delete;
    DefinitionsFolder& operator=(const DefinitionsFolder&) = delete;

    // Makes the folder, once. False, making nothing, when the temporary folder
    // is unknown, when its path leaves fewer than `room` characters for names
    // inside within 260, or when every name tried is taken or not a plain
    // folder once made.
    bool create(size_t room);
    // With its trailing backslash; empty until made.
    const std::string& path() const { return path_; }
    // What the run wrote inside, the only things remove() deletes.
    ExtractedFiles& written() { return written_; }

    // Deletes the recorded files and folders, deepest first, then the folder
    // itself if nothing else is left in it.
    void remove();

private:
    bool adopt(const std::string& made);

    std::string path_;
    UniqueFile hold_;
    ExtractedFiles written_;
};

// The name tried at `attempt` for `seed`: "defs" and eight hexadecimal digits.
std::string definitionsFolderName(uint32_t seed, uint32_t attempt);

// Where the seed of the names comes from (the clock and the process); tests
// bind it to a fixed one.
namespace definitionsFolderSeed {
extern uint32_t (*seed)();
}  // namespace definitionsFolderSeed
