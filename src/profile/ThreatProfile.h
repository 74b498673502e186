#pragma once
#include <windows.h>

#include <cstdint>

// The compiled-in description of one threat. Every pattern is held in its
// stored form (see Patterns.h) and is never decoded into memory.

constexpr uint32_t kPatternRoom = 105;
// The most a process signature entry's window may read.
constexpr uint32_t kProcessWindowRoom = 4096;

struct ProcessSignatureEntry {
    uint32_t address;  // absolute (1..0xFF000000) or main-module relative (0, above 0xFF000000)
    uint8_t pattern[kPatternRoom];
    uint32_t patternLength;
    uint32_t windowLength;
};

struct ProcessSignatureGroup {
    uint32_t processOnly;                  // never tried around a thread's start routine
    const ProcessSignatureEntry* entries;  // entriesPerGroup records
};

struct ProcessSignature {
    uint8_t groupCount;
    uint8_t entriesPerGroup;
    const ProcessSignatureGroup* groups;
};

struct FileSignatureEntry {
    uint32_t fromStart;  // 1: offset from the start of the file; 0: back from its end
    uint32_t offset;
    uint8_t pattern[kPatternRoom];
    uint32_t patternLength;
    uint32_t windowLength;
};

struct FileSignatureGroup {
    uint32_t minFileSize;
    const FileSignatureEntry* entries;  // entriesPerGroup records
};

struct FileSignatures {
    uint8_t groupCount;
    uint8_t entriesPerGroup;
    const FileSignatureGroup* groups;
};

struct FileRepair {
    const char* suffix;  // file-name ending, or null for any file
    const uint8_t* startPattern;
    uint32_t startLength;  // 0 ends the list
    const uint8_t* endPattern;
    uint32_t endLength;
    const uint8_t* replacement;
    uint32_t replacementLength;
};

struct DnsValueFix {
    const char* keyPath;  // null ends the table
    const char* valueName;
};

struct ProxyValueFix {
    const char* keyPath;
    const char* valueName;
    uint32_t value;
};

struct SearchValueFix {
    const char* keyPath;
    const char* valueName;
    const char* value;
};

struct RegistryDataFix {
    uint32_t mode;  // low four bits: 1 contains, 2 equals, 3 lacks, 4 differs; 0x100 ignore case
    const char* keyPath;
    const char* valueName;
    uint32_t valueType;
    const uint8_t* matchData;
    uint32_t matchLength;
    const uint8_t* newData;
    uint32_t newLength;
};

struct RegistryRoot {
    HKEY root;  // 0 ends the table
    const char* prefix;
};

struct ServiceFix {
    uint32_t passMask;  // bit 0: stop in pass 1; bit 1: delete in pass 2
    uint32_t matchServiceNameExactly;
    const char* serviceName;
    uint32_t matchDisplayNameExactly;
    const char* displayName;
};

struct ThreatProfile {
    const char* logFileName;
    const char* threatName;
    const char* helpText;
    const char* closingNote;
    const char* const* droppedFiles;  // ended by null

    uint32_t handleServices;
    uint32_t fixRegistryDefault;
    uint32_t fixSharesDefault;
    uint32_t scanMappedDrivesDefault;
    uint32_t allowDeleteAdminShares;
    uint32_t verifyAdminRights;
    uint32_t fixGuestAccount;
    uint32_t checkSystemRestore;
    uint32_t useScanningEngine;
    uint32_t sweepThreads;
    uint32_t showNoteAtStart;

    const char* scanOnlyPath;
    const char* noteDocument;
    const char* vulnerableFile;
    uint32_t vulnerableBelow;

    ProcessSignature processSignature;
    FileSignatures fileSignatures;

    const DnsValueFix* dnsValueFixes;
    const ProxyValueFix* proxyValueFixes;
    const SearchValueFix* searchValueFixes;
    const RegistryDataFix* registryDataFixes;
    uint32_t registryDataFixCount;  // room of the fixed array
    const RegistryRoot* registryRoots;

    const ServiceFix* serviceFixes;
    uint32_t serviceFixCount;         // room of the fixed array
    const char* const* processNames;  // ended by null
    const FileRepair* fileRepairs;    // ended by a record whose startLength is 0
};
