// Benchmark, not a test: how long the job list's next-run texts of 1,000 jobs take when each job
// is read from the registry through the accessor, compared with the bare registry reads that this
// computation needs (open the job key, one query per value the computation looks at, close),
// measured in the same run. Jobs go to a throw-away key below HKCU\Software\TessarelTest.
//
//   tools/bench-jobs.sh build/win64
#include "jobs/JobStore.h"
#include "win/Handle.h"
#include "win/WinText.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
constexpr int kJobs = 1000;
constexpr int kRounds = 9;

using Clock = std::chrono::steady_clock;

void SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void SetText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

UniqueHkey CreateKey(HKEY parent, const std::wstring& path)
{
    UniqueHkey key;
    if (::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create a benchmark key");
    return key;
}

// Every value the wizard writes, with schedules of every kind.
void WriteJob(HKEY backups, int i)
{
    const std::wstring name = L"Auftrag " + std::to_wstring(i);
    UniqueHkey job = CreateKey(backups, name);
    HKEY k = job.get();
    const int kind = i % 6;
    SetText(k, L"Title", name);
    SetText(k, L"SaveTo", L"C:\\Sicherung\\" + name + L".reg");
    SetDword(k, L"Mode", 2);
    SetDword(k, L"AddDate", i % 2);
    SetDword(k, L"Intervall", 5 * (1 + i % 60));
    SetDword(k, L"IntEnabled", kind == 0 || kind == 2 || kind == 3);
    wchar_t time[8] = {};
    std::swprintf(time, 8, L"%02d:%02d", 6 + i % 18, i % 60);
    SetText(k, L"Time", time);
    SetDword(k, L"TimeEnabled", kind == 1 || kind == 2 || kind == 4);
    const wchar_t* days[] = {L"OnMonday", L"OnTuesday", L"OnWednesday", L"OnThursday", L"OnFriday", L"OnSaturday", L"OnSunday"};
    for (int d = 0; d < 7; ++d) SetDword(k, days[d], kind == 4 ? d % 2 : 1);
    std::wstring monthDays(31, L'0');
    for (int d = i % 7; d < 31; d += 7) monthDays[static_cast<std::size_t>(d)] = L'1';
    SetText(k, L"MonthDays", monthDays);
    SetDword(k, L"DayRestriction", kind == 3 ? 1 : 0);
    SetDword(k, L"Confirm", 1);
    SetDword(k, L"Recover", 2);
    const double next = 0.0;
    ::RegSetValueExW(k, L"NextBackup", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&next), sizeof(next));
    UniqueHkey keys = CreateKey(k, L"Keys");
    SetDword(keys.get(), L"HKEY_CURRENT_USER\\Software\\Kestrava", 1);
    SetDword(keys.get(), L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.reg", 0);
}

// Finds out which values the computation reads for one job: the same reads, on the bare API.
class RecordingReader : public TJobValueReader {
public:
    RecordingReader(HKEY key, std::vector<std::wstring>& names) : key_(key), names_(names) {}
    bool ValueExists(TJobValue v) override { return Query(v, nullptr, nullptr); }
    bool ReadBool(TJobValue v) override { return ReadInteger(v) != 0; }
    std::int32_t ReadInteger(TJobValue v) override
    {
        std::int32_t value = 0;
        DWORD size = sizeof(value);
        if (!Query(v, &value, &size)) throw std::runtime_error("benchmark job lacks a value");
        return value;
    }
    std::u16string ReadString(TJobValue v) override
    {
        wchar_t text[64] = {};
        DWORD size = sizeof(text) - sizeof(wchar_t);
        Query(v, text, &size);
        return ToU16(text);
    }

private:
    bool Query(TJobValue v, void* data, DWORD* size)
    {
        const std::wstring name = JobValueName(v);
        if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
        return ::RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, static_cast<BYTE*>(data), size) == ERROR_SUCCESS;
    }

    HKEY key_;
    std::vector<std::wstring>& names_;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    const std::wstring base = L"Software\\TessarelTest\\bench-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring backups = base + L"\\Backups";
    int rc = 0;
    try {
        {
            UniqueHkey key = CreateKey(HKEY_CURRENT_USER, backups);
            for (int i = 0; i < kJobs; ++i) WriteJob(key.get(), i);
        }
        const TJobStore store(L"\\" + backups);
        const std::vector<std::wstring> names = store.JobNames();

        // The values each job's computation reads.
        std::vector<std::vector<std::wstring>> needed(names.size());
        std::size_t totalReads = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            UniqueHkey key;
            ::RegOpenKeyExW(HKEY_CURRENT_USER, (backups + L"\\" + names[i]).c_str(), 0, KEY_READ, key.put());
            RecordingReader reader(key.get(), needed[i]);
            ReadJobSchedule(reader, TScheduleUse::NextRunText);
            totalReads += needed[i].size();
        }

        std::vector<double> computed, raw;
        std::size_t sink = 0;
        for (int round = 0; round < kRounds; ++round) {
            auto start = Clock::now();
            for (const std::wstring& name : names) {
                const TJobSchedule job = store.ReadSchedule(name, TScheduleUse::NextRunText);
                sink += ToWide(SetMinutesText(job, LocalScheduleNow(), false, LocalShortDate)).size();
            }
            computed.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

            start = Clock::now();
            for (std::size_t i = 0; i < names.size(); ++i) {
                UniqueHkey key;
                if (::RegOpenKeyExW(HKEY_CURRENT_USER, (backups + L"\\" + names[i]).c_str(), 0, KEY_READ, key.put()) !=
                    ERROR_SUCCESS)
                    throw std::runtime_error("cannot open a benchmark job");
                for (const std::wstring& value : needed[i]) {
                    BYTE data[128];
                    DWORD type = 0;
                    DWORD size = sizeof(data);
                    ::RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, data, &size);
                    sink += size;
                }
            }
            raw.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }

        const double c = Median(computed);
        const double r = Median(raw);
        std::printf("jobs: %zu, rounds: %d (medians), values read per job: %.1f\n", names.size(), kRounds,
                    static_cast<double>(totalReads) / static_cast<double>(names.size()));
        std::printf("next-run texts, read through the accessor: %8.2f ms (%.1f us per job)\n", c, 1000.0 * c / kJobs);
        std::printf("raw registry reads the texts need:         %8.2f ms (%.1f us per job)\n", r, 1000.0 * r / kJobs);
        std::printf("ratio texts / raw reads: %.2f\n", c / r);
        std::printf("(check %zu)\n", sink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
    return rc;
}
