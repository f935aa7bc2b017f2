// Benchmark of the .reg merge and of the completeness check against a plain copy: three exports
// as the registry editor writes them (UTF-16LE, CR LF, long hex values wrapped at 80 columns) are
// merged into one file, checked, and copied with `cat` in the same run. Each runs as a child
// process, so each one's peak resident memory is its own. Printed: sizes, the best of several
// timed rounds, the ratios to the copy, and the peak memory of each.
//
//   merge_bench DIR [TOTAL_MB ...]      one measurement per total size (default 120)
//   merge_bench --merge OUT IN...       the merge alone (what the benchmark starts)
//   merge_bench --check IN...           the check alone; fails unless every export is complete
#include "export/RegCheck.h"
#include "export/RegMerge.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

class TFdSource : public TByteSource {
public:
    explicit TFdSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY))
    {
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    }
    ~TFdSource() override { ::close(fd_); }
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) throw std::runtime_error("read failed");
        }
    }

private:
    int fd_;
};

class TFdSink : public TByteSink {
public:
    explicit TFdSink(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644))
    {
        if (fd_ < 0) throw std::runtime_error("cannot create " + path);
    }
    ~TFdSink() override { ::close(fd_); }
    void Write(const std::uint8_t* data, std::size_t size) override
    {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("write failed");
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

private:
    int fd_;
};

int MergeOnly(const std::string& out, const std::vector<std::string>& inputs)
{
    TFdSink sink(out);
    TRegMergeWriter writer(sink);
    for (const std::string& in : inputs) {
        TFdSource source(in);
        TMergePump pump;
        pump.pump = [] { return true; }; // the budget is checked as in the program
        writer.AppendExport(source, pump);
    }
    writer.Flush();
    return 0;
}

int CheckOnly(const std::vector<std::string>& inputs)
{
    for (const std::string& in : inputs) {
        TFdSource source(in);
        if (!CheckRegExport(source).complete) return 1;
    }
    return 0;
}

// Writes an export of about `bytes` bytes through a small buffer.
void WriteExport(const std::string& path, std::size_t bytes, int seed)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    std::u16string pending;
    std::size_t written = 0;
    auto put = [&](std::u16string_view s) {
        pending += s;
        if (pending.size() < 32768) return;
        for (char16_t c : pending) {
            std::fputc(c & 0xFF, f);
            std::fputc(c >> 8, f);
        }
        written += 2 * pending.size();
        pending.clear();
    };
    std::fputc(0xFF, f);
    std::fputc(0xFE, f);
    put(u"Windows Registry Editor Version 5.00\r\n\r\n");
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    const char16_t* hex = u"0123456789abcdef";
    for (int key = 0; written + 2 * pending.size() < bytes; ++key) {
        std::u16string block = u"[HKEY_CURRENT_USER\\Software\\Bench" + std::u16string(1, u'A' + seed) + u"\\Key";
        for (char c : std::to_string(key)) block += static_cast<char16_t>(c);
        block += u"]\r\n\"Name\"=\"Wert mit Umlauten äöü und €\"\r\n\"Zahl\"=dword:0000002a\r\n\"Daten\"=hex:";
        std::size_t column = 14;
        for (int b = 0; b < 300; ++b) {
            const unsigned v = next() >> 24;
            block += hex[v >> 4];
            block += hex[v & 15];
            column += 2;
            if (b + 1 < 300) {
                block += u',';
                ++column;
                if (column > 76) {
                    block += u"\\\r\n  ";
                    column = 2;
                }
            }
        }
        block += u"\r\n\r\n";
        put(block);
    }
    for (char16_t c : pending) {
        std::fputc(c & 0xFF, f);
        std::fputc(c >> 8, f);
    }
    std::fclose(f);
}

struct Measured {
    double seconds;
    long peakKiB;
};

Measured Run(std::vector<std::string> args, const std::string& stdoutPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

long FileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void Measure(const std::string& self, const std::string& dir, std::size_t totalMb)
{
    const std::size_t total = totalMb << 20;
    const std::vector<std::string> inputs = {dir + "/export0.reg", dir + "/export1.reg", dir + "/export2.reg"};
    const std::size_t shares[] = {total * 40 / 100, total * 35 / 100, total * 25 / 100};
    long inputBytes = 0;
    for (int i = 0; i < 3; ++i) {
        WriteExport(inputs[i], shares[i], i);
        inputBytes += FileSize(inputs[i]);
    }
    const std::string catOut = dir + "/copy.out";
    const std::string mergeOut = dir + "/merge.out";
    std::vector<std::string> cat = {"cat"};
    cat.insert(cat.end(), inputs.begin(), inputs.end());
    std::vector<std::string> merge = {self, "--merge", mergeOut};
    merge.insert(merge.end(), inputs.begin(), inputs.end());
    std::vector<std::string> check = {self, "--check"};
    check.insert(check.end(), inputs.begin(), inputs.end());

    Run(cat, catOut); // both read from a warm page cache
    Measured bestCat{1e9, 0}, bestMerge{1e9, 0}, bestCheck{1e9, 0};
    auto keepBest = [](Measured& best, const Measured& m) {
        if (m.seconds < best.seconds) best.seconds = m.seconds;
        best.peakKiB = std::max(best.peakKiB, m.peakKiB);
    };
    for (int round = 0; round < 5; ++round) {
        keepBest(bestCat, Run(cat, catOut));
        keepBest(bestMerge, Run(merge, ""));
        keepBest(bestCheck, Run(check, ""));
    }
    const long mergedBytes = FileSize(mergeOut);
    // Two header lines of 40 characters each are dropped per export and one is written.
    const long expectedBytes = inputBytes - 3 * (2 + 80) + 2 + 80;
    std::printf("exports %.1f MiB in 3 files: copy (cat) %.3f s, merge %.3f s, ratio %.2f (goal <= 1.3)\n",
                inputBytes / 1048576.0, bestCat.seconds, bestMerge.seconds, bestMerge.seconds / bestCat.seconds);
    std::printf("  check (all complete) %.3f s, ratio to copy %.2f, to merge %.2f\n", bestCheck.seconds,
                bestCheck.seconds / bestCat.seconds, bestCheck.seconds / bestMerge.seconds);
    std::printf("  peak memory: merge %.1f MiB, check %.1f MiB, cat %.1f MiB; merged file %ld bytes (%s)\n",
                bestMerge.peakKiB / 1024.0, bestCheck.peakKiB / 1024.0, bestCat.peakKiB / 1024.0, mergedBytes,
                mergedBytes == expectedBytes ? "as expected" : "WRONG SIZE");
    for (const auto& f : inputs) ::unlink(f.c_str());
    ::unlink(catOut.c_str());
    ::unlink(mergeOut.c_str());
    if (mergedBytes != expectedBytes) std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 4 && std::strcmp(argv[1], "--merge") == 0)
            return MergeOnly(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        if (argc >= 3 && std::strcmp(argv[1], "--check") == 0)
            return CheckOnly(std::vector<std::string>(argv + 2, argv + argc));
        if (argc < 2) {
            std::fprintf(stderr, "usage: %s DIR [TOTAL_MB ...]\n", argv[0]);
            return 2;
        }
        char self[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) throw std::runtime_error("cannot find the program's own path");
        std::vector<std::size_t> sizes;
        for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
        if (sizes.empty()) sizes.push_back(120);
        for (std::size_t mb : sizes) Measure(self, argv[1], mb);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "merge_bench: %s\n", e.what());
        return 1;
    }
}
