// Prints the built-in profile as JSON, every byte of pattern room included, so
// that the profile compiler's tests can hold the compiled data against the
// description it came from. Built natively (see native/windows.h).
#include <cstdio>
#include <string>

#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"

namespace {

std::string quoted(const char* text) {
    if (!text) return "null";
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += *c;
        } else if (ch < 0x20 || ch >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", ch);
            out += escape;
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

std::string hex(const uint8_t* bytes, uint32_t length) {
    std::string out = "\"";
    for (uint32_t i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        out += pair;
    }
    return out + "\"";
}

const char* rootName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) return "\"HKEY_LOCAL_MACHINE\"";
    if (root == HKEY_CLASSES_ROOT) return "\"HKEY_CLASSES_ROOT\"";
    if (root == HKEY_CURRENT_USER) return "\"HKEY_CURRENT_USER\"";
    if (root == HKEY_USERS) return "\"HKEY_USERS\"";
    return "\"unknown\"";
}

// A list ended by null.
std::string texts(const char* const* list) {
    std::string out = "[";
    for (; list && *list; ++list) out += (out.size() > 1 ? ", " : "") + quoted(*list);
    return out + "]";
}

void field(const char* name, const std::string& value) {
    std::printf("  \"%s\": %s,\n", name, value.c_str());
}

void field(const char* name, uint32_t value) { field(name, std::to_string(value)); }

// A signature's groups and entries; `groupField` and `entryFields` write what
// the process and file records hold besides the pattern and its lengths.
template <typename Signature, typename GroupField, typename EntryFields>
std::string signature(const Signature& s, GroupField groupField, EntryFields entryFields) {
    std::string out = "{\"groupCount\": " + std::to_string(s.groupCount) +
                      ", \"entriesPerGroup\": " + std::to_string(s.entriesPerGroup) +
                      ", \"groups\": [";
    for (uint32_t g = 0; g < s.groupCount; ++g) {
        out += std::string(g ? ", " : "") + "{" + groupField(s.groups[g]) + ", \"entries\": [";
        for (uint32_t e = 0; e < s.entriesPerGroup; ++e) {
            const auto& entry = s.groups[g].entries[e];
            out += std::string(e ? ", " : "") + "{" + entryFields(entry) +
                   ", \"pattern\": " + hex(entry.pattern, kPatternRoom) +
                   ", \"patternLength\": " + std::to_string(entry.patternLength) +
                   ", \"windowLength\": " + std::to_string(entry.windowLength) + "}";
        }
        out += "]}";
    }
    return out + "]}";
}

// Rows up to the one whose key path is null.
template <typename Row, typename Format>
std::string valueRows(const Row* rows, Format format) {
    std::string out = "[";
    for (; rows && rows->keyPath; ++rows) out += (out.size() > 1 ? ", " : "") + format(*rows);
    return out + "]";
}

// The rows of a fixed array, all `count` of them.
template <typename Row, typename Format>
std::string countedRows(const Row* rows, uint32_t count, Format format) {
    std::string out = "[";
    for (uint32_t i = 0; i < count; ++i) out += (i ? ", " : "") + format(rows[i]);
    return out + "]";
}

std::string dataFix(const RegistryDataFix& r) {
    return "{\"mode\": " + std::to_string(r.mode) + ", \"keyPath\": " + quoted(r.keyPath) +
           ", \"valueName\": " + quoted(r.valueName) +
           ", \"valueType\": " + std::to_string(r.valueType) +
           ", \"matchData\": " + hex(r.matchData, r.matchLength) +
           ", \"newData\": " + hex(r.newData, r.newLength) + "}";
}

std::string serviceFix(const ServiceFix& r) {
    return "{\"passMask\": " + std::to_string(r.passMask) +
           ", \"matchServiceNameExactly\": " + std::to_string(r.matchServiceNameExactly) +
           ", \"serviceName\": " + quoted(r.serviceName) +
           ", \"matchDisplayNameExactly\": " + std::to_string(r.matchDisplayNameExactly) +
           ", \"displayName\": " + quoted(r.displayName) + "}";
}

std::string fileRepairs(const FileRepair* rows) {
    std::string out = "[";
    for (; rows && rows->startLength != 0; ++rows)
        out += (out.size() > 1 ? ", " : "") + std::string("{\"suffix\": ") + quoted(rows->suffix) +
               ", \"startPattern\": " + hex(rows->startPattern, rows->startLength) +
               ", \"endPattern\": " + hex(rows->endPattern, rows->endLength) +
               ", \"replacement\": " + hex(rows->replacement, rows->replacementLength) + "}";
    return out + "]";
}

std::string roots(const RegistryRoot* rows) {
    std::string out = "[";
    for (; rows && rows->root; ++rows)
        out += (out.size() > 1 ? ", " : "") + std::string("[") + rootName(rows->root) + ", " +
               quoted(rows->prefix) + "]";
    return out + "]";
}

}  // namespace

int main() {
    const ThreatProfile& p = *builtInProfile;
    std::printf("{\n");
    field("encodingOffset", kEncodingOffset);
    field("wildcard", kWildcard);
    field("knowledgeBase", quoted(kKnowledgeBaseAddress));
    field("logFileName", quoted(p.logFileName));
    field("threatName", quoted(p.threatName));
    field("helpText", quoted(p.helpText));
    field("closingNote", quoted(p.closingNote));
    field("droppedFiles", texts(p.droppedFiles));
    field("handleServices", p.handleServices);
    field("fixRegistryDefault", p.fixRegistryDefault);
    field("fixSharesDefault", p.fixSharesDefault);
    field("scanMappedDrivesDefault", p.scanMappedDrivesDefault);
    field("allowDeleteAdminShares", p.allowDeleteAdminShares);
    field("verifyAdminRights", p.verifyAdminRights);
    field("fixGuestAccount", p.fixGuestAccount);
    field("checkSystemRestore", p.checkSystemRestore);
    field("useScanningEngine", p.useScanningEngine);
    field("sweepThreads", p.sweepThreads);
    field("showNoteAtStart", p.showNoteAtStart);
    field("scanOnlyPath", quoted(p.scanOnlyPath));
    field("noteDocument", quoted(p.noteDocument));
    field("vulnerableFile", quoted(p.vulnerableFile));
    field("vulnerableBelow", p.vulnerableBelow);
    field("processSignature", signature(
                                  p.processSignature,
                                  [](const ProcessSignatureGroup& g) {
                                      return "\"processOnly\": " + std::to_string(g.processOnly);
                                  },
                                  [](const ProcessSignatureEntry& e) {
                                      return "\"address\": " + std::to_string(e.address);
                                  }));
    field("fileSignatures", signature(
                                p.fileSignatures,
                                [](const FileSignatureGroup& g) {
                                    return "\"minFileSize\": " + std::to_string(g.minFileSize);
                                },
                                [](const FileSignatureEntry& e) {
                                    return "\"fromStart\": " + std::to_string(e.fromStart) +
                                           ", \"offset\": " + std::to_string(e.offset);
                                }));
    field("dnsValueFixes", valueRows(p.dnsValueFixes, [](const DnsValueFix& r) {
              return "[" + quoted(r.keyPath) + ", " + quoted(r.valueName) + "]";
          }));
    field("proxyValueFixes", valueRows(p.proxyValueFixes, [](const ProxyValueFix& r) {
              return "[" + quoted(r.keyPath) + ", " + quoted(r.valueName) + ", " +
                     std::to_string(r.value) + "]";
          }));
    field("searchValueFixes", valueRows(p.searchValueFixes, [](const SearchValueFix& r) {
              return "[" + quoted(r.keyPath) + ", " + quoted(r.valueName) + ", " + quoted(r.value) +
                     "]";
          }));
    field("registryDataFixes", countedRows(p.registryDataFixes, p.registryDataFixCount, dataFix));
    field("registryRoots", roots(p.registryRoots));
    field("serviceFixes", countedRows(p.serviceFixes, p.serviceFixCount, serviceFix));
    field("processNames", texts(p.processNames));
    std::printf("  \"fileRepairs\": %s\n}\n", fileRepairs(p.fileRepairs).c_str());
    return 0;
}
