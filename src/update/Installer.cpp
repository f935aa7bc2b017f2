#include "update/Installer.h"

#include "common/Text.h"
#include "update/UpdateRules.h"
#include "win/Handle.h"
#include "win/Process.h"
#include "win/WinText.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#ifndef TESSAREL_UPDATE_PUBLISHER
#error "TESSAREL_UPDATE_PUBLISHER names the publisher whose signature installers must carry"
#endif
#ifndef TESSAREL_UPDATE_SERVER
#error "TESSAREL_UPDATE_SERVER names the built-in update server"
#endif

std::wstring UpdatePublisher() { return TESSAREL_UPDATE_PUBLISHER; }

std::wstring BuiltInUpdateServer() { return TESSAREL_UPDATE_SERVER; }

std::wstring InstallerProblemText(TInstallerProblem problem, const std::wstring& publisher)
{
    switch (problem) {
    case TInstallerProblem::None: break;
    case TInstallerProblem::Missing: return L"Die Datei wurde nicht heruntergeladen.";
    case TInstallerProblem::TooSmall: return L"Die heruntergeladene Datei ist unvollständig.";
    case TInstallerProblem::NotSigned: return L"Die heruntergeladene Datei trägt keine gültige digitale Signatur.";
    case TInstallerProblem::OtherPublisher: return L"Die heruntergeladene Datei ist nicht von „" + publisher + L"“ signiert.";
    case TInstallerProblem::NotStarted: return L"Das Installationsprogramm konnte nicht gestartet werden.";
    }
    return {};
}

TSignature VerifySignature(HANDLE file, const std::wstring& path)
{
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file; // the open file is what is checked, not whatever the path names by then
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG verdict = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The verification's state holds the signer's certificate chain until it is closed.
    struct State {
        WINTRUST_DATA& data;
        GUID& action;
        ~State()
        {
            data.dwStateAction = WTD_STATEACTION_CLOSE;
            ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        }
    } state{data, action};

    TSignature signature;
    if (verdict != ERROR_SUCCESS) return signature;
    signature.trusted = true;
    CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* leaf = signer ? ::WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!leaf || !leaf->pCert) return signature;
    const DWORD length = ::CertGetNameStringW(leaf->pCert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), nullptr, 0);
    if (length <= 1) return signature;
    std::wstring name(length, L'\0');
    ::CertGetNameStringW(leaf->pCert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name.data(), length);
    name.resize(length - 1);
    signature.signer = name;
    return signature;
}

bool StartInstaller(const std::wstring& file, const std::wstring& parameters)
{
    return ShellExecuteAndWait(L"open", file, parameters, L"", SW_SHOWNORMAL, false, {}) == 0;
}

TInstallerProblem RunDownloadedInstaller(const std::wstring& path, const std::wstring& publisher, const TInstallerStart& start)
{
    // Readers may share it (the system starting it is one); writers and deleters may not.
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return TInstallerProblem::Missing;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return TInstallerProblem::Missing;
    if (!InstallerSizeAcceptable(static_cast<std::uint64_t>(size.QuadPart))) return TInstallerProblem::TooSmall;
    const TSignature signature = VerifySignature(file.get(), path);
    if (!signature.trusted) return TInstallerProblem::NotSigned;
    // WinVerifyTrust trusts any well-formed chain that ends in a root the machine knows: the name
    // of the signer is what tells the publisher's installer from anyone else's.
    if (publisher.empty() || signature.signer != publisher) return TInstallerProblem::OtherPublisher;
    if (!start(path, ToWide(kInstallerParameters))) return TInstallerProblem::NotStarted;
    return TInstallerProblem::None;
}
