#pragma once
// Shared by the job benchmarks: 1,000 jobs as the wizard writes them, a reader that records which
// values a computation reads (doing the same reads on the bare API), and the median of rounds.
#include "store/JobStore.h"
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

namespace bench {
inline constexpr int kJobs = 1000;
inline constexpr int kRounds = 9;

using Clock = std::chrono::steady_clock;

inline void SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

inline void SetText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

inline UniqueHkey CreateKey(HKEY parent, const std::wstring& path)
{
    UniqueHkey key;
    if (::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create a benchmark key");
    return key;
}

// Every value the wizard writes, with schedules of every kind.
inline void WriteJob(HKEY backups, int i)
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

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The jobs below a throw-away key HKCU\Software\TessarelTest\bench-<process>, removed again.
class BenchJobs {
public:
    BenchJobs()
    {
        UniqueHkey key = CreateKey(HKEY_CURRENT_USER, backups_);
        for (int i = 0; i < kJobs; ++i) WriteJob(key.get(), i);
    }
    ~BenchJobs() { ::RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str()); }
    BenchJobs(const BenchJobs&) = delete;
    BenchJobs& operator=(const BenchJobs&) = delete;

    // Below HKEY_CURRENT_USER, without a leading backslash.
    const std::wstring& Backups() const { return backups_; }
    std::wstring Job(const std::wstring& name) const { return backups_ + L"\\" + name; }

    // One round of the bare reads: open each job key, query each needed value once, close.
    // Milliseconds taken.
    double RawReads(const std::vector<std::wstring>& names, const std::vector<std::vector<std::wstring>>& needed,
                    std::size_t& sink) const
    {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < names.size(); ++i) {
            UniqueHkey key;
            if (::RegOpenKeyExW(HKEY_CURRENT_USER, Job(names[i]).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
                throw std::runtime_error("cannot open a benchmark job");
            for (const std::wstring& value : needed[i]) {
                BYTE data[128];
                DWORD type = 0;
                DWORD size = sizeof(data);
                ::RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, data, &size);
                sink += size;
            }
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

private:
    std::wstring base_ = L"Software\\TessarelTest\\bench-" + std::to_wstring(::GetCurrentProcessId());
    std::wstring backups_ = base_ + L"\\Backups";
};
} // namespace bench
