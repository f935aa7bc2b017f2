// Benchmark, not a test: one scheduler tick over 1,000 jobs in a job list (read and write the row
// texts, read each job's record, compute its texts, test for a missed run), compared with the
// bare registry reads that this tick needs (open the job key, one query per value the tick looks
// at, close), measured in the same run. Jobs go to a throw-away key below HKCU\Software\TessarelTest.
//
//   tools/bench-tick.sh build/win64
#include "BenchJobs.h"
#include "jobs/Scheduler.h"
#include "win/Clock.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/ListControls.h"

#include <map>

using namespace bench;

namespace {

// The tick's reads of one job, recorded by value name and done on the bare API.
class RecordingTickJob : public TTickJob {
public:
    RecordingTickJob(const std::wstring& jobKey, std::vector<std::wstring>& names) : names_(names)
    {
        ::RegOpenKeyExW(HKEY_CURRENT_USER, jobKey.c_str(), 0, KEY_READ, key_.put());
    }
    TJobSchedule Schedule(TScheduleUse use) override
    {
        RecordingReader reader(key_.get(), names_);
        return ReadJobSchedule(reader, use);
    }
    std::optional<TDateTime> NextBackup() override
    {
        double value = 0;
        if (!Query(L"NextBackup", &value, sizeof(value))) return std::nullopt;
        return value;
    }
    std::optional<std::int32_t> Recover() override
    {
        std::int32_t value = 0;
        if (!Query(L"Recover", &value, sizeof(value))) return std::nullopt;
        return value;
    }
    void WriteNextBackup(TDateTime) override {}
    void WriteRecover(std::int32_t) override {}

private:
    bool Query(const wchar_t* name, void* data, DWORD size)
    {
        if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
        return ::RegQueryValueExW(key_.get(), name, nullptr, nullptr, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
    }
    UniqueHkey key_;
    std::vector<std::wstring>& names_;
};

class RecordingHost : public TListTickHost {
public:
    RecordingHost(TListView& list, const BenchJobs& jobs, TTickActions actions)
        : TListTickHost(list, TJobStore(L"\\" + jobs.Backups()), std::move(actions)), jobs_(jobs)
    {
    }
    std::unique_ptr<TTickJob> OpenJob(const std::u16string& name) override
    {
        const std::wstring wide = ToWide(name);
        return std::make_unique<RecordingTickJob>(jobs_.Job(wide), needed[wide]);
    }
    std::map<std::wstring, std::vector<std::wstring>> needed;

private:
    const BenchJobs& jobs_;
};

// The same tick with the list's texts kept in memory: what the tick costs besides the window
// messages of the list (which under Wine cost about as much as a registry query each).
class MemoryListHost : public TListTickHost {
public:
    MemoryListHost(TListView& list, TJobStore store, TTickActions actions, std::vector<std::u16string> captions,
                   std::vector<std::u16string> texts)
        : TListTickHost(list, std::move(store), std::move(actions)), captions_(std::move(captions)), texts_(std::move(texts))
    {
    }
    int RowCount() override { return static_cast<int>(captions_.size()); }
    std::u16string RowCaption(int row) override { return captions_[static_cast<std::size_t>(row)]; }
    std::u16string RowText(int row) override { return texts_[static_cast<std::size_t>(row)]; }
    void SetRowText(int row, const std::u16string& text) override { texts_[static_cast<std::size_t>(row)] = text; }

private:
    std::vector<std::u16string> captions_, texts_;
};

void SetTexts(TListView& list, const std::vector<std::wstring>& texts)
{
    for (int row = 0; row < list.RowCount(); ++row) list.SetCell(row, 1, texts[static_cast<std::size_t>(row)]);
}

} // namespace

int main()
{
    int rc = 0;
    try {
        TApplication application;
        const BenchJobs jobs;
        const TJobStore store(L"\\" + jobs.Backups());
        const std::vector<std::wstring> names = store.JobNames();
        // Jobs with a fixed time have their next run stored, as after the wizard: in the future.
        for (int i = 0; i < kJobs; ++i) {
            const int kind = i % 6;
            const double next = kind == 1 || kind == 2 || kind == 4 ? ClockNow().DateTime() + 1.0 : 0.0;
            ::RegSetKeyValueW(HKEY_CURRENT_USER, jobs.Job(L"Auftrag " + std::to_wstring(i)).c_str(), L"NextBackup",
                              REG_BINARY, &next, sizeof(next));
        }

        HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr);
        TListView list;
        list.Create(parent, 1, {0, 0, 580, 380});
        list.AddColumn(L"Auftragsname", 308);
        list.AddColumn(L"Nächste Sicherung", 150);
        list.SetAutoSort(true);
        for (const std::wstring& name : names)
            list.AddRow({name, ToWide(SetMinutesText(store.ReadSchedule(name, TScheduleUse::NextRunText),
                                                     ClockNow().ScheduleNow(), false, LocalShortDate))});
        std::vector<std::wstring> texts;
        for (int row = 0; row < list.RowCount(); ++row) texts.push_back(list.Cell(row, 1));

        int runs = 0, failures = 0;
        SetMessageBoxHook([&](HWND, const std::wstring&, const std::wstring&, UINT) {
            ++failures;
            return IDOK;
        });
        const TTickActions actions{ClockNow, [&](const std::wstring&, bool) { ++runs; },
                                   [](const std::wstring&) { return RecoverAnswer(TRecoverDecision::Dismissed, false); },
                                   [&] { application.ProcessMessages(); }, [] { return false; }};

        // The values each job's tick reads.
        std::vector<std::vector<std::wstring>> needed;
        std::size_t totalReads = 0;
        {
            RecordingHost recording(list, jobs, actions);
            TTickState state;
            RunTick(recording, state);
            for (const std::wstring& name : names) {
                needed.push_back(recording.needed[name]);
                totalReads += needed.back().size();
            }
        }

        std::vector<std::u16string> captions16, texts16;
        for (int row = 0; row < list.RowCount(); ++row) {
            captions16.push_back(ToU16(list.Cell(row, 0)));
            texts16.push_back(ToU16(texts[static_cast<std::size_t>(row)]));
        }
        auto timed = [](TTickHost& host) {
            TTickState state;
            const auto start = Clock::now();
            RunTick(host, state);
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        std::vector<double> ticks, memoryTicks, raw;
        std::size_t sink = 0;
        for (int round = 0; round < kRounds; ++round) {
            SetTexts(list, texts); // every round starts from the same count-downs
            TListTickHost host(list, store, actions);
            ticks.push_back(timed(host));
            MemoryListHost memoryHost(list, store, actions, captions16, texts16);
            memoryTicks.push_back(timed(memoryHost));
            raw.push_back(jobs.RawReads(names, needed, sink));
        }
        ::DestroyWindow(parent);

        const double t = Median(ticks);
        const double m = Median(memoryTicks);
        const double r = Median(raw);
        std::printf("jobs: %zu, rounds: %d (medians), values read per job: %.1f, runs started: %d, failures: %d\n",
                    names.size(), kRounds, static_cast<double>(totalReads) / static_cast<double>(names.size()), runs,
                    failures);
        std::printf("one tick over the job list:        %8.2f ms (%.1f us per job)\n", t, 1000.0 * t / kJobs);
        std::printf("raw registry reads the tick needs: %8.2f ms (%.1f us per job)\n", r, 1000.0 * r / kJobs);
        std::printf("the same tick, list texts in memory: %8.2f ms (%.1f us per job)\n", m, 1000.0 * m / kJobs);
        std::printf("ratio tick / raw reads: %.2f\n", t / r);
        std::printf("ratio tick without the list's window messages / raw reads: %.2f\n", m / r);
        std::printf("(check %zu)\n", sink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
