#pragma once
// A downloaded installer runs only after it has passed every check: it is larger than 2200 bytes,
// Windows accepts its Authenticode signature (WinVerifyTrust), and the certificate that signed it
// names the program's publisher. From the check until it has been started the file is held open
// without write or delete sharing, so that nobody can change or replace it in between.
#include <windows.h>

#include <functional>
#include <string>

// The publisher whose signature an installer must carry (the build's setting).
std::wstring UpdatePublisher();
// The update server used when the setting `UpdateServer` names none (the build's setting).
std::wstring BuiltInUpdateServer();

enum class TInstallerProblem {
    None,           // started
    Missing,        // no file (or it cannot be opened)
    TooSmall,       // at most 2200 bytes
    NotSigned,      // no signature Windows accepts (none, damaged, or the file changed after signing)
    OtherPublisher, // validly signed, but not by the publisher
    NotStarted,     // the start failed
};

// The German reason shown when a downloaded installer is refused.
std::wstring InstallerProblemText(TInstallerProblem problem, const std::wstring& publisher);

struct TSignature {
    bool trusted = false; // WinVerifyTrust accepted it
    std::wstring signer;  // common name of the signing certificate (when trusted)
};
// The Authenticode signature of the open file `file` at `path`.
TSignature VerifySignature(HANDLE file, const std::wstring& path);

// Starts a program with the shell's "open" verb, shown normally and without a parent window;
// true once its process exists.
using TInstallerStart = std::function<bool(const std::wstring& file, const std::wstring& parameters)>;
bool StartInstaller(const std::wstring& file, const std::wstring& parameters);

// Checks the installer at `path` and, when it passes, starts it with the silent switches through
// `start`, holding the file until `start` has returned.
TInstallerProblem RunDownloadedInstaller(const std::wstring& path, const std::wstring& publisher,
                                         const TInstallerStart& start);
