// Benchmark of a run of one job from the command line: "hivekeep.exe /run" of a job with three keys
// (about 2.6 MB of registry data in all), from its start until it has ended, against the three
// bare exports of the same keys by the registry editor ("regedit /e"), each started and waited
// for, in the same run. Prints each one's median over the rounds and their ratio (the goal: at
// most 1.3), and the part of the run that checks the written file against the registry.
//
// The keys lie below HKCU\Software\TessarelBench, the job is "TessarelBench" in the program key;
// both go again at the end. It writes the registry, so it runs only under Wine, in the build's
// prefix (tools/bench-run.sh).
//   run_bench HIVEKEEP FOLDER [ROUNDS]      FOLDER: where the exports and the backup go
#include "export/ExportFidelity.h"
#include "export/FileStreams.h"
#include "export/LiveRegistry.h"
#include "win/Handle.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const wchar_t* const kDataKey = L"Software\\TessarelBench";
const wchar_t* const kJobKey = L"Software\\Kestrava\\Tessarel\\Backups\\TessarelBench";
const wchar_t* const kJobName = L"TessarelBench";
const wchar_t* const kSubkeys[] = {L"Eins", L"Zwei", L"Drei"};

bool RunningUnderWine()
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

UniqueHkey CreateKey(const std::wstring& path)
{
    UniqueHkey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create a benchmark key");
    return key;
}

void Set(HKEY key, const std::wstring& name, DWORD type, const void* data, std::size_t size)
{
    if (::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write a benchmark value");
}

// Each key: 40 binary values of 16 KiB and 200 texts of 500 characters, about 0.87 MB.
std::size_t WriteData()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kDataKey);
    std::size_t bytes = 0;
    std::vector<BYTE> blob(16 * 1024);
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<BYTE>(i * 7 + 3);
    for (const wchar_t* sub : kSubkeys) {
        UniqueHkey key = CreateKey(std::wstring(kDataKey) + L"\\" + sub);
        for (int v = 0; v < 40; ++v) {
            Set(key.get(), L"Daten " + std::to_wstring(v), REG_BINARY, blob.data(), blob.size());
            bytes += blob.size();
        }
        for (int v = 0; v < 200; ++v) {
            const std::wstring text(500, static_cast<wchar_t>(L'a' + v % 26));
            Set(key.get(), L"Text " + std::to_wstring(v), REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            bytes += (text.size() + 1) * sizeof(wchar_t);
        }
    }
    return bytes;
}

std::wstring KeyPath(const wchar_t* sub) { return std::wstring(L"HKEY_CURRENT_USER\\") + kDataKey + L"\\" + sub; }

// The job as the wizard writes it, with the values a run reads.
void WriteJob(const std::wstring& target)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kJobKey);
    UniqueHkey job = CreateKey(kJobKey);
    const DWORD zero = 0, one = 1;
    Set(job.get(), L"Title", REG_SZ, kJobName, (std::wcslen(kJobName) + 1) * sizeof(wchar_t));
    Set(job.get(), L"SaveTo", REG_SZ, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    Set(job.get(), L"AddDate", REG_DWORD, &zero, sizeof(zero));
    Set(job.get(), L"Confirm", REG_DWORD, &zero, sizeof(zero));
    UniqueHkey keys = CreateKey(std::wstring(kJobKey) + L"\\Keys");
    for (const wchar_t* sub : kSubkeys) Set(keys.get(), KeyPath(sub), REG_DWORD, &one, sizeof(one));
}

// Starts the command line and waits for its end; its exit status.
DWORD RunAndWait(const std::wstring& program, const std::wstring& arguments)
{
    std::wstring command = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        throw std::runtime_error("cannot start a program");
    UniqueKernelHandle process(pi.hProcess);
    UniqueKernelHandle thread(pi.hThread);
    if (::WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        throw std::runtime_error("a program did not end within two minutes");
    }
    DWORD code = 1;
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

LONGLONG FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Step>
double Timed(Step step)
{
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) return 2;
    if (!RunningUnderWine()) {
        std::fputs("This benchmark runs only under Wine: it writes the program's registry key; nothing was done.\n", stderr);
        return 2;
    }
    const std::wstring hivekeep = argv[1];
    const std::wstring folder = argv[2];
    const int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 7;
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring regedit = std::wstring(windows) + L"\\regedit.exe";
    const std::wstring target = folder + L"\\lauf.reg";
    int rc = 0;
    try {
        const std::size_t bytes = WriteData();
        WriteJob(target);
        std::vector<double> run, bare;
        LONGLONG backup = 0, exports = 0;
        for (int r = 0; r < rounds; ++r) {
            ::DeleteFileW(target.c_str());
            DWORD status = 0;
            run.push_back(Timed([&] { status = RunAndWait(hivekeep, std::wstring(L"/run ") + kJobName); }));
            if (status != 0 || (backup = FileSize(target)) <= 0)
                throw std::runtime_error("the run failed (status " + std::to_string(status) + ")");
            bare.push_back(Timed([&] {
                exports = 0;
                for (const wchar_t* sub : kSubkeys) {
                    const std::wstring file = folder + L"\\" + sub + L".reg";
                    ::DeleteFileW(file.c_str());
                    RunAndWait(regedit, L"/e \"" + file + L"\" \"" + KeyPath(sub) + L"\"");
                    const LONGLONG size = FileSize(file);
                    if (size <= 0) throw std::runtime_error("an export of the editor failed");
                    exports += size;
                }
            }));
        }
        // The part of a run that reads its written file against the registry (ExportFidelity),
        // timed alone over the run's file.
        std::vector<double> check;
        std::size_t named = 0;
        for (int r = 0; r < rounds; ++r)
            check.push_back(Timed([&] {
                TFileSource file(target);
                TWinLiveRegistry live(false);
                named = UnfaithfulValues(file, live).size();
            }));
        const double r = Median(run), b = Median(bare);
        std::printf("registry data: %.1f MB in 3 keys; backup %.1f MB, the editor's exports %.1f MB\n", bytes / 1e6,
                    static_cast<double>(backup) / 1e6, static_cast<double>(exports) / 1e6);
        std::printf("hivekeep.exe /run:            %.0f ms (median of %d)\n", r, rounds);
        std::printf("three bare regedit /e exports: %.0f ms (median of %d)\n", b, rounds);
        std::printf("ratio: %.2f (goal: at most 1.3)\n", r / b);
        std::printf("of the run, the check of its file against the registry: %.0f ms (median of %d; %zu values named)\n",
                    Median(check), rounds, named);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kDataKey);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kJobKey);
    return rc;
}
