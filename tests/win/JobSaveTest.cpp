// Saving a whole job (under a throw-away key): the job is replaced exactly, a renamed job leaves
// its old name, and every state a save cut short can leave ends, at the next start, as the old
// job or the new one.
#include "store/JobSave.h"
#include "store/JobStore.h"

#include "TestKey.h"
#include "registry/RegistryEx.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// A Backups key and a staging key of their own.
struct SaveKeys {
    TestKey key{L"jobsave"};
    TJobSave save{key.Abs(L"Backups"), key.Abs(L"Saving")};

    KeyTree Jobs() const { return CaptureKeyTree(key.Join(L"Backups")); }
    KeyTree Saving() const { return CaptureKeyTree(key.Join(L"Saving")); }

    // A job as the wizard writes it, below `parent` ("Backups\<name>" or the staging key).
    void WriteJob(const std::wstring& at, const std::wstring& title, const std::wstring& target, bool all = true) const
    {
        key.SetText(L"Title", title, REG_SZ, at);
        key.SetText(L"SaveTo", target, REG_EXPAND_SZ, at);
        key.SetDword(L"AddDate", 0, at);
        key.SetRaw(L"NextBackup", REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, at);
        key.SetDword(L"HKEY_CURRENT_USER\\Software\\A", 1, at + L"\\Keys");
        if (all) key.SetDword(L"Confirm", 1, at);
    }
    void Mark(const std::wstring& name, const std::wstring& replaces) const
    {
        key.SetText(L"Replaces", replaces, REG_SZ, L"Saving");
        key.SetText(L"Name", name, REG_SZ, L"Saving");
    }
};

// The old job "Alt" and, in another key, what the new job "Neu" looks like once it is in place.
struct Outcomes {
    KeyTree old, renamed, sameName;
};
Outcomes Expected()
{
    Outcomes o;
    SaveKeys k;
    k.WriteJob(L"Backups\\Alt", L"Alt", L"%TEMP%\\alt.reg");
    o.old = k.Jobs();
    SaveKeys renamed;
    renamed.WriteJob(L"Backups\\Neu", L"Neu", L"%TEMP%\\neu.reg");
    o.renamed = renamed.Jobs();
    SaveKeys same;
    same.WriteJob(L"Backups\\Alt", L"Neu", L"%TEMP%\\neu.reg");
    o.sameName = same.Jobs();
    return o;
}
} // namespace

TEST(JobSave, CommitReplacesTheJobExactlyAndDropsTheOldNameOfARenamedJob)
{
    const Outcomes expected = Expected();
    for (const bool rename : {false, true}) {
        SaveKeys k;
        k.WriteJob(L"Backups\\Alt", L"Alt", L"%TEMP%\\alt.reg");
        k.key.SetDword(L"Recover", 2, L"Backups\\Alt"); // not in the new job: must not survive
        k.key.SetDword(L"HKEY_CURRENT_USER\\Software\\B", 0, L"Backups\\Alt\\Keys");
        const KeyTree before = k.Jobs();
        const std::wstring staged = k.save.Begin();
        EXPECT_EQ(staged, k.key.Abs(L"Saving\\Job"));
        k.WriteJob(L"Saving\\Job", L"Neu", L"%TEMP%\\neu.reg");
        EXPECT_EQ(k.Jobs(), before) << "nothing changes before the commit";
        EXPECT_EQ(TJobStore(k.key.Abs(L"Saving")).Title(TJobSave::kStagedName), L"Neu");
        k.save.Commit(rename ? L"Neu" : L"Alt", L"Alt");
        EXPECT_EQ(k.Jobs(), rename ? expected.renamed : expected.sameName);
        EXPECT_TRUE(k.Saving().empty());
        EXPECT_FALSE(k.save.FinishInterrupted()) << "nothing left to finish";
    }
}

TEST(JobSave, ASaveCutShortEndsAsTheOldOrTheNewJob)
{
    const Outcomes expected = Expected();
    struct Cut {
        const char* where;
        std::function<void(const SaveKeys&)> leave;
        bool isNew;
    };
    const auto staged = [](const SaveKeys& k) { k.WriteJob(L"Saving\\Job", L"Neu", L"%TEMP%\\neu.reg"); };
    const Cut cuts[] = {
        {"while the new job is staged", [](const SaveKeys& k) { k.WriteJob(L"Saving\\Job", L"Neu", L"%TEMP%\\neu.reg", false); }, false},
        {"staged, before the mark", staged, false},
        {"after Replaces, before Name",
         [&](const SaveKeys& k) {
             staged(k);
             k.key.SetText(L"Replaces", L"Alt", REG_SZ, L"Saving");
         },
         false},
        {"marked", [&](const SaveKeys& k) { staged(k);
             k.Mark(L"Neu", L"Alt"); }, true},
        {"marked, the old name deleted",
         [&](const SaveKeys& k) {
             staged(k);
             k.Mark(L"Neu", L"Alt");
             ::RegDeleteTreeW(HKEY_CURRENT_USER, k.key.Join(L"Backups\\Alt").c_str());
         },
         true},
        {"marked, the new job copied in part",
         [&](const SaveKeys& k) {
             staged(k);
             k.Mark(L"Neu", L"Alt");
             ::RegDeleteTreeW(HKEY_CURRENT_USER, k.key.Join(L"Backups\\Alt").c_str());
             k.key.SetDword(L"HKEY_CURRENT_USER\\Software\\A", 1, L"Backups\\Neu\\Keys");
             k.key.SetText(L"Title", L"Neu", REG_SZ, L"Backups\\Neu");
         },
         true},
        {"mark gone, staging deleted in part",
         [&](const SaveKeys& k) {
             ::RegDeleteTreeW(HKEY_CURRENT_USER, k.key.Join(L"Backups\\Alt").c_str());
             k.WriteJob(L"Backups\\Neu", L"Neu", L"%TEMP%\\neu.reg");
             k.key.SetText(L"Replaces", L"Alt", REG_SZ, L"Saving");
             k.key.SetText(L"Title", L"Neu", REG_SZ, L"Saving\\Job");
         },
         true},
        // Names from the registry are not trusted: one that is no key name never names a key.
        {"marked with a path for a name", [&](const SaveKeys& k) { staged(k);
             k.Mark(L"..\\Alt", L""); }, false},
        {"marked with an empty name", [&](const SaveKeys& k) { staged(k);
             k.Mark(L"", L"Alt"); }, false},
        {"marked to replace a path", [&](const SaveKeys& k) { staged(k);
             k.Mark(L"Alt", L"Alt\\Keys"); }, false},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.where);
        SaveKeys k;
        k.WriteJob(L"Backups\\Alt", L"Alt", L"%TEMP%\\alt.reg");
        cut.leave(k);
        EXPECT_TRUE(k.save.FinishInterrupted());
        EXPECT_EQ(k.Jobs(), cut.isNew ? expected.renamed : expected.old);
        EXPECT_TRUE(k.Saving().empty());
    }
}
