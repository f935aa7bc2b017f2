#include "registry/RegistryEx.h"

#include "TestKey.h"
#include "win/WinText.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <type_traits>

static_assert(std::is_base_of_v<Exception, ERegistryException>);

namespace {

using Bytes = std::vector<BYTE>;

// An action and the message of the ERegistryException it must raise.
struct MessageCase {
    std::function<void()> action;
    std::u16string message;
};

Bytes QwordBytes(std::uint64_t v)
{
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    return b;
}

// Gives a subkey of the test key a DACL written in SDDL; full access comes back at the end so
// that the fixture can delete it (the owner may always rewrite the DACL).
class KeyDacl {
public:
    KeyDacl(const TestKey& key, const std::wstring& sub, const wchar_t* sddl) : key_(key), sub_(sub) { Apply(sddl); }
    ~KeyDacl() { Apply(L"D:P(A;;KA;;;WD)"); }
    KeyDacl(const KeyDacl&) = delete;
    KeyDacl& operator=(const KeyDacl&) = delete;

private:
    void Apply(const wchar_t* sddl)
    {
        UniqueHkey k;
        ASSERT_EQ(::RegOpenKeyExW(key_.Handle(), sub_.c_str(), 0, WRITE_DAC, k.put()), ERROR_SUCCESS);
        UniqueLocal sd;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                            reinterpret_cast<PSECURITY_DESCRIPTOR*>(sd.put()), nullptr));
        ASSERT_EQ(::RegSetKeySecurity(k.get(), DACL_SECURITY_INFORMATION, sd.get()), ERROR_SUCCESS);
    }
    const TestKey& key_;
    std::wstring sub_;
};

void EnablePrivilege(const wchar_t* name)
{
    UniqueKernelHandle token;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()));
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ASSERT_TRUE(::LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid));
    ASSERT_TRUE(::AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr));
}

// A file name in the temporary folder that does not exist yet; removed again at the end.
class TempFile {
public:
    explicit TempFile(const std::wstring& stem)
    {
        wchar_t dir[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH, dir);
        path_ = std::wstring(dir) + stem + L"-" + std::to_wstring(::GetCurrentProcessId()) + L".hiv";
        ::DeleteFileW(path_.c_str());
    }
    ~TempFile()
    {
        ::DeleteFileW(path_.c_str());
        ::DeleteFileW((path_ + L".LOG").c_str());
    }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

} // namespace

TEST(RegistryEx, CreationSetsRootAccessAndLazyWrite)
{
    struct Case { bool withAccess; DWORD access; };
    for (const Case c : {Case{false, 0xF003F}, Case{true, 0xF013F}, Case{true, KEY_READ}}) {
        std::unique_ptr<TRegistry> reg = c.withAccess ? std::make_unique<TRegistry>(c.access) : std::make_unique<TRegistry>();
        EXPECT_EQ(reg->RootKey(), HKEY_CURRENT_USER);
        EXPECT_EQ(reg->Access(), c.access);
        EXPECT_TRUE(reg->LazyWrite());
        EXPECT_EQ(reg->CurrentKey(), nullptr);
        EXPECT_EQ(reg->CurrentPath(), L"");
    }
}

TEST(RegistryEx, RelativePathsFollowTheCurrentKeyAndAbsoluteOnesTheRoot)
{
    TestKey key(L"Paths");
    key.CreateSub(L"Kestrava\\Inner");
    TRegistry reg;

    // With no key open, relative and absolute paths both start at the root.
    ASSERT_TRUE(reg.OpenKey(key.Path(), false));
    EXPECT_EQ(reg.CurrentPath(), key.Path());
    reg.WriteString(L"Probe", L"same key");
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    EXPECT_EQ(reg.CurrentPath(), key.Path());
    EXPECT_EQ(reg.ReadString(L"Probe"), L"same key");

    ASSERT_TRUE(reg.OpenKey(L"Kestrava", false));
    EXPECT_EQ(reg.CurrentPath(), key.Join(L"Kestrava"));
    ASSERT_TRUE(reg.OpenKey(L"Inner", false));
    EXPECT_EQ(reg.CurrentPath(), key.Join(L"Kestrava\\Inner"));
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    EXPECT_EQ(reg.CurrentPath(), key.Path());

    // The real Software key by both spellings.
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(L"Software", false));
    EXPECT_EQ(reg.CurrentPath(), L"Software");
    ASSERT_TRUE(reg.OpenKey(L"TessarelTest", false));
    EXPECT_EQ(reg.CurrentPath(), L"Software\\TessarelTest");
    ASSERT_TRUE(reg.OpenKey(L"\\Software", false));
    EXPECT_EQ(reg.CurrentPath(), L"Software");
}

TEST(RegistryEx, EmptyPathOpensTheBaseAndCreatesNothing)
{
    TestKey key(L"Empty");
    TRegistry reg;

    // No key open: the root itself.
    ASSERT_TRUE(reg.OpenKey(L"", false));
    EXPECT_EQ(reg.CurrentPath(), L"");
    Names names;
    reg.GetKeyNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), L"Software"), names.end());
    ASSERT_TRUE(reg.OpenKey(L"", true));
    EXPECT_EQ(reg.CurrentPath(), L"");

    // A key open: a second handle on that key, same path, nothing created below it.
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    const HKEY first = reg.CurrentKey();
    ASSERT_TRUE(reg.OpenKey(L"", true));
    EXPECT_NE(reg.CurrentKey(), first);
    EXPECT_EQ(reg.CurrentPath(), key.Path());
    EXPECT_FALSE(reg.HasSubKeys());
}

TEST(RegistryEx, OpenKeyCreatesMissingParentsOnlyWhenAllowed)
{
    TestKey key(L"Create");
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(key.Abs(L"A\\B\\C"), false));
    EXPECT_FALSE(key.HasSub(L"A"));
    ASSERT_TRUE(reg.OpenKey(key.Abs(L"A\\B\\C"), true));
    EXPECT_TRUE(key.HasSub(L"A\\B\\C"));
    EXPECT_EQ(reg.CurrentPath(), key.Join(L"A\\B\\C"));
    // Relative creation goes below the current key.
    ASSERT_TRUE(reg.OpenKey(L"D", true));
    EXPECT_TRUE(key.HasSub(L"A\\B\\C\\D"));
}

TEST(RegistryEx, FailedOpenKeepsThePreviousKey)
{
    TestKey key(L"FailOpen");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    reg.WriteInteger(L"Wert", 7);
    const HKEY before = reg.CurrentKey();
    const DWORD access = reg.Access();

    EXPECT_FALSE(reg.OpenKey(L"Fehlt", false));
    EXPECT_FALSE(reg.OpenKey(L"\\Software\\TessarelTest\\Fehlt\\Auch", false));
    EXPECT_FALSE(reg.OpenKeyReadOnly(L"Fehlt"));
    EXPECT_EQ(reg.CurrentKey(), before);
    EXPECT_EQ(reg.CurrentPath(), key.Path());
    EXPECT_EQ(reg.Access(), access);
    EXPECT_EQ(reg.ReadInteger(L"Wert"), 7);
}

TEST(RegistryEx, OpenKeyReadOnlyTakesTheFirstGrantedMask)
{
    TestKey key(L"ReadOnly");
    key.CreateSub(L"Key\\Child");
    key.SetText(L"Text", L"lesbar", REG_SZ, L"Key");

    struct Case { const wchar_t* sddl; DWORD created; DWORD access; bool listsSubKeys; };
    const Case cases[] = {
        {nullptr, 0xF003F, 0x20019, true},                  // full rights: KEY_READ
        {nullptr, 0xF013F, 0x20019, true},                  // the view bit is not carried over
        {L"D:P(A;;0x20009;;;WD)", 0xF003F, 0x20009, true},  // no KEY_NOTIFY
        {L"D:P(A;;0x1;;;WD)", 0xF003F, 0x1, false},         // query only: no names can be listed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sddl ? c.sddl : L"(full)");
        std::optional<KeyDacl> dacl;
        if (c.sddl) dacl.emplace(key, L"Key", c.sddl);
        TRegistry reg(c.created);
        ASSERT_TRUE(reg.OpenKeyReadOnly(key.Abs(L"Key")));
        EXPECT_EQ(reg.Access(), c.access);
        EXPECT_EQ(reg.CurrentPath(), key.Join(L"Key"));
        EXPECT_EQ(reg.ReadString(L"Text"), L"lesbar");
        Names names;
        reg.GetKeyNames(names);
        EXPECT_EQ(names, c.listsSubKeys ? Names{L"Child"} : Names{});
        // Opened for reading: writing fails with the writer's message.
        EXPECT_EQ(RaisedMessage<ERegistryException>([&] { reg.WriteString(L"Neu", L"x"); }), u"Fehler beim Setzen der Daten für 'Neu'");
        EXPECT_EQ(reg.CurrentPath(), key.Join(L"Key"));
    }
}

TEST(RegistryEx, KeyExistsNeedsOnlyReadRightsAndKeepsTheAccessMask)
{
    TestKey key(L"Exists");
    key.CreateSub(L"Locked\\Child");
    key.CreateSub(L"Open");
    KeyDacl dacl(key, L"Locked", L"D:P(A;;KR;;;WD)");

    for (const DWORD access : {DWORD{0xF003F}, DWORD{0xF013F}}) {
        TRegistry reg(access);
        ASSERT_TRUE(reg.OpenKey(key.Abs(L"Open"), false));
        const HKEY current = reg.CurrentKey();
        EXPECT_FALSE(reg.OpenKey(key.Abs(L"Locked"), false)); // full access is refused there
        EXPECT_TRUE(reg.KeyExists(key.Abs(L"Locked")));
        EXPECT_TRUE(reg.KeyExists(key.Abs(L"Locked\\Child")));
        EXPECT_FALSE(reg.KeyExists(key.Abs(L"Fehlt")));
        EXPECT_FALSE(reg.KeyExists(L"Locked")); // relative: below the open key
        EXPECT_EQ(reg.Access(), access);
        EXPECT_EQ(reg.CurrentKey(), current);
        EXPECT_EQ(reg.CurrentPath(), key.Join(L"Open"));
    }
}

TEST(RegistryEx, CreateKeyCreatesTheWholePathAndLeavesTheCurrentKey)
{
    TestKey key(L"CreateKey");
    key.CreateSub(L"Base");
    TRegistry reg(KEY_READ); // CreateKey asks for full access whatever Access says
    ASSERT_TRUE(reg.OpenKey(key.Abs(L"Base"), false));
    const HKEY current = reg.CurrentKey();

    EXPECT_TRUE(reg.CreateKey(key.Abs(L"X\\Y\\Z")));
    EXPECT_TRUE(reg.CreateKey(L"Rel\\Deep"));
    EXPECT_TRUE(reg.CreateKey(L"Rel\\Deep")); // already there
    EXPECT_TRUE(key.HasSub(L"X\\Y\\Z"));
    EXPECT_TRUE(key.HasSub(L"Base\\Rel\\Deep"));
    EXPECT_EQ(reg.CurrentKey(), current);
    EXPECT_EQ(reg.CurrentPath(), key.Join(L"Base"));
}

TEST(RegistryEx, DeleteKeyRemovesWholeTrees)
{
    struct Case { const wchar_t* label; std::function<bool(TRegistry&, const std::wstring&)> remove; };
    const Case cases[] = {
        {L"DeleteKey", [](TRegistry& r, const std::wstring& k) { return r.DeleteKey(k); }},
        {L"DeleteKeyEx 32", [](TRegistry& r, const std::wstring& k) { return r.DeleteKeyEx(k, false); }},
        {L"DeleteKeyEx 64", [](TRegistry& r, const std::wstring& k) { return r.DeleteKeyEx(k, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestKey key(L"Delete");
        key.CreateSub(L"Tree\\A\\B\\C");
        key.CreateSub(L"Tree\\A\\D");
        key.CreateSub(L"Tree\\E");
        key.SetDword(L"Wert", 1, L"Tree\\A\\B");
        key.CreateSub(L"Sibling");

        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key.Abs(L"Sibling"), false));
        const HKEY current = reg.CurrentKey();
        EXPECT_TRUE(c.remove(reg, key.Abs(L"Tree")));
        EXPECT_FALSE(key.HasSub(L"Tree"));
        EXPECT_TRUE(key.HasSub(L"Sibling"));
        EXPECT_EQ(reg.CurrentKey(), current);
        EXPECT_EQ(reg.CurrentPath(), key.Join(L"Sibling"));
        EXPECT_FALSE(c.remove(reg, key.Abs(L"Tree")));
        EXPECT_FALSE(c.remove(reg, L"Fehlt"));

        // Relative to the current key.
        key.CreateSub(L"Sibling\\Inner\\More");
        EXPECT_TRUE(c.remove(reg, L"Inner"));
        EXPECT_FALSE(key.HasSub(L"Sibling\\Inner"));

        // An empty path would name the current key or the root itself: refused, nothing goes.
        EXPECT_FALSE(c.remove(reg, L""));
        EXPECT_FALSE(c.remove(reg, L"\\"));
        EXPECT_TRUE(key.HasSub(L"Sibling"));
        reg.CloseKey();
        EXPECT_FALSE(c.remove(reg, L""));
        EXPECT_TRUE(reg.KeyExists(L"Software"));
    }
}

TEST(RegistryEx, KeyInfoReportsDoubledNameLengths)
{
    TestKey key(L"Info");
    key.CreateSub(L"abc");
    key.CreateSub(L"abcdefg");
    key.SetText(L"v", L"1234567890");
    key.SetDword(L"longer", 5);
    TRegistry reg;

    TRegKeyInfo info;
    info.NumSubKeys = 99;
    EXPECT_FALSE(reg.GetKeyInfo(info)); // no key open
    EXPECT_EQ(info.NumSubKeys, 0u);
    EXPECT_FALSE(reg.HasSubKeys());

    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    ASSERT_TRUE(reg.GetKeyInfo(info));
    EXPECT_EQ(info.NumSubKeys, 2u);
    EXPECT_EQ(info.MaxSubKeyLen, 14u);
    EXPECT_EQ(info.NumValues, 2u);
    EXPECT_EQ(info.MaxValueLen, 12u);
    EXPECT_EQ(info.MaxDataLen, 22u);
    EXPECT_NE(info.FileTime.dwLowDateTime | info.FileTime.dwHighDateTime, 0u);
    EXPECT_TRUE(reg.HasSubKeys());
    ASSERT_TRUE(reg.OpenKey(L"abc", false));
    EXPECT_FALSE(reg.HasSubKeys());
}

TEST(RegistryEx, NameListsAreReplacedAndHoldTheDefaultValueAsEmptyText)
{
    TestKey key(L"Names");
    for (const wchar_t* sub : {L"b", L"A", L"c"}) key.CreateSub(sub);
    key.SetText(L"", L"Standard");
    key.SetText(L"x", L"1");
    key.SetDword(L"Y", 2);
    TRegistry reg;

    Names names{L"alt"};
    reg.GetKeyNames(names);
    EXPECT_EQ(names, Names{});
    names = {L"alt"};
    reg.GetValueNames(names);
    EXPECT_EQ(names, Names{});

    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    names = {L"alt"};
    reg.GetKeyNames(names);
    EXPECT_EQ(SortedNames(names), (Names{L"A", L"b", L"c"}));
    names = {L"alt"};
    reg.GetValueNames(names);
    EXPECT_EQ(SortedNames(names), (Names{L"", L"Y", L"x"}));
    ASSERT_TRUE(reg.OpenKey(L"A", false));
    reg.GetKeyNames(names);
    EXPECT_EQ(names, Names{});
}

TEST(RegistryEx, TypedWritersStoreExactBytesAndReadersGetThemBack)
{
    TestKey key(L"Typed");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));

    struct Case {
        const wchar_t* name;
        std::function<void(TRegistry&)> write;
        DWORD type;
        Bytes bytes;
        std::function<void(TRegistry&)> read;
    };
    const Case cases[] = {
        {L"Text", [](TRegistry& r) { r.WriteString(L"Text", L"abc"); }, REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0},
         [](TRegistry& r) { EXPECT_EQ(r.ReadString(L"Text"), L"abc"); }},
        {L"Leer", [](TRegistry& r) { r.WriteString(L"Leer", L""); }, REG_SZ, {0, 0},
         [](TRegistry& r) { EXPECT_EQ(r.ReadString(L"Leer"), L""); }},
        {L"Umlaut", [](TRegistry& r) { r.WriteString(L"Umlaut", L"\u00E4\u20AC"); }, REG_SZ, {0xE4, 0, 0xAC, 0x20, 0, 0},
         [](TRegistry& r) { EXPECT_EQ(r.ReadString(L"Umlaut"), L"\u00E4\u20AC"); }},
        {L"Pfad", [](TRegistry& r) { r.WriteExpandString(L"Pfad", L"%TEMP%"); }, REG_EXPAND_SZ,
         {'%', 0, 'T', 0, 'E', 0, 'M', 0, 'P', 0, '%', 0, 0, 0},
         [](TRegistry& r) { EXPECT_EQ(r.ReadString(L"Pfad"), L"%TEMP%"); }}, // not expanded
        {L"Zahl", [](TRegistry& r) { r.WriteInteger(L"Zahl", -5); }, REG_DWORD, {0xFB, 0xFF, 0xFF, 0xFF},
         [](TRegistry& r) { EXPECT_EQ(r.ReadInteger(L"Zahl"), -5); }},
        {L"Ja", [](TRegistry& r) { r.WriteBool(L"Ja", true); }, REG_DWORD, {1, 0, 0, 0},
         [](TRegistry& r) { EXPECT_TRUE(r.ReadBool(L"Ja")); }},
        {L"Nein", [](TRegistry& r) { r.WriteBool(L"Nein", false); }, REG_DWORD, {0, 0, 0, 0},
         [](TRegistry& r) { EXPECT_FALSE(r.ReadBool(L"Nein")); }},
        {L"Float", [](TRegistry& r) { r.WriteFloat(L"Float", 1.5); }, REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F},
         [](TRegistry& r) { EXPECT_EQ(r.ReadFloat(L"Float"), 1.5); }},
        {L"Zeitpunkt", [](TRegistry& r) { r.WriteDateTime(L"Zeitpunkt", 36526.5); }, REG_BINARY,
         {0, 0, 0, 0, 0xD0, 0xD5, 0xE1, 0x40}, [](TRegistry& r) { EXPECT_EQ(r.ReadDateTime(L"Zeitpunkt"), 36526.5); }},
        {L"Datum", [](TRegistry& r) { r.WriteDate(L"Datum", 36526.0); }, REG_BINARY, {0, 0, 0, 0, 0xC0, 0xD5, 0xE1, 0x40},
         [](TRegistry& r) { EXPECT_EQ(r.ReadDate(L"Datum"), 36526.0); }},
        {L"Uhrzeit", [](TRegistry& r) { r.WriteTime(L"Uhrzeit", 0.25); }, REG_BINARY, {0, 0, 0, 0, 0, 0, 0xD0, 0x3F},
         [](TRegistry& r) { EXPECT_EQ(r.ReadTime(L"Uhrzeit"), 0.25); }},
        {L"Betrag", [](TRegistry& r) { r.WriteCurrency(L"Betrag", Currency{12345}); }, REG_BINARY,
         {0x39, 0x30, 0, 0, 0, 0, 0, 0}, [](TRegistry& r) { EXPECT_EQ(r.ReadCurrency(L"Betrag"), Currency{12345}); }},
        {L"Bytes", [](TRegistry& r) { const BYTE b[] = {1, 2, 3}; r.WriteBinaryData(L"Bytes", b, 3); }, REG_BINARY, {1, 2, 3},
         [](TRegistry& r) {
             BYTE b[8] = {};
             EXPECT_EQ(r.ReadBinaryData(L"Bytes", b, sizeof b), 3);
             EXPECT_EQ(Bytes(b, b + 3), (Bytes{1, 2, 3}));
         }},
        {L"Nichts", [](TRegistry& r) { r.WriteBinaryData(L"Nichts", nullptr, 0); }, REG_BINARY, {},
         [](TRegistry& r) { EXPECT_EQ(r.ReadBinaryData(L"Nichts", nullptr, 0), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(reg);
        const auto raw = key.GetRaw(c.name);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->type, c.type);
        EXPECT_EQ(raw->data, c.bytes);
        c.read(reg);
    }
}

TEST(RegistryEx, ReadersInterpretForeignData)
{
    TestKey key(L"Foreign");
    key.SetDword(L"Zwei", 2);
    key.SetRaw(L"NurText", REG_SZ, {'a', 0, 'b', 0});                 // no terminator stored
    key.SetRaw(L"MitNul", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0});       // stops at the first NUL
    key.SetRaw(L"LeerOhneDaten", REG_SZ, {});
    key.SetRaw(L"KurzDword", REG_DWORD, {7, 0});
    key.SetRaw(L"Unbekannt", REG_DWORD_BIG_ENDIAN, {1, 2});
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));

    EXPECT_TRUE(reg.ReadBool(L"Zwei"));
    EXPECT_EQ(reg.ReadString(L"NurText"), L"ab");
    EXPECT_EQ(reg.ReadString(L"MitNul"), L"a");
    EXPECT_EQ(reg.ReadString(L"LeerOhneDaten"), L"");
    EXPECT_EQ(reg.ReadString(L"Fehlt"), L"");
    EXPECT_EQ(reg.ReadInteger(L"KurzDword"), 7);
    BYTE b[2] = {};
    EXPECT_EQ(reg.ReadBinaryData(L"Unbekannt", b, 2), 2); // rdUnknown counts as bytes
    EXPECT_EQ(reg.ReadBinaryData(L"Fehlt", b, 2), 0);
}

TEST(RegistryEx, FailuresRaiseTheGermanMessagesAndLeaveTheKeyUsable)
{
    TestKey key(L"Failures");
    key.SetText(L"Text", L"abc");
    key.SetText(L"Sieben", L"7"); // 4 bytes: fits a DWORD reader
    key.SetText(L"Liste", std::wstring(L"a\0b\0", 4), REG_MULTI_SZ);
    key.SetRaw(L"LangDword", REG_DWORD, QwordBytes(1));
    key.SetRaw(L"Kurz", REG_BINARY, {1, 2, 3, 4});
    key.SetRaw(L"Zwoelf", REG_BINARY, Bytes(12, 0));
    key.SetRaw(L"Quad", REG_QWORD, QwordBytes(42));
    key.SetDword(L"Zahl", 3);
    key.CreateSub(L"Sub");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    const HKEY current = reg.CurrentKey();

    const std::wstring tooLong(300, L'x');
    const MessageCase cases[] = {
        {[&] { reg.ReadInteger(L"Größe"); }, u"Fehler beim Holen der Daten für 'Größe'"},
        {[&] { reg.ReadBool(L"Fehlt"); }, u"Fehler beim Holen der Daten für 'Fehlt'"},
        {[&] { reg.ReadDateTime(L"Fehlt"); }, u"Fehler beim Holen der Daten für 'Fehlt'"},
        {[&] { reg.ReadCurrency(L"Fehlt"); }, u"Fehler beim Holen der Daten für 'Fehlt'"},
        {[&] { reg.ReadInteger(L"LangDword"); }, u"Fehler beim Holen der Daten für 'LangDword'"},
        {[&] { reg.ReadFloat(L"Zwoelf"); }, u"Fehler beim Holen der Daten für 'Zwoelf'"},
        {[&] { reg.ReadInteger(L"Text"); }, u"Ungültiger Datentyp für 'Text'"},
        {[&] { reg.ReadInteger(L"Sieben"); }, u"Ungültiger Datentyp für 'Sieben'"},
        {[&] { reg.ReadString(L"Zahl"); }, u"Ungültiger Datentyp für 'Zahl'"},
        {[&] { reg.ReadString(L"Liste"); }, u"Ungültiger Datentyp für 'Liste'"},
        {[&] { reg.ReadDateTime(L"Kurz"); }, u"Ungültiger Datentyp für 'Kurz'"},
        {[&] { reg.ReadDate(L"Quad"); }, u"Ungültiger Datentyp für 'Quad'"},
        {[&] { reg.ReadTime(L"Zahl"); }, u"Ungültiger Datentyp für 'Zahl'"},
        {[&] { reg.ReadFloat(L"Text"); }, u"Ungültiger Datentyp für 'Text'"},
        {[&] { BYTE b[8]; reg.ReadBinaryData(L"Text", b, 8); }, u"Ungültiger Datentyp für 'Text'"},
        {[&] { BYTE b[8]; reg.ReadBinaryData(L"Zwoelf", b, 8); }, u"Ungültiger Datentyp für 'Zwoelf'"},
        {[&] { reg.WriteBinaryData(L"Neg", nullptr, -1); }, u"Fehler beim Setzen der Daten für 'Neg'"},
        {[&] { reg.CreateKey(L"Sub\\" + tooLong); }, u"Erzeugung von Schlüssel Sub\\" + ToU16(tooLong) + u" misslungen"},
        {[&] { reg.CreateKey(L"\\" + tooLong); }, u"Erzeugung von Schlüssel \\" + ToU16(tooLong) + u" misslungen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RaisedMessage<ERegistryException>(c.action), c.message);
        EXPECT_EQ(reg.CurrentKey(), current);
        EXPECT_EQ(reg.CurrentPath(), key.Path());
        EXPECT_EQ(reg.ReadString(L"Text"), L"abc");
    }
    // Nothing was written by the failed writer.
    EXPECT_FALSE(reg.ValueExists(L"Neg"));
    // The accessor's exception is one of the program's exceptions.
    try {
        reg.ReadInteger(L"Fehlt");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Fehler beim Holen der Daten für 'Fehlt'");
    }
}

TEST(RegistryEx, WithoutACurrentKeyReadersAndWritersFailQuietlyOrWithTheirMessage)
{
    TRegistry reg;
    EXPECT_EQ(reg.ReadString(L"Name"), L"");
    EXPECT_FALSE(reg.ValueExists(L"Name"));
    EXPECT_EQ(reg.GetDataSize(L"Name"), -1);
    EXPECT_EQ(reg.GetDataType(L"Name"), rdUnknown);
    EXPECT_EQ(reg.GetDataAsString(L"Name", true), L"");
    EXPECT_EQ(reg.ReadBinaryData(L"Name", nullptr, 0), 0);
    EXPECT_FALSE(reg.DeleteValue(L"Name"));
    TRegDataInfo info;
    EXPECT_FALSE(reg.GetDataInfo(L"Name", info));

    const MessageCase cases[] = {
        {[&] { reg.ReadInteger(L"Name"); }, u"Fehler beim Holen der Daten für 'Name'"},
        {[&] { reg.ReadBool(L"Name"); }, u"Fehler beim Holen der Daten für 'Name'"},
        {[&] { reg.ReadFloat(L"Name"); }, u"Fehler beim Holen der Daten für 'Name'"},
        {[&] { reg.ReadDateTime(L"Name"); }, u"Fehler beim Holen der Daten für 'Name'"},
        {[&] { reg.ReadCurrency(L"Name"); }, u"Fehler beim Holen der Daten für 'Name'"},
        {[&] { reg.WriteString(L"Name", L"x"); }, u"Fehler beim Setzen der Daten für 'Name'"},
        {[&] { reg.WriteExpandString(L"Name", L"x"); }, u"Fehler beim Setzen der Daten für 'Name'"},
        {[&] { reg.WriteInteger(L"Name", 1); }, u"Fehler beim Setzen der Daten für 'Name'"},
        {[&] { reg.WriteBool(L"Name", true); }, u"Fehler beim Setzen der Daten für 'Name'"},
        {[&] { reg.WriteDateTime(L"Name", 1.0); }, u"Fehler beim Setzen der Daten für 'Name'"},
        {[&] { reg.WriteCurrency(L"Name", Currency{1}); }, u"Fehler beim Setzen der Daten für 'Name'"},
        {[&] { const BYTE b = 1; reg.WriteBinaryData(L"Name", &b, 1); }, u"Fehler beim Setzen der Daten für 'Name'"},
    };
    for (const auto& c : cases) EXPECT_EQ(RaisedMessage<ERegistryException>(c.action), c.message);
    EXPECT_EQ(reg.CurrentKey(), nullptr);
}

TEST(RegistryEx, DataInfoAndDisplayTextByType)
{
    TestKey key(L"Display");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));

    struct Case {
        const wchar_t* name;
        DWORD type;
        Bytes bytes;
        TRegDataType dataType;
        const wchar_t* plain;
        const wchar_t* prefixed;
    };
    const Case cases[] = {
        {L"Bin", REG_BINARY, {10, 255, 0}, rdBinary, L"0A,FF,00", L"hex:0A,FF,00"},
        {L"BinLeer", REG_BINARY, {}, rdBinary, L"", L""},
        {L"Quad", REG_QWORD, QwordBytes(0x0102030405060708), rdUnknown, L"08,07,06,05,04,03,02,01",
         L"hex:08,07,06,05,04,03,02,01"},
        {L"BigEndian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, rdUnknown, L"00,00,00,01", L"hex:00,00,00,01"},
        {L"Text", REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0}, rdString, L"abc", L"abc"},
        {L"TextNul", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0}, rdString, L"a", L"a"},
        {L"Expand", REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}, rdExpandString, L"%X%", L"%X%"},
        {L"MinusEins", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, rdInteger, L"-1", L"dword:FFFFFFFF"},
        {L"Zehn", REG_DWORD, {10, 0, 0, 0}, rdInteger, L"10", L"dword:0000000A"},
        {L"Liste", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, rdMultiString, L"", L""},
        {L"Link", REG_LINK, {'x', 0}, rdLink, L"", L""},
        {L"None", REG_NONE, {1, 2}, rdNone, L"", L""},
        {L"Res", REG_RESOURCE_LIST, {1, 2, 3, 4}, rdResourceList, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        key.SetRaw(c.name, c.type, c.bytes);
        TRegDataInfo info;
        ASSERT_TRUE(reg.GetDataInfo(c.name, info));
        EXPECT_EQ(info.RegData, c.dataType);
        EXPECT_EQ(info.DataSize, c.bytes.size());
        EXPECT_TRUE(reg.ValueExists(c.name));
        EXPECT_EQ(reg.GetDataSize(c.name), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(reg.GetDataType(c.name), c.dataType);
        EXPECT_EQ(reg.GetDataAsString(c.name, false), c.plain);
        EXPECT_EQ(reg.GetDataAsString(c.name, true), c.prefixed);
    }

    EXPECT_FALSE(reg.ValueExists(L"Fehlt"));
    EXPECT_EQ(reg.GetDataSize(L"Fehlt"), -1);
    EXPECT_EQ(reg.GetDataType(L"Fehlt"), rdUnknown);
    EXPECT_EQ(reg.GetDataAsString(L"Fehlt", true), L"");
    EXPECT_TRUE(reg.DeleteValue(L"Bin"));
    EXPECT_FALSE(reg.ValueExists(L"Bin"));
    EXPECT_FALSE(reg.DeleteValue(L"Bin"));
}

TEST(RegistryEx, RenameValueKeepsTypeAndDataUnderTheNewName)
{
    TestKey key(L"Rename");
    key.SetRaw(L"Quad", REG_QWORD, QwordBytes(42));
    key.SetRaw(L"Leer", REG_BINARY, {});
    key.SetText(L"A", L"eins");
    key.SetText(L"B", L"zwei");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));

    reg.RenameValue(L"Quad", L"Neu");
    EXPECT_FALSE(key.GetRaw(L"Quad"));
    const auto moved = key.GetRaw(L"Neu");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->type, static_cast<DWORD>(REG_QWORD));
    EXPECT_EQ(moved->data, QwordBytes(42));

    reg.RenameValue(L"A", L"B"); // the target exists: nothing happens
    EXPECT_EQ(reg.ReadString(L"A"), L"eins");
    EXPECT_EQ(reg.ReadString(L"B"), L"zwei");
    reg.RenameValue(L"Leer", L"Anders"); // no data: nothing happens
    EXPECT_TRUE(reg.ValueExists(L"Leer"));
    EXPECT_FALSE(reg.ValueExists(L"Anders"));
    reg.RenameValue(L"Fehlt", L"Auch");
    EXPECT_FALSE(reg.ValueExists(L"Auch"));
}

TEST(RegistryEx, MoveKeyCopiesTheWholeTreeAndDeletesOnlyWhenAsked)
{
    TestKey key(L"Move");
    key.SetText(L"", L"Standard", REG_SZ, L"Old");
    key.SetRaw(L"Quad", REG_QWORD, QwordBytes(7), L"Old");
    key.SetRaw(L"Leer", REG_BINARY, {}, L"Old");
    key.SetText(L"Tief", L"unten", REG_EXPAND_SZ, L"Old\\A\\B");
    key.CreateSub(L"Old\\C");
    key.CreateSub(L"Taken");
    key.SetDword(L"Bleibt", 1, L"Taken");

    auto expectCopy = [&](const std::wstring& at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(key.GetRaw(L"", at)->data, key.GetRaw(L"", L"Old")->data);
        EXPECT_EQ(key.GetRaw(L"Quad", at)->type, static_cast<DWORD>(REG_QWORD));
        EXPECT_EQ(key.GetRaw(L"Quad", at)->data, QwordBytes(7));
        EXPECT_TRUE(key.GetRaw(L"Leer", at));
        const auto deep = key.GetRaw(L"Tief", at + L"\\A\\B");
        ASSERT_TRUE(deep);
        EXPECT_EQ(deep->type, static_cast<DWORD>(REG_EXPAND_SZ));
        EXPECT_TRUE(key.HasSub(at + L"\\C"));
    };

    TRegistry reg;
    reg.MoveKey(key.Abs(L"Old"), key.Abs(L"Copy"), false);
    expectCopy(L"Copy");
    EXPECT_TRUE(key.HasSub(L"Old\\A\\B"));

    // Relative names below the current key; the original goes.
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    reg.MoveKey(L"Copy", L"Moved", true);
    expectCopy(L"Moved");
    EXPECT_FALSE(key.HasSub(L"Copy"));
    EXPECT_EQ(reg.CurrentPath(), key.Path());

    // An existing target, a missing source, or a target inside the source: nothing happens.
    reg.MoveKey(L"Old", L"Taken", true);
    EXPECT_TRUE(key.HasSub(L"Old"));
    EXPECT_FALSE(key.GetRaw(L"Quad", L"Taken"));
    reg.MoveKey(L"Fehlt", L"Irgendwo", true);
    EXPECT_FALSE(key.HasSub(L"Irgendwo"));
    reg.MoveKey(L"Old", L"old\\Inner", true);
    EXPECT_FALSE(key.HasSub(L"Old\\Inner"));
    EXPECT_TRUE(key.HasSub(L"Old\\A\\B"));
}

TEST(RegistryEx, CloseKeyEndsTheCurrentKeyWithOrWithoutLazyWrite)
{
    TestKey key(L"Close");
    for (const bool lazy : {true, false}) {
        TRegistry reg;
        reg.SetLazyWrite(lazy);
        EXPECT_EQ(reg.LazyWrite(), lazy);
        reg.CloseKey(); // nothing open: nothing happens
        ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
        reg.WriteBool(L"Lazy", lazy);
        reg.CloseKey();
        EXPECT_EQ(reg.CurrentKey(), nullptr);
        EXPECT_EQ(reg.CurrentPath(), L"");
        EXPECT_EQ(key.GetRaw(L"Lazy")->data, (Bytes{BYTE(lazy), 0, 0, 0}));
    }
}

TEST(RegistryEx, AssigningTheSameRootKeepsTheKeyAndAnotherRootClosesIt)
{
    TestKey key(L"Root");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    const HKEY current = reg.CurrentKey();

    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(reg.CurrentKey(), current);
    EXPECT_EQ(reg.CurrentPath(), key.Path());

    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.RootKey(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    EXPECT_EQ(reg.CurrentPath(), L"");
    // Paths are now taken from the new root.
    ASSERT_TRUE(reg.OpenKeyReadOnly(L"\\Software\\Microsoft"));
    EXPECT_FALSE(reg.KeyExists(L"\\" + key.Path()));
}

TEST(RegistryEx, HiveFilesAreSavedLoadedAndUnloaded)
{
    EnablePrivilege(SE_BACKUP_NAME);
    EnablePrivilege(SE_RESTORE_NAME);
    TestKey key(L"Hive");
    key.SetText(L"Gesichert", L"ja", REG_SZ, L"Save");
    key.CreateSub(L"Save\\Unter");
    key.CreateSub(L"Target");
    TempFile hive(L"tessarel-hive");

    TRegistry reg;
    EXPECT_FALSE(reg.SaveKey(key.Abs(L"Fehlt"), hive.Path()));
    ASSERT_TRUE(reg.SaveKey(key.Abs(L"Save"), hive.Path()));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(hive.Path())));

    EXPECT_TRUE(reg.RestoreKey(key.Abs(L"Target"), hive.Path()));
    EXPECT_FALSE(reg.RestoreKey(key.Abs(L"Fehlt"), hive.Path()));

    TRegistry users;
    users.SetRootKey(HKEY_USERS);
    const std::wstring mount = L"TessarelHive-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(users.LoadKey(L"\\" + mount, hive.Path())); // the leading backslash is dropped
    ASSERT_TRUE(users.OpenKeyReadOnly(L"\\" + mount));
    EXPECT_EQ(users.ReadString(L"Gesichert"), L"ja");
    EXPECT_TRUE(users.HasSubKeys());
    users.CloseKey();
    EXPECT_TRUE(users.UnLoadKey(L"\\" + mount));
    EXPECT_FALSE(users.KeyExists(L"\\" + mount));
    EXPECT_FALSE(users.UnLoadKey(mount));
}

TEST(RegistryEx, ReplaceKeyAndRegistryConnectAreSinglePlatformCalls)
{
    TestKey key(L"Remote");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key.Abs(), false));
    const HKEY current = reg.CurrentKey();

    // An unreachable computer: false, and root and key stay as they were.
    EXPECT_FALSE(reg.RegistryConnect(L"\\\\tessarel-kein-rechner.invalid"));
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(reg.CurrentKey(), current);

    // This computer: the registry of this computer becomes the root.
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD len = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(::GetComputerNameW(name, &len));
    for (const std::wstring& computer : {std::wstring(), L"\\\\" + std::wstring(name)}) {
        TRegistry local;
        local.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(local.RegistryConnect(computer));
        EXPECT_TRUE(local.OpenKeyReadOnly(L"\\Software\\Microsoft"));
    }

    // A replacement only takes effect at the next start, so a test can see no more than the
    // call's answer: that of the platform for the same key (Wine answers success to everything).
    TempFile file(L"tessarel-replace");
    TempFile backup(L"tessarel-replace-alt");
    const bool platform = ::RegReplaceKeyW(current, L"Fehlt", file.Path().c_str(), backup.Path().c_str()) == ERROR_SUCCESS;
    EXPECT_EQ(reg.ReplaceKey(L"Fehlt", file.Path(), backup.Path()), platform);
    EXPECT_EQ(reg.CurrentKey(), current);
}
