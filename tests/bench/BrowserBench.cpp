// Benchmark, not a test: the registry browser reading a key with 20,000 subkeys (half of them with
// subkeys of their own) into its tree, and listing a key with 5,000 values, each compared with the
// bare registry calls over the same key in the same run: RegEnumKeyExW with RegOpenKeyExW and
// RegQueryInfoKeyW per subkey, and RegEnumValueW per value. Meanwhile a second thread posts a
// message to a window of the program every 5 ms: the longest any of them waited tells whether the
// window stayed responsive. The keys go to a throw-away key below HKCU\Software\TessarelTest.
//
//   tools/bench-browser.sh build/win64
#include "browser/RegistryBrowser.h"
#include "win/Application.h"
#include "win/Handle.h"
#include "win/Window.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int kSubkeys = 20000;
constexpr int kValues = 5000;
constexpr int kRounds = 5;
constexpr UINT kPing = WM_APP + 0x71;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

UniqueHkey CreateKey(HKEY parent, const std::wstring& path)
{
    UniqueHkey key;
    if (::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create a benchmark key");
    return key;
}

class Host : public TBrowserHost {
public:
    void SetProgressText(const std::wstring&) override {}
    void SetClockRunning(bool) override {}
    bool IsWow64() const override { return false; }
    std::wstring ProgramPath() const override { return {}; }
    void SetExporting(bool) override {}
    TProgressView* ProgressWindow() override { return nullptr; }
    void NewJobWithKey(const std::wstring&) override {}
};

// The program's top-level window stand-in; measures how long the posted pings waited.
class Form : public TWindow {
public:
    Form() { CreateHandle(L"TessarelBrowserBench", 0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, L"Bench", 0, 0, 900, 600, nullptr); }
    double longestWaitMs = 0;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == kPing) {
            LARGE_INTEGER now{}, frequency{};
            ::QueryPerformanceCounter(&now);
            ::QueryPerformanceFrequency(&frequency);
            const LONGLONG sent = static_cast<LONGLONG>(lParam) | (static_cast<LONGLONG>(wParam) << 32);
            longestWaitMs = std::max(longestWaitMs, 1000.0 * static_cast<double>(now.QuadPart - sent) / static_cast<double>(frequency.QuadPart));
            return 0;
        }
        return TWindow::HandleMessage(msg, wParam, lParam);
    }
};

// Posts pings every 5 ms while it lives.
class Pinger {
public:
    explicit Pinger(HWND target)
        : thread_([this, target] {
              while (!stop_) {
                  LARGE_INTEGER now{};
                  ::QueryPerformanceCounter(&now);
                  ::PostMessageW(target, kPing, static_cast<WPARAM>(now.QuadPart >> 32), static_cast<LPARAM>(now.QuadPart & 0xFFFFFFFF));
                  ::Sleep(5);
              }
          })
    {
    }
    ~Pinger()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double RawSubkeys(const std::wstring& path, std::size_t& sink)
{
    const auto start = Clock::now();
    UniqueHkey key;
    ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, key.put());
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD chars = 256;
        if (::RegEnumKeyExW(key.get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        UniqueHkey child;
        if (::RegOpenKeyExW(key.get(), name, 0, KEY_ALL_ACCESS, child.put()) != ERROR_SUCCESS) continue;
        DWORD subkeys = 0;
        ::RegQueryInfoKeyW(child.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        sink += subkeys + chars;
    }
    return Ms(Clock::now() - start);
}

double RawValues(const std::wstring& path, std::size_t& sink)
{
    const auto start = Clock::now();
    UniqueHkey key;
    ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, key.put());
    wchar_t name[256];
    BYTE data[512];
    for (DWORD i = 0;; ++i) {
        DWORD chars = 256, size = sizeof data, type = 0;
        if (::RegEnumValueW(key.get(), i, name, &chars, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        sink += chars + size + type;
    }
    return Ms(Clock::now() - start);
}
} // namespace

int main()
{
    const std::wstring base = L"Software\\TessarelTest\\BrowserBench-" + std::to_wstring(::GetCurrentProcessId());
    int rc = 0;
    try {
        {
            UniqueHkey keys = CreateKey(HKEY_CURRENT_USER, base + L"\\Schluessel");
            for (int i = 0; i < kSubkeys; ++i) {
                UniqueHkey child = CreateKey(keys.get(), L"Unterschluessel " + std::to_wstring(i));
                if (i % 2 == 0) CreateKey(child.get(), L"tiefer");
            }
            UniqueHkey values = CreateKey(HKEY_CURRENT_USER, base + L"\\Werte");
            for (int i = 0; i < kValues; ++i) {
                const std::wstring name = L"Wert " + std::to_wstring(i);
                const DWORD number = static_cast<DWORD>(i);
                const std::wstring text = L"Text " + std::to_wstring(i);
                if (i % 2 == 0)
                    ::RegSetValueExW(values.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
                else
                    ::RegSetValueExW(values.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
            }
        }

        TApplication application;
        Form form;
        Host host;
        TRegistryBrowser browser(host);
        browser.Create(form.Handle(), 1);
        browser.SetBounds(0, 0, 880, 560);
        ::ShowWindow(form.Handle(), SW_SHOW);
        application.ProcessMessages();
        const std::wstring full = L"HKEY_CURRENT_USER\\" + base;

        std::vector<double> expand, rawExpand, list, rawList;
        std::size_t sink = 0;
        double longestExpand = 0, longestList = 0;
        for (int round = 0; round < kRounds; ++round) {
            browser.SpeedButtonRegRefreshClick();
            browser.BrowseKey(full, false);
            HTREEITEM baseNode = browser.TreeViewReg.Selected();
            HTREEITEM keysNode = browser.TreeViewReg.FindChild(baseNode, L"Schluessel");
            HTREEITEM valuesNode = browser.TreeViewReg.FindChild(baseNode, L"Werte");
            if (!keysNode || !valuesNode) throw std::runtime_error("the benchmark keys are not in the tree");
            application.ProcessMessages();

            form.longestWaitMs = 0;
            {
                Pinger pinger(form.Handle());
                const auto start = Clock::now();
                browser.TreeViewRegExpanded(keysNode);
                expand.push_back(Ms(Clock::now() - start));
                application.ProcessMessages();
            }
            longestExpand = std::max(longestExpand, form.longestWaitMs);
            if (browser.TreeViewReg.Children(keysNode).size() != static_cast<std::size_t>(kSubkeys))
                throw std::runtime_error("the tree does not hold every subkey");
            rawExpand.push_back(RawSubkeys(base + L"\\Schluessel", sink));

            form.longestWaitMs = 0;
            {
                Pinger pinger(form.Handle());
                const auto start = Clock::now();
                browser.TreeViewRegChange(valuesNode);
                list.push_back(Ms(Clock::now() - start));
                application.ProcessMessages();
            }
            longestList = std::max(longestList, form.longestWaitMs);
            std::printf("round %d: expand %.0f ms (longest wait %.0f ms), list %.0f ms (longest wait %.0f ms)\n", round + 1,
                        expand.back(), longestExpand, list.back(), form.longestWaitMs);
            if (browser.ListViewReg.RowCount() != kValues) throw std::runtime_error("the list does not hold every value");
            rawList.push_back(RawValues(base + L"\\Werte", sink));
        }

        std::printf("rounds: %d (medians)\n", kRounds);
        std::printf("expand %d subkeys:  browser %8.1f ms, raw enum+open+query %8.1f ms, ratio %.2f, longest wait of a message %.0f ms\n",
                    kSubkeys, Median(expand), Median(rawExpand), Median(expand) / Median(rawExpand), longestExpand);
        std::printf("list %d values:     browser %8.1f ms, raw enum values     %8.1f ms, ratio %.2f, longest wait of a message %.0f ms\n",
                    kValues, Median(list), Median(rawList), Median(list) / Median(rawList), longestList);
        std::printf("(check %zu)\n", sink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
    return rc;
}
