#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "registry/RegistryLab.h"
#include "registry/TableRunners.h"
#include "run/RunState.h"
#include "support/LogCapture.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

TEST(TableRunners, WalkEachTableToItsEnd) {
    std::string subKey = "Software\\" + uniqueName("RemedexTables");
    ScratchKey key(HKEY_LOCAL_MACHINE, subKey);
    for (const char* name : {"Dns1", "Dns2", "AfterDnsEnd"}) key.set(name, textValue("x"));
    key.set("Proxy", dwordValue(0));
    key.set("Search", textValue("evil"));
    std::string path = "HKEY_LOCAL_MACHINE\\" + subKey;

    const DnsValueFix dns[] = {{path.c_str(), "Dns1"},
                               {path.c_str(), "Missing"},
                               {path.c_str(), "Dns2"},
                               {nullptr, nullptr},
                               {path.c_str(), "AfterDnsEnd"}};
    const ProxyValueFix proxy[] = {{path.c_str(), "Proxy", 1}, {nullptr, nullptr, 0}};
    const SearchValueFix search[] = {{path.c_str(), "Search", ""}, {nullptr, nullptr, nullptr}};
    ScopedProfile threat;
    threat->dnsValueFixes = dns;
    threat->proxyValueFixes = proxy;
    threat->searchValueFixes = search;
    LogCapture log;
    uint32_t before = log.counters().registryEntriesFixed;

    EXPECT_EQ(1, runDnsValueFixes(log.run()));
    EXPECT_EQ(1, runProxyValueFixes(log.run()));
    EXPECT_EQ(1, runSearchValueFixes(log.run()));

    const std::string quoted = "\"" + path + "\".";
    EXPECT_EQ((Lines{"Deleted the value \"Dns1\" from the registry key", quoted,
                     "Deleted the value \"Dns2\" from the registry key", quoted,
                     "The value \"Proxy\" of the registry key", "\"" + subKey + "\"",
                     "is set to 1.", "The value \"Search\" of the registry key",
                     "\"" + subKey + "\"", "is set to \"\"."}),
              log.lines());
    EXPECT_EQ(4u, log.counters().registryEntriesFixed - before);
    EXPECT_TRUE(key.has("AfterDnsEnd"));
}

TEST(TableRunners, DataFixesEndAtTheRoomOrAtAnEmptyRow) {
    std::string subKey = "Software\\" + uniqueName("RemedexDataTable");
    ScratchKey key(HKEY_CURRENT_USER, subKey);
    std::string path = "HKCU\\" + subKey;
    const uint8_t evil[] = {'e', 'v', 'i', 'l'};
    const uint8_t fine[] = {'f', 'i', 'n', 'e'};
    auto row = [&](const char* name) {
        return RegistryDataFix{1, path.c_str(), name, REG_BINARY, evil, 4, fine, 4};
    };
    const RegistryDataFix rows[] = {row("A"), row("B"), row("C"), RegistryDataFix{}, row("D")};
    struct Case {
        const char* note;
        uint32_t room;
        std::vector<std::string> fixed;
    };
    const Case cases[] = {
        {"room of two rows", 2, {"A", "B"}},
        {"room past the empty row", 5, {"A", "B", "C"}},
        {"no room", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        for (const char* name : {"A", "B", "C", "D"})
            key.set(name, binaryValue({'e', 'v', 'i', 'l'}));
        ScopedProfile threat;
        threat->registryDataFixes = rows;
        threat->registryDataFixCount = c.room;
        LogCapture log;
        EXPECT_EQ(1, runRegistryDataFixes(log.run()));
        Lines expected;
        for (const std::string& name : c.fixed)
            expected.push_back("\"" + path + "\":" + name + " was fixed");
        EXPECT_EQ(expected, log.lines());
        for (const char* name : {"A", "B", "C", "D"}) {
            RegValue now;
            key.read(name, now);
            bool wasFixed = std::find(c.fixed.begin(), c.fixed.end(), name) != c.fixed.end();
            EXPECT_EQ(binaryValue(wasFixed ? Bytes{'f', 'i', 'n', 'e'} : Bytes{'e', 'v', 'i', 'l'}),
                      now)
                << name;
        }
    }
}

}  // namespace
