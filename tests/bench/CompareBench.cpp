// Benchmark, not a test: the compare of a backup of 100,000 values with the registry now (the file
// read by ReadRegFile, then TRegCompare::Compare against the live registry), against the bare
// registry reads of the same keys (RegOpenKeyExW and RegEnumValueW of every value with its data)
// in the same run. The values (1,000 keys of 100 values: texts, numbers and binary data) go to a
// throw-away key below HKCU\Software\TessarelTest; the backup is the real editor's export of it.
//
//   tools/bench-compare.sh build/win64
#include "common/Text.h"
#include "export/FileStreams.h"
#include "export/LiveRegistry.h"
#include "export/RegBackup.h"
#include "win/Handle.h"
#include "win/WinText.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
constexpr int kKeys = 1000;
constexpr int kValuesPerKey = 100;

using Clock = std::chrono::steady_clock;

template <class Step> double Timed(Step step)
{
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

UniqueHkey CreateKey(const std::wstring& path)
{
    UniqueHkey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create a benchmark key");
    return key;
}

void WriteValues(const std::wstring& base)
{
    for (int k = 0; k < kKeys; ++k) {
        const UniqueHkey key = CreateKey(base + L"\\Schlüssel " + std::to_wstring(k));
        for (int v = 0; v < kValuesPerKey; ++v) {
            const std::wstring name = L"Wert " + std::to_wstring(v);
            LSTATUS status = ERROR_SUCCESS;
            switch (v % 3) {
            case 0: {
                const std::wstring text = L"Text " + std::to_wstring(k * kValuesPerKey + v) + L" mit Umlauten äöü";
                status = ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
                break;
            }
            case 1: {
                const DWORD number = static_cast<DWORD>(k * 7919 + v);
                status = ::RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
                break;
            }
            default: {
                BYTE data[24];
                for (int i = 0; i < 24; ++i) data[i] = static_cast<BYTE>(k + v + i);
                status = ::RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, data, sizeof(data));
                break;
            }
            }
            if (status != ERROR_SUCCESS) throw std::runtime_error("cannot write a benchmark value");
        }
    }
}

void Export(const std::wstring& file, const std::wstring& key)
{
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring regedit = std::wstring(windows) + L"\\regedit.exe";
    std::wstring command = L"\"" + regedit + L"\" /e \"" + file + L"\" \"" + key + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(regedit.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        throw std::runtime_error("cannot start the registry editor");
    UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
    if (::WaitForSingleObject(process.get(), 300000) != WAIT_OBJECT_0) throw std::runtime_error("the export did not end");
}

// The bare reads: every key of the file opened and all its values read with their data, with
// buffers as large as the key says.
std::size_t BareReads(const std::vector<std::wstring>& paths)
{
    std::size_t values = 0;
    std::vector<wchar_t> name;
    std::vector<BYTE> data;
    for (const std::wstring& path : paths) {
        UniqueHkey key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
            throw std::runtime_error("cannot open a benchmark key");
        DWORD count = 0, nameMax = 0, dataMax = 0;
        ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &nameMax, &dataMax, nullptr,
                           nullptr);
        name.resize(nameMax + 1);
        data.resize(dataMax);
        for (DWORD i = 0;; ++i) {
            DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
            if (::RegEnumValueW(key.get(), i, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
            ++values;
        }
    }
    return values;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    const std::wstring base = L"Software\\TessarelTest\\CompareBench-" + std::to_wstring(::GetCurrentProcessId());
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"compare-bench.reg";
    int rc = 0;
    try {
        const double write = Timed([&] { WriteValues(base); });
        const double exportMs = Timed([&] { Export(file, L"HKEY_CURRENT_USER\\" + base); });
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        ::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &attributes);
        std::printf("%d values in %d keys written in %.0f ms, exported by the editor in %.0f ms (%.1f MB)\n", kKeys * kValuesPerKey,
                    kKeys, write, exportMs, attributes.nFileSizeLow / 1e6);

        // The keys the file holds, for the bare reads.
        std::vector<std::wstring> paths;
        {
            TFileSource source(file);
            const TRegFileContents contents = ReadRegFile(source);
            for (const TRegKeyValues& key : contents.keys) paths.push_back(ToWide(key.path).substr(std::wstring(L"HKEY_CURRENT_USER\\").size()));
        }

        std::vector<double> read, compare, whole, bare;
        std::size_t compared = 0, differences = 0, valuesRead = 0;
        for (int round = 0; round < rounds; ++round) {
            valuesRead = 0;
            bare.push_back(Timed([&] { valuesRead = BareReads(paths); }));
            TRegFileContents contents;
            read.push_back(Timed([&] {
                TFileSource source(file);
                contents = ReadRegFile(source);
            }));
            TWinLiveRegistry live(false);
            TCompareOutcome outcome;
            compare.push_back(Timed([&] { outcome = CompareOfFile(contents).Compare(live); }));
            whole.push_back(read.back() + compare.back());
            compared = outcome.valuesCompared;
            differences = outcome.keys.size();
            std::printf("round %d: read %.0f ms + compare %.0f ms = %.0f ms; bare reads %.0f ms\n", round + 1, read.back(),
                        compare.back(), whole.back(), bare.back());
        }
        const double w = Median(whole), b = Median(bare);
        std::printf("rounds: %d (medians); %zu values compared (%zu keys differ), %zu values read bare\n", rounds, compared,
                    differences, valuesRead);
        std::printf("compare of the backup (read %.0f ms + compare %.0f ms): %.0f ms, bare registry reads: %.0f ms, ratio %.2f\n",
                    Median(read), Median(compare), w, b, w / b);
        if (differences != 0 || compared != static_cast<std::size_t>(kKeys * kValuesPerKey)) rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
    ::DeleteFileW(file.c_str());
    return rc;
}
