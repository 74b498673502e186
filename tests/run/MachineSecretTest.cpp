#include <windows.h>
#include <gtest/gtest.h>

#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/PlatformInfo.h"
#include "platform/RandomBytes.h"
#include "platform/UniqueHandle.h"
#include "run/MachineSecret.h"

namespace {

void removeSecretKey() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSecretKeyPath);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Remedex");
}

std::vector<uint8_t> storedValue() {
    UniqueKey key;
    std::vector<uint8_t> value(64);
    DWORD size = static_cast<DWORD>(value.size()), type = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSecretKeyPath, 0, KEY_QUERY_VALUE, key.put()) !=
            ERROR_SUCCESS ||
        RegQueryValueExA(key.get(), kSecretValueName, nullptr, &type, value.data(), &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY)
        return {};
    value.resize(size);
    return value;
}

// Who the key's access list lets in: "SYSTEM" and "Administrators" for entries
// that grant them every right of a key, "other" for any other entry.
struct KeyAccess {
    bool read = false;
    bool protectedFromAbove = false;
    std::vector<std::string> entries;
    std::string text;  // the descriptor in the platform's string form, for messages
};

KeyAccess keyAccess() {
    KeyAccess access;
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSecretKeyPath, 0, READ_CONTROL, key.put()) !=
        ERROR_SUCCESS)
        return access;
    std::vector<BYTE> descriptor(4096);
    DWORD size = static_cast<DWORD>(descriptor.size());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor.data(), &size) !=
            ERROR_SUCCESS ||
        !GetSecurityDescriptorControl(descriptor.data(), &control, &revision) ||
        !GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted) || !present ||
        !acl)
        return access;
    access.read = true;
    char* text = nullptr;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        access.text = text;
        LocalFree(text);
    }
    access.protectedFromAbove = (control & SE_DACL_PROTECTED) != 0;
    SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
    PSID system = nullptr, administrators = nullptr;
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                             0, 0, 0, &administrators);
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(acl, i, &raw)) continue;
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        PSID sid = &ace->SidStart;
        const bool all =
            ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && ace->Mask == KEY_ALL_ACCESS;
        access.entries.push_back(!all                            ? "other"
                                 : EqualSid(sid, system)         ? "SYSTEM"
                                 : EqualSid(sid, administrators) ? "Administrators"
                                                                 : "other");
    }
    FreeSid(system);
    FreeSid(administrators);
    return access;
}

class MachineSecretTest : public ::testing::Test {
protected:
    void SetUp() override {
        identifyPlatform();
        removeSecretKey();
    }
    void TearDown() override { removeSecretKey(); }
};

TEST_F(MachineSecretTest, MadeOnceThenTheSame) {
    uint8_t first[kMachineSecretSize] = {};
    ASSERT_EQ(SecretOutcome::Made, machineSecret(first));
    EXPECT_EQ(std::vector<uint8_t>(first, first + kMachineSecretSize), storedValue());
    EXPECT_NE(std::vector<uint8_t>(kMachineSecretSize), storedValue()) << "all zero";
    uint8_t second[kMachineSecretSize] = {};
    ASSERT_EQ(SecretOutcome::Read, machineSecret(second));
    EXPECT_EQ(0, memcmp(first, second, kMachineSecretSize));
}

// A restore only reads: with no secret it makes none, and then reads the one made.
TEST_F(MachineSecretTest, TheReadOnlyCallNeverMakesOne) {
    uint8_t secret[kMachineSecretSize] = {};
    EXPECT_FALSE(readMachineSecret(secret));
    EXPECT_TRUE(storedValue().empty()) << "a secret was made";
    uint8_t made[kMachineSecretSize] = {};
    ASSERT_EQ(SecretOutcome::Made, machineSecret(made));
    ASSERT_TRUE(readMachineSecret(secret));
    EXPECT_EQ(0, memcmp(made, secret, kMachineSecretSize));
}

// On the NT family only the system and the administrators may open the key,
// also when it was there already without a secret.
TEST_F(MachineSecretTest, OnNTOnlySystemAndAdministratorsHaveTheKey) {
    if (!runningOnNT()) GTEST_SKIP() << "the 95 family's registry has no security";
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "the key was there" : "a new key");
        removeSecretKey();
        if (existed) {
            UniqueKey made;
            ASSERT_EQ(ERROR_SUCCESS,
                      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSecretKeyPath, 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, made.put(), nullptr));
        }
        uint8_t secret[kMachineSecretSize];
        ASSERT_EQ(SecretOutcome::Made, machineSecret(secret));
        KeyAccess access = keyAccess();
        ASSERT_TRUE(access.read) << GetLastError();
        EXPECT_TRUE(access.protectedFromAbove) << access.text;
        const std::vector<std::string> expected = {"SYSTEM", "Administrators"};
        EXPECT_EQ(expected, access.entries) << access.text;
    }
}

// A value that is no secret is left as it is: items may have been tagged with
// what it was.
TEST_F(MachineSecretTest, AValueThatIsNoSecretIsLeftAlone) {
    const struct {
        const char* note;
        DWORD type;
        std::vector<uint8_t> data;
    } cases[] = {
        {"too short", REG_BINARY, std::vector<uint8_t>(16, 1)},
        {"too long", REG_BINARY, std::vector<uint8_t>(33, 1)},
        // Ended by its zero: Wine's 95 family stores one whatever the length.
        {"text", REG_SZ, {'a', 'b', 'c', 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        UniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSecretKeyPath, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), kSecretValueName, 0, c.type,
                                                c.data.data(), static_cast<DWORD>(c.data.size())));
        uint8_t secret[kMachineSecretSize] = {};
        EXPECT_EQ(SecretOutcome::Failed, machineSecret(secret));
        std::vector<uint8_t> left(64);
        DWORD size = static_cast<DWORD>(left.size()), type = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key.get(), kSecretValueName, nullptr, &type,
                                                  left.data(), &size));
        left.resize(size);
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.data, left);
    }
}

// Both sources give different bytes at each call (and never all zero).
TEST(RandomBytes, EachCallGivesOtherBytes) {
    const struct {
        const char* note;
        void (*fill)(uint8_t*, size_t);
    } sources[] = {{"the system's generator", randomBytes}, {"the counters", counterBytes}};
    for (const auto& source : sources) {
        SCOPED_TRACE(source.note);
        std::vector<uint8_t> a(40), b(40);
        source.fill(a.data(), a.size());
        source.fill(b.data(), b.size());
        EXPECT_NE(a, b);
        EXPECT_NE(std::vector<uint8_t>(40), a);
    }
}

}  // namespace
