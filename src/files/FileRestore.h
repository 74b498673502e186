#pragma once

class MachineActions;
struct QuarantineItem;

enum class FileRestore {
    PutBack,
    PutBackAndCancelled,  // and its deletion (or replacement) at the next start taken back
    AlreadyInPlace,       // the same bytes are there and nothing is pending
    OtherFileThere,       // other bytes (or a folder) are there: left as they are
    NotCancelled,         // its deletion at the next start could not be taken back
    NotWritten,
};

// Puts a File item's original back at its path: the missing folders made, the
// content written to a file of a new unique name in the target folder, given
// its times and attributes, then moved into place, so that the path never
// holds a half-written file. A deletion or replacement of the path scheduled
// for the next start is taken back first: a file that Windows would delete or
// overwrite again is not put back.
// The same bytes already there count as in place, with their pending deletion
// taken back all the same.
FileRestore restoreFile(MachineActions& actions, const QuarantineItem& item);
