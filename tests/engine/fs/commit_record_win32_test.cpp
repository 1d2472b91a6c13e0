// What a save finds left in its folder by a save that was killed, on the
// Windows side: a commit cut short is put back from its record, the killed
// process's temporary files go, and a record or file of a process that still
// runs, or not of the program's making, stays as it is.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "folder_names.h"
#include "fs/staged_file.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using namespace korvel::testing;

// A process that has ended; its number stays its own while the handle is
// held, so no new process can take it during the test.
class EndedProcess {
public:
    EndedProcess() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::wstring command = L"cmd.exe /c exit 0";
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &info)) {
            ::WaitForSingleObject(info.hProcess, INFINITE);
            ::CloseHandle(info.hThread);
            m_process = info.hProcess;
            m_pid = info.dwProcessId;
        }
    }
    ~EndedProcess() {
        if (m_process != nullptr) {
            ::CloseHandle(m_process);
        }
    }
    EndedProcess(const EndedProcess&) = delete;
    EndedProcess& operator=(const EndedProcess&) = delete;
    DWORD pid() const { return m_pid; }

private:
    HANDLE m_process = nullptr;
    DWORD m_pid = 0;
};

// A record of `pid` in `folder` of `tree` with `names` (target, backup, ...).
void PlantRecord(TempTree& tree, const std::string& folder, DWORD pid,
                 const std::vector<std::wstring>& names) {
    std::wstring units;
    for (const std::wstring& name : names) {
        units += name;
        units += L'\0';
    }
    const std::string bytes(reinterpret_cast<const char*>(units.data()),
                            units.size() * sizeof(wchar_t));
    tree.File(folder + "/.korvel-" + std::to_string(pid) + ".commit", bytes);
}

std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

TEST(LeftCommit, AKilledCommitIsPutBackByTheNextSave) {
    // The steps a commit of new a, b and c (a new where there was none in
    // the last case) had reached when its process was killed.
    struct Case {
        const char* name;
        bool a_was_there;
        int renamed;  // how many targets hold their new file
    } const cases[] = {
        {"killed keeping the old files", true, 0},
        {"killed after one move", true, 1},
        {"killed after two moves", true, 2},
        {"killed after a new file's move", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EndedProcess ended;
        ASSERT_NE(ended.pid(), 0U);
        const std::string p = std::to_string(ended.pid());
        TempTree tree;
        const std::string out = tree.Path("out");
        tree.File("out/keep", "a file of the player's");
        std::vector<std::wstring> record;
        const char* const targets[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            const std::string target = targets[i];
            const std::string temp = ".korvel-" + p + "-" + std::to_string(i) + ".tmp";
            const bool had_old = i > 0 || c.a_was_there;
            record.push_back(Wide(target));
            record.push_back(had_old ? Wide(temp + ".old") : L"");
            if (i < c.renamed) {
                tree.File("out/" + target, "new " + target);
                if (had_old) {
                    tree.File("out/" + temp + ".old", "old " + target);
                }
            } else {
                tree.File("out/" + temp, "new " + target);
                if (had_old) {
                    tree.File("out/" + target, "old " + target);
                    ASSERT_TRUE(::CreateHardLinkW(ToNative(JoinPath(out, temp + ".old")).c_str(),
                                                  ToNative(JoinPath(out, target)).c_str(),
                                                  nullptr));
                }
            }
        }
        PlantRecord(tree, "out", ended.pid(), record);

        fs::WriteFileAtomically(ToNative(JoinPath(out, "other")), "other");

        if (c.a_was_there) {
            EXPECT_EQ(ReadWholeFile(JoinPath(out, "a")), "old a");
        }
        EXPECT_EQ(ReadWholeFile(JoinPath(out, "b")), "old b");
        EXPECT_EQ(ReadWholeFile(JoinPath(out, "c")), "old c");
        std::vector<std::string> expected = {"b", "c", "keep", "other"};
        if (c.a_was_there) {
            expected.insert(expected.begin(), "a");
        }
        EXPECT_EQ(NamesIn(out), expected);
    }
}

TEST(LeftCommit, WhatIsNotAKilledSaveOfTheProgramsStays) {
    const EndedProcess ended;
    ASSERT_NE(ended.pid(), 0U);
    const std::string gone = std::to_string(ended.pid());
    const std::string running = std::to_string(::GetCurrentProcessId());
    TempTree tree;
    const std::string out = tree.Path("out");
    // A record naming an old version that is not of its own process's
    // making is no record of ours: it puts nothing back and stays.
    const std::string record = ".korvel-" + gone + ".commit";
    tree.File("out/a", "new a");
    tree.File("out/.korvel-999999-0.tmp.old", "old a");
    PlantRecord(tree, "out", ended.pid(), {L"a", L".korvel-999999-0.tmp.old"});
    // A file of the program running now, and names merely like ours.
    const std::vector<std::string> kept = {
        ".korvel-" + running + "-7.tmp",
        ".korvel-" + gone + "-x.tmp",
        "korvel-" + gone + "-1.tmp",
    };
    for (const std::string& name : kept) {
        tree.File("out/" + name, "kept");
    }

    fs::WriteFileAtomically(ToNative(JoinPath(out, "other")), "other");

    const std::vector<std::string> now = NamesIn(out);
    for (const std::string& name : kept) {
        EXPECT_NE(std::find(now.begin(), now.end(), name), now.end()) << name;
    }
    EXPECT_NE(std::find(now.begin(), now.end(), record), now.end());
    EXPECT_EQ(ReadWholeFile(JoinPath(out, "a")), "new a");
}

}  // namespace
}  // namespace korvel
