// Benchmark, not a test: how long the job list's next-run texts of 1,000 jobs take when each job
// is read from the registry through the accessor, compared with the bare registry reads that this
// computation needs (open the job key, one query per value the computation looks at, close),
// measured in the same run. Jobs go to a throw-away key below HKCU\Software\TessarelTest.
//
//   tools/bench-jobs.sh build/win64
#include "BenchJobs.h"
#include "jobs/Schedule.h"
#include "win/Clock.h"

using namespace bench;

int main()
{
    int rc = 0;
    try {
        const BenchJobs jobs;
        const TJobStore store(L"\\" + jobs.Backups());
        const std::vector<std::wstring> names = store.JobNames();

        // The values each job's computation reads.
        std::vector<std::vector<std::wstring>> needed(names.size());
        std::size_t totalReads = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            UniqueHkey key;
            ::RegOpenKeyExW(HKEY_CURRENT_USER, jobs.Job(names[i]).c_str(), 0, KEY_READ, key.put());
            RecordingReader reader(key.get(), needed[i]);
            ReadJobSchedule(reader, TScheduleUse::NextRunText);
            totalReads += needed[i].size();
        }

        std::vector<double> computed, raw;
        std::size_t sink = 0;
        for (int round = 0; round < kRounds; ++round) {
            const auto start = Clock::now();
            for (const std::wstring& name : names) {
                const TJobSchedule job = store.ReadSchedule(name, TScheduleUse::NextRunText);
                sink += ToWide(SetMinutesText(job, ClockNow().ScheduleNow(), false, LocalShortDate)).size();
            }
            computed.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            raw.push_back(jobs.RawReads(names, needed, sink));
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
    return rc;
}
