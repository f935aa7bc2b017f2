#pragma once
// A downloaded installer runs only after it has passed every check: it is larger than 2200 bytes,
// Windows accepts its Authenticode signature (WinVerifyTrust), the certificate that signed it passes
// a chain check of its own (the system's chain engine and its Authenticode policy: a chain ending in
// a trusted root, the signer valid now and meant for signing code), and it names the program's
// publisher. The system's verdict alone is not enough: where it accepts a self-made certificate
// (Wine does), anyone could sign in the publisher's name. From the check until it has been started
// the file is held open without write or delete sharing, so that nobody can change or replace it in
// between.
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
    UntrustedRoot,  // the signer's certificate chain does not end in a trusted root (a self-made one)
    SignerExpired,  // the signer's certificate is no longer valid
    SignerNotYetValid,
    NotForCodeSigning, // the signer's certificate is not meant for signing programs
    ChainInvalid,   // the signer's chain fails the Authenticode policy for another reason
    OtherPublisher, // validly signed, but not by the publisher
    NotStarted,     // the start failed
};

// The German reason shown when a downloaded installer is refused.
std::wstring InstallerProblemText(TInstallerProblem problem, const std::wstring& publisher);

struct TSignature {
    bool trusted = false; // WinVerifyTrust accepted it
    bool hasSigner = false; // the signature names a signing certificate
    // What the check of the signer's chain found (None: it passed); only with a signer.
    TInstallerProblem chain = TInstallerProblem::NotSigned;
    std::wstring signer;  // common name of the signing certificate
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
