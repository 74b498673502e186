// The share-password confirmation's conversation, in this process: a driver
// thread answers the prompts and boxes while the confirmation runs.
#include <gtest/gtest.h>

#include "support/LogCapture.h"

#include <string>
#include <thread>
#include <vector>

#include "app/PasswordConfirmation.h"
#include "app/res/resource.h"
#include "run/StatusLine.h"
#include "support/Patience.h"
#include "support/Windows.h"

namespace {

const char kReadWrite[] = "&Reenter Read/Write Password:";
const char kReadOnly[] = "&Reenter Read-Only Password:";
const char kMismatch[] = "The password confirmation does not match.";
const char kTooLong[] = "Please enter no more than 16 characters.";
constexpr DWORD kExtraPromptWait = 2000;

// One prompt: what it shows, what is typed and pressed, and the box that follows.
struct Step {
    const char* prompt;
    const char* shown;
    const char* typed;
    int button;
    const char* box;  // null: none
};

// What the driver saw at one step.
struct Seen {
    std::string prompt;
    std::string shown;
    std::string limit;
    bool promptOwned = false;  // the main dialog is disabled while it is shown
    std::string box;
    std::string boxCaption;
    bool boxOwned = false;
};

HWND waitForBox() {
    return waitForWindow(
        GetCurrentProcessId(),
        [](HWND w) { return IsWindowVisible(w) && isMessageBox(w) && !messageBoxText(w).empty(); },
        kPatience);
}

std::vector<Seen> drive(const std::vector<Step>& steps, HWND owner) {
    std::vector<Seen> seen;
    HWND prompt = nullptr;
    for (const Step& step : steps) {
        if (!prompt) prompt = waitForDialog(GetCurrentProcessId(), "Share Password", kPatience);
        if (!prompt) break;
        Seen now;
        now.prompt = windowText(GetDlgItem(prompt, IDC_PROMPT));
        now.shown = windowText(GetDlgItem(prompt, IDC_PASSWORD));
        now.limit =
            std::to_string(SendMessageA(GetDlgItem(prompt, IDC_PASSWORD), EM_GETLIMITTEXT, 0, 0));
        now.promptOwned = GetWindow(prompt, GW_OWNER) == owner && !IsWindowEnabled(owner);
        SetDlgItemTextA(prompt, IDC_PASSWORD, step.typed);
        pressButton(prompt, step.button);
        if (step.box) {
            HWND box = waitForBox();
            if (!box) break;
            now.box = messageBoxText(box);
            now.boxCaption = windowText(box);
            now.boxOwned = GetWindow(box, GW_OWNER) == owner;
            pressButton(box, IDOK);
            while (IsWindow(box)) Sleep(50);
        }
        // A refused length keeps the same prompt open; anything else closes it.
        if (!step.box || std::string(step.box) != kTooLong) {
            while (IsWindow(prompt)) Sleep(50);
            prompt = nullptr;
        }
        seen.push_back(now);
    }
    // A prompt the row does not expect is recorded and cancelled, so that the
    // count of prompts fails rather than the test waiting for an answer.
    while (HWND extra = waitForDialog(GetCurrentProcessId(), "Share Password", kExtraPromptWait)) {
        Seen unexpected;
        unexpected.prompt = windowText(GetDlgItem(extra, IDC_PROMPT));
        seen.push_back(unexpected);
        pressButton(extra, IDCANCEL);
        while (IsWindow(extra)) Sleep(50);
    }
    return seen;
}

struct StatusRecorder final : StatusSink {
    void showStatus(const char* text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST(PasswordConfirmation, Conversations) {
    // The run's two passwords and whether each came from the command line.
    struct Passwords {
        const char* readWrite;
        bool readWriteGiven;
        const char* readOnly;
        bool readOnlyGiven;
    };
    struct Row {
        const char* note;
        Passwords passwords;
        bool silent;
        std::vector<Step> steps;
        bool confirmed;
        size_t passwordsAsked;  // each shows the status text once
    } const rows[] = {
        {"a mismatch asks again with the same prompt and the typed text",
         {"Secret", false, "", false},
         false,
         {{kReadWrite, "", "secret", IDOK, kMismatch},
          {kReadWrite, "secret", "Secret", IDOK, nullptr}},
         true,
         1},
        {"17 characters are refused and the prompt stays",
         {"0123456789abcdef", false, "", false},
         false,
         {{kReadWrite, "", "0123456789abcdefg", IDOK, kTooLong},
          {kReadWrite, "0123456789abcdefg", "0123456789abcdef", IDOK, nullptr}},
         true,
         1},
        {"Cancel at the read-only prompt after a confirmed read/write one",
         {"rw", false, "ro", false},
         false,
         {{kReadWrite, "", "rw", IDOK, nullptr}, {kReadOnly, "", "", IDCANCEL, nullptr}},
         false,
         2},
        {"a password from the command line is not asked for",
         {"RW", true, "ro", false},
         false,
         {{kReadOnly, "", "ro", IDOK, nullptr}},
         true,
         1},
        {"silent runs never ask", {"rw", false, "ro", false}, true, {}, true, 0},
    };
    HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(nullptr, owner);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        StatusRecorder status;
        LogCapture capture(&status);
        std::vector<Seen> seen;
        SecretText readWrite(row.passwords.readWrite);
        SecretText readOnly(row.passwords.readOnly);
        std::thread driver([&] { seen = drive(row.steps, owner); });
        bool confirmed = confirmSharePasswords(
            capture.run(),
            {readWrite, row.passwords.readWriteGiven, readOnly, row.passwords.readOnlyGiven},
            row.silent, owner);
        driver.join();
        EXPECT_EQ(std::vector<std::string>(row.passwordsAsked, "validating share passwords"),
                  status.texts);

        EXPECT_EQ(row.confirmed, confirmed);
        ASSERT_EQ(row.steps.size(), seen.size()) << "prompts shown";
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE("prompt " + std::to_string(i + 1));
            const Step& step = row.steps[i];
            EXPECT_EQ(step.prompt, seen[i].prompt);
            EXPECT_EQ(step.shown, seen[i].shown);
            EXPECT_EQ("16", seen[i].limit);
            EXPECT_TRUE(seen[i].promptOwned) << "the prompt is owned by the main dialog";
            EXPECT_EQ(step.box ? step.box : "", seen[i].box);
            if (step.box && std::string(step.box) == kMismatch) {
                EXPECT_EQ("Error", seen[i].boxCaption);
                EXPECT_TRUE(seen[i].boxOwned) << "owned by the main dialog";
            }
        }
        EXPECT_EQ(0, countWindows(GetCurrentProcessId(), [](HWND w) {
                      return IsWindowVisible(w) && windowText(w) == "Share Password";
                  }));
    }
    DestroyWindow(owner);
}

}  // namespace
