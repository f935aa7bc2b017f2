// Round trip through the real registry editor: a corpus of awkward keys and values, generated from
// tables, is backed up by a real job of several keys (so the exports are merged), in process and by
// the real program's "/run", deleted, imported again from the merged file with "regedit /s", and
// compared value by value: name, type and every byte. What the .reg format or the editor cannot carry is listed with each case; anything else
// that comes back changed is a fault of the run.
#include "BackupTestSupport.h"
#include "MainWindowFixture.h"
#include "TestKey.h"
#include "common/Text.h"
#include "export/FileStreams.h"
#include "export/RegParse.h"
#include "shell/UnitMain.h"
#include "win/Application.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

struct ExposedMain : TFormMain {
    ExposedMain() : TFormMain(false) {}
};

// What a case is expected to come back as when the editor cannot carry it unchanged.
enum class TLimit {
    None,          // identical
    // A REG_SZ is written as a quoted string of its bytes less the last character (taken for the
    // terminating NUL), up to the first NUL; it comes back as that text with one NUL after it.
    SzCutAtNul,     // a NUL inside the text
    SzTerminated,   // not ended by exactly one NUL: no bytes, no NUL, two NULs, an odd size
    DwordFourBytes  // a REG_DWORD not four bytes long is written as "dword:" of its first four bytes
};

const char* LimitText(TLimit limit)
{
    switch (limit) {
    case TLimit::None: return "identisch";
    case TLimit::SzCutAtNul: return "REG_SZ mit eingebettetem NUL";
    case TLimit::SzTerminated: return "REG_SZ nicht mit genau einem NUL am Ende";
    case TLimit::DwordFourBytes: return "REG_DWORD nicht 4 Bytes lang";
    }
    return "?";
}

struct Case {
    std::wstring key;  // below the job's key, empty: the job's key itself
    std::wstring name; // empty: the default value
    DWORD type;
    Bytes data;
    TLimit limit = TLimit::None;
};

Bytes TextBytes(const std::wstring& text, bool terminated = true)
{
    Bytes out;
    for (wchar_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

Bytes MultiBytes(const std::vector<std::wstring>& strings)
{
    Bytes out;
    for (const auto& s : strings) {
        const Bytes one = TextBytes(s);
        out.insert(out.end(), one.begin(), one.end());
    }
    out.insert(out.end(), {0, 0});
    return out;
}

Bytes Pattern(std::size_t size, std::uint32_t seed)
{
    Bytes out(size);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return out;
}

Bytes Number(std::uint64_t value, std::size_t size)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i < 8 ? value >> (8 * i) : 0);
    return out;
}

std::wstring Repeat(const std::wstring& piece, std::size_t length)
{
    std::wstring out;
    while (out.size() < length) out += piece;
    out.resize(length);
    return out;
}

// Names that the .reg format must quote or escape, or that look like its syntax.
std::vector<std::wstring> TrickyNames()
{
    return {L"schlicht",
            L"Umlaute äöü ÄÖÜ ß",
            L"CJK 中文 日本語 한국어",
            L"Emoji 😀🎉🔑",
            L"Anführung \"innen\"",
            L"\"",
            L"Rückstrich \\ und \\\\",
            L"endet mit \\",
            L"Gleich = Zeichen",
            L"=",
            L"Klammer ] und [",
            L"]",
            L"\"=]\\[@",
            L"@",
            L"-",
            L"hex:00",
            L"dword:00000001",
            L"Tab\tin",
            L"Zeile\r\numbruch",
            L"nur\nLF",
            L" Leerzeichen außen ",
            L";Semikolon",
            Repeat(L"ä中😀x", 255), // 255 UTF-16 units: the longest value name the editor lists reliably
            Repeat(L"N", 255)};
}

// Data of every type with its awkward forms.
std::vector<Case> TrickyData()
{
    std::vector<Case> cases;
    auto add = [&](DWORD type, Bytes data, TLimit limit = TLimit::None) {
        cases.push_back({L"", L"", type, std::move(data), limit});
    };
    for (const std::wstring& text :
         {std::wstring(), std::wstring(L"schlicht"), std::wstring(L"Umlaute äöüß ÄÖÜ"), std::wstring(L"中文 日本語 😀🎉"),
          std::wstring(L"\"zitiert\" und \\ Rückstrich \\\\"), std::wstring(L"C:\\Ordner\\"), std::wstring(L"a=b ]x[ @"),
          std::wstring(L"Zeile 1\r\nZeile 2"), std::wstring(L"nur\nLF und nur\rCR"), std::wstring(L"\t Tab "),
          Repeat(L"Lang ä中😀 ", 4000)})
        add(REG_SZ, TextBytes(text));
    add(REG_SZ, {}, TLimit::SzTerminated);                                    // no bytes at all
    add(REG_SZ, TextBytes(L"ohne Ende", false), TLimit::SzTerminated);        // no terminating NUL
    add(REG_SZ, TextBytes(std::wstring(L"zwei Enden\0", 11)), TLimit::SzTerminated); // two NULs
    add(REG_SZ, Bytes{'a', 0, 'b'}, TLimit::SzTerminated);                    // odd size
    add(REG_SZ, TextBytes(std::wstring(L"vor\0nach", 8)), TLimit::SzCutAtNul); // NUL inside
    for (const std::wstring& text : {std::wstring(L"%SystemRoot%\\system32"), std::wstring(L"%USERPROFILE%\\Ä 中 %PATH%;%%"),
                                     std::wstring(), std::wstring(L"%UNBEKANNT%"), std::wstring(L"%TEMP%\\\"x\"")})
        add(REG_EXPAND_SZ, TextBytes(text));
    add(REG_EXPAND_SZ, TextBytes(std::wstring(L"%A%\0%B%", 7)));
    add(REG_MULTI_SZ, {});
    add(REG_MULTI_SZ, Bytes{0, 0});
    add(REG_MULTI_SZ, MultiBytes({}));
    add(REG_MULTI_SZ, MultiBytes({L"eins"}));
    add(REG_MULTI_SZ, MultiBytes({L"ä", L"", L"中", L"😀", L"\"\\=]"}));
    {
        std::vector<std::wstring> many;
        for (int i = 0; i < 2000; ++i) many.push_back(L"Eintrag " + std::to_wstring(i) + L" ü中");
        add(REG_MULTI_SZ, MultiBytes(many));
    }
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(37), std::size_t(4096),
                             std::size_t(64) << 10})
        add(REG_BINARY, Pattern(size, static_cast<std::uint32_t>(size)));
    for (std::uint64_t n : {0ull, 1ull, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull}) add(REG_DWORD, Number(n, 4));
    add(REG_DWORD, {}, TLimit::DwordFourBytes);
    add(REG_DWORD, Number(0xABCDEF, 3), TLimit::DwordFourBytes);
    add(REG_DWORD, Number(0x1122334455ull, 5), TLimit::DwordFourBytes);
    add(REG_DWORD_BIG_ENDIAN, Number(0x01020304, 4));
    for (std::uint64_t n : {0ull, 1ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) add(REG_QWORD, Number(n, 8));
    add(REG_QWORD, Number(0x123456, 3));
    add(REG_NONE, {});
    add(REG_NONE, Pattern(9, 9));
    add(REG_LINK, TextBytes(L"\\Registry\\Machine\\Software"));
    add(REG_RESOURCE_LIST, Pattern(20, 8));
    add(0x12345678, Pattern(5, 0x1234)); // a type number of nobody's
    return cases;
}

// Key names the .reg format must carry inside "[...]".
std::vector<std::wstring> TrickyKeyNames()
{
    return {L"Umlaute ÄÖÜ äöü ß", L"CJK 鍵 キー", L"Emoji 🔑😀", L"Klammer ]", L"]", L"[x]", L"Gleich = Zeichen", L"=",
            L"Anführung \"", L"@", L"-Strich", L" Leerzeichen außen ", L";", Repeat(L"K", 255), Repeat(L"ä中😀x", 255)};
}

// The corpus below each of the job's keys: named by the job key's index.
struct Corpus {
    std::vector<std::wstring> jobKeys;       // below the test key
    std::vector<Case> values;                // key relative to the test key
    std::vector<std::wstring> emptyKeys;     // keys without values, relative to the test key
};

Corpus MakeCorpus()
{
    Corpus corpus;
    corpus.jobKeys = {L"Namen", L"Daten", L"Schlüssel ]=ü中🔑", L"Tief"};
    // Every tricky name with data of several types.
    const std::vector<std::wstring> names = TrickyNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        corpus.values.push_back({L"Namen", names[i], REG_SZ, TextBytes(L"Wert von " + names[i])});
        corpus.values.push_back({L"Namen\\Zahlen", names[i], REG_DWORD, Number(i * 0x01010101u, 4)});
        corpus.values.push_back({L"Namen\\Binär", names[i], REG_BINARY, Pattern(i * 7, static_cast<std::uint32_t>(i))});
        corpus.values.push_back({L"Namen\\Mehrfach", names[i], REG_MULTI_SZ, MultiBytes({names[i], L"zwei"})});
        corpus.values.push_back({L"Namen\\Erweitert", names[i], REG_EXPAND_SZ, TextBytes(L"%TEMP%\\" + names[i])});
    }
    // Every kind of data, under its own name, and once more as the default value of a key of its own.
    const std::vector<Case> data = TrickyData();
    for (std::size_t i = 0; i < data.size(); ++i) {
        Case named = data[i];
        named.key = L"Daten";
        named.name = L"Fall " + std::to_wstring(i);
        corpus.values.push_back(named);
        Case standard = data[i];
        standard.key = L"Daten\\Standard " + std::to_wstring(i);
        corpus.values.push_back(standard);
    }
    // Tricky key names, each with a default and a named value, and one empty key of each.
    const std::wstring third = corpus.jobKeys[2];
    for (const std::wstring& keyName : TrickyKeyNames()) {
        corpus.values.push_back({third + L"\\" + keyName, L"", REG_SZ, TextBytes(keyName)});
        corpus.values.push_back({third + L"\\" + keyName, L"Name ]=\"", REG_DWORD, Number(7, 4)});
        corpus.emptyKeys.push_back(third + L"\\" + keyName + L"\\leer");
    }
    corpus.values.push_back({third, L"", REG_SZ, {}, TLimit::SzTerminated}); // the job key's own default, empty
    // 30 levels deep, a value on each.
    std::wstring deep = L"Tief";
    for (int level = 1; level <= 30; ++level) {
        deep += L"\\Ebene " + std::to_wstring(level);
        corpus.values.push_back({deep, L"Ebene", REG_DWORD, Number(static_cast<std::uint64_t>(level), 4)});
    }
    corpus.emptyKeys.push_back(deep + L"\\leer");
    return corpus;
}

std::string Narrow(const std::wstring& text) { return Utf16ToUtf8(ToU16(text)); }

std::string Describe(const Case& c)
{
    return "[" + Narrow(c.key) + "] \"" + Narrow(c.name.substr(0, 40)) + "\" Typ " + std::to_string(c.type) + ", " +
           std::to_string(c.data.size()) + " Bytes";
}

// Whether a value that came back changed changed as its documented limit says.
bool AsTheLimitSays(const Case& c, const RawValue& back)
{
    if (back.type != c.type) return false;
    switch (c.limit) {
    case TLimit::None: return false;
    case TLimit::SzCutAtNul:
    case TLimit::SzTerminated: {
        // The whole units less the last one, up to the first NUL, with one NUL after them.
        std::wstring text;
        const std::size_t units = c.data.size() / 2;
        for (std::size_t i = 0; units > 0 && i < 2 * (units - 1); i += 2) {
            const wchar_t unit = static_cast<wchar_t>(c.data[i] | (c.data[i + 1] << 8));
            if (unit == 0) break;
            text += unit;
        }
        return back.data == TextBytes(text);
    }
    case TLimit::DwordFourBytes:
        // Four bytes, of which those the value had are kept.
        return back.data.size() == 4 &&
               std::equal(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(c.data.size(), 4)),
                          back.data.begin());
    }
    return false;
}

class RoundTrip : public ::testing::Test {
protected:
    RoundTrip()
    {
        ProgramUnderTest::ResetProgramKey();
        progress = CreateMainWithProgress(main);
        RecordMessageBoxes(boxes);
    }
    ~RoundTrip() override
    {
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    std::wstring Full(const std::wstring& sub) const { return L"HKEY_CURRENT_USER\\" + keys.Join(sub); }

    TApplication application;
    ExposedMain main;
    TFormProgress* progress = nullptr;
    TestKey keys{L"RoundTrip"};
    TestFolder folder;
    std::vector<Box> boxes;
};

} // namespace

TEST_F(RoundTrip, TrickyKeysAndValuesComeBackFromTheMergedBackup)
{
    const Corpus corpus = MakeCorpus();
    for (const Case& c : corpus.values) keys.SetRaw(c.name, c.type, c.data, c.key);
    for (const std::wstring& key : corpus.emptyKeys) keys.CreateSub(key);

    const std::wstring target = folder / L"rundreise.reg";
    std::vector<std::wstring> jobKeys;
    for (const std::wstring& key : corpus.jobKeys) jobKeys.push_back(Full(key));
    WriteJob(L"Rundreise", {target, jobKeys});
    ASSERT_EQ(main.Backup.Run(L"Rundreise", true), TBackupOutcome::Done);
    for (const auto& m : main.Backup.MissingKeys()) ADD_FAILURE() << Utf16ToUtf8(m.key) << ": " << Utf16ToUtf8(m.reason);
    EXPECT_TRUE(boxes.empty());

    // The run's own check of its file against the registry names the values it could not hold.
    std::set<std::pair<std::u16string, std::u16string>> named;
    for (const TUnfaithfulValue& value : main.Backup.UnfaithfulValues()) named.insert({value.key, value.name});

    // The real program running the same job from the command line writes the same file and
    // names the same values (status 10); that file is imported.
    const std::wstring programTarget = folder / L"programm.reg";
    SetProgramText(JobSub(L"Rundreise"), L"SaveTo", programTarget);
    EXPECT_EQ(ShellExecuteAndWait(L"open", ProgramUnderTest::ExePath(), L"/run Rundreise", L"", SW_HIDE, true, WaitPolicy{20, {}}),
              10);
    ASSERT_TRUE(ReadAll(programTarget) == ReadAll(target));

    for (const std::wstring& key : corpus.jobKeys) ::RegDeleteTreeW(HKEY_CURRENT_USER, keys.Join(key).c_str());
    for (const std::wstring& key : corpus.jobKeys) ASSERT_FALSE(keys.HasSub(key));
    ShellExecuteAndWait(L"open", L"regedit.exe", L"/s \"" + programTarget + L"\"", L"", SW_HIDE, true, WaitPolicy{20, {}});

    std::map<TLimit, int> differing, identical;
    std::map<std::pair<std::wstring, std::wstring>, int> seen;
    for (const Case& c : corpus.values) {
        SCOPED_TRACE(Describe(c));
        ++seen[{c.key, c.name}];
        const std::optional<RawValue> back = keys.GetRaw(c.name, c.key);
        ASSERT_TRUE(back.has_value()) << "missing after the import";
        const bool same = back->type == c.type && back->data == c.data;
        ++(same ? identical : differing)[c.limit];
        // Named by the run's check exactly when it came back changed.
        EXPECT_EQ(named.count({ToU16(Full(c.key)), ToU16(c.name)}), same ? 0u : 1u);
        if (c.limit != TLimit::None)
            std::printf("  %-40s %s -> %s, Typ %lu, %zu Bytes\n", LimitText(c.limit), Describe(c).c_str(),
                        same ? "identisch" : "verändert", static_cast<unsigned long>(back->type), back->data.size());
        // A case of a documented limit comes back either unchanged or as the limit says.
        EXPECT_TRUE(same || AsTheLimitSays(c, *back)) << "type " << back->type << ", " << back->data.size() << " bytes back";
    }
    for (const std::wstring& key : corpus.emptyKeys) EXPECT_TRUE(keys.HasSub(key)) << Narrow(key);
    // Nothing came back twice or in addition: each key holds as many values as the corpus put there.
    std::map<std::wstring, DWORD> perKey;
    for (const auto& [where, count] : seen) perKey[where.first] += 1;
    for (const auto& [key, count] : perKey) {
        UniqueHkey k;
        ASSERT_EQ(::RegOpenKeyExW(keys.Handle(), key.c_str(), 0, KEY_READ, k.put()), ERROR_SUCCESS) << Narrow(key);
        DWORD values = 0;
        ::RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                           nullptr);
        EXPECT_EQ(values, count) << Narrow(key);
    }

    // The .reg parser reads the imported file back to what the import stored: every value of the
    // corpus under its key and name with the registry's type and bytes, nothing else, every empty key.
    std::map<std::pair<std::u16string, std::u16string>, RawValue> parsed;
    std::set<std::u16string> parsedKeys;
    std::size_t parsedValues = 0;
    {
        TFileSource source(programTarget);
        TRegReader reader(source);
        while (const TRegEvent* e = reader.Next()) {
            if (e->kind == TRegEventKind::Key) {
                parsedKeys.insert(std::u16string(e->key));
                continue;
            }
            EXPECT_EQ(e->kind, TRegEventKind::Value) << "line " << e->line;
            ++parsedValues;
            parsed[{std::u16string(e->key), std::u16string(e->name)}] = {e->type, {e->data.begin(), e->data.end()}};
        }
        EXPECT_FALSE(reader.Error()) << Utf16ToUtf8(reader.Error().Message());
        EXPECT_EQ(reader.Format(), TRegFormat::Version5);
    }
    EXPECT_EQ(parsedValues, corpus.values.size());
    std::size_t parsedAsImported = 0;
    for (const Case& c : corpus.values) {
        const auto found = parsed.find({ToU16(Full(c.key)), ToU16(c.name)});
        const std::optional<RawValue> back = keys.GetRaw(c.name, c.key);
        if (found == parsed.end() || !back) {
            ADD_FAILURE() << Describe(c) << ": not read from the file";
            continue;
        }
        EXPECT_EQ(found->second.type, back->type) << Describe(c);
        EXPECT_TRUE(found->second.data == back->data)
            << Describe(c) << ": " << found->second.data.size() << " bytes read, " << back->data.size() << " imported";
        parsedAsImported += found->second == *back;
    }
    for (const std::wstring& key : corpus.emptyKeys) EXPECT_EQ(parsedKeys.count(ToU16(Full(key))), 1u) << Narrow(key);

    // The figures of the reliability notes.
    std::printf("Korpus: %zu Werte in %zu Schlüsseln (+%zu leere), Datei %zu Bytes\n", corpus.values.size(), perKey.size(),
                corpus.emptyKeys.size(), ReadAll(target).size());
    for (TLimit limit : {TLimit::None, TLimit::SzCutAtNul, TLimit::SzTerminated, TLimit::DwordFourBytes})
        std::printf("  %-40s identisch %3d, verändert %3d\n", LimitText(limit), identical[limit], differing[limit]);
    std::printf("Parser: %zu Werte in %zu Schlüsseln gelesen, %zu wie importiert\n", parsedValues, parsedKeys.size(),
                parsedAsImported);
    std::printf("Prüfung des Laufs: %zu Werte nicht getreu gesichert genannt\n", named.size());
}

// A key name with a line break cannot be carried by the .reg format: the editor writes its key
// line over two lines. The run's check finds that export broken and leaves that job key out,
// naming the subkey with the line break (shown as "⏎"), instead of putting a file into the
// backup that would import wrongly.
TEST_F(RoundTrip, AKeyNameWithALineBreakLeavesItsJobKeyOutAndSaysSo)
{
    keys.SetText(L"Wert", L"gut", REG_SZ, L"Gut");
    keys.SetText(L"Wert", L"zwei Zeilen", REG_SZ, L"Zeilen\\a\nb");
    const std::wstring target = folder / L"zeilen.reg";
    WriteJob(L"Zeilen", {target, {Full(L"Gut"), Full(L"Zeilen")}});

    EXPECT_EQ(main.Backup.Run(L"Zeilen", true), TBackupOutcome::Partial);
    ASSERT_EQ(main.Backup.MissingKeys().size(), 1u);
    EXPECT_EQ(ToWide(main.Backup.MissingKeys()[0].key), Full(L"Zeilen"));
    const std::u16string reason = main.Backup.MissingKeys()[0].reason;
    EXPECT_EQ(reason.rfind(u"Der Schlüssel „" + ToU16(Full(L"Zeilen")) + u"\\a⏎b“ enthält einen Zeilenumbruch (⏎) im Namen.", 0), 0u)
        << Utf16ToUtf8(reason);
    std::printf("  %s\n", Utf16ToUtf8(reason).c_str());

    ::RegDeleteTreeW(HKEY_CURRENT_USER, keys.Join(L"Gut").c_str());
    ShellExecuteAndWait(L"open", L"regedit.exe", L"/s \"" + target + L"\"", L"", SW_HIDE, true, WaitPolicy{20, {}});
    const std::optional<RawValue> back = keys.GetRaw(L"Wert", L"Gut");
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->data == TextBytes(L"gut"));
}
