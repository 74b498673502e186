#include "run/QuarantineSamples.h"

#include "run/RegistryTree.h"

const uint8_t kSampleKey[kItemKeySize] = {
    0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22, 0xf0, 0x6b, 0x18, 0xd7, 0x40, 0x9c, 0xe5, 0x31, 0x7f, 0xa8,
    0x02, 0xbd, 0x66, 0x19, 0xcf, 0x84, 0x2e, 0x53, 0x9a, 0x0d, 0x71, 0xe2, 0x4b, 0xb6, 0x38, 0xf5};

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> treeBytes() {
    RegistryTree tree;
    tree.name = "Drevok";
    tree.values = {{"", 1, bytesOf(std::string("default\0", 8))}, {"Count", 4, {7, 0, 0, 0}}};
    RegistryTree settings;
    settings.name = "Settings";
    settings.values = {{"Empty", 3, {}}};
    tree.subkeys = {settings};
    std::vector<uint8_t> bytes;
    encodeRegistryTree(tree, bytes);
    return bytes;
}

QuarantineItem item(ItemKind kind, const char* origin, const char* name,
                    std::vector<uint8_t> content) {
    QuarantineItem made;
    made.kind = kind;
    made.computer = kSampleComputer;
    made.origin = origin;
    made.name = name;
    made.content = std::move(content);
    return made;
}

}  // namespace

std::vector<QuarantineItem> sampleItems() {
    std::vector<uint8_t> program(3000);
    for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 13 + 5);
    program[0] = 'M';
    program[1] = 'Z';
    QuarantineItem file =
        item(ItemKind::File, "C:\\Program Files\\Lab Tools\\tool.exe", "", program);
    file.attributes = 0x21;  // read-only, archive
    file.creationTime = 0x01C2A1B2C3D4E5F6ULL;
    file.accessTime = 0x01C2A1B2C3D4E5F7ULL;
    file.writeTime = 0x01C2A1B2C3D4E5F8ULL;
    QuarantineItem value =
        item(ItemKind::RegistryValue,
             "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Lab loader",
             bytesOf(std::string("C:\\WINDOWS\\SYSTEM\\LAB.EXE\0", 27)));
    value.valueType = 1;  // REG_SZ
    return {
        file,
        value,
        item(ItemKind::RegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Drevok", "", treeBytes()),
        item(ItemKind::Share, "DOCS", "", bytesOf("C:\\DOCS")),
        item(ItemKind::GuestAccount, "Guest", "", {1}),
        item(ItemKind::Process, "C:\\WINDOWS\\lab process.exe", "", {}),
        item(ItemKind::Service, "LabService", "", bytesOf("C:\\WINDOWS\\labsvc.exe")),
    };
}

bool sameItem(const QuarantineItem& a, const QuarantineItem& b) {
    return a.kind == b.kind && a.computer == b.computer && a.origin == b.origin &&
           a.name == b.name && a.attributes == b.attributes && a.valueType == b.valueType &&
           a.creationTime == b.creationTime && a.accessTime == b.accessTime &&
           a.writeTime == b.writeTime && a.content == b.content;
}
