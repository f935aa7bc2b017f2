#include "update/Installer.h"

#include "common/Text.h"
#include "update/UpdateRules.h"
#include "win/Handle.h"
#include "win/Process.h"
#include "win/WinText.h"

#include <cstring>
#include <vector>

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
    case TInstallerProblem::UntrustedRoot:
        return L"Die Signatur der heruntergeladenen Datei geht auf kein vertrauenswürdiges Stammzertifikat zurück.";
    case TInstallerProblem::SignerExpired: return L"Das Zertifikat, mit dem die heruntergeladene Datei signiert ist, ist abgelaufen.";
    case TInstallerProblem::SignerNotYetValid:
        return L"Das Zertifikat, mit dem die heruntergeladene Datei signiert ist, ist noch nicht gültig.";
    case TInstallerProblem::NotForCodeSigning:
        return L"Das Zertifikat, mit dem die heruntergeladene Datei signiert ist, ist nicht zum Signieren von Programmen bestimmt.";
    case TInstallerProblem::ChainInvalid: return L"Die Zertifikatskette der Signatur der heruntergeladenen Datei ist ungültig.";
    case TInstallerProblem::OtherPublisher: return L"Die heruntergeladene Datei ist nicht von „" + publisher + L"“ signiert.";
    case TInstallerProblem::NotStarted: return L"Das Installationsprogramm konnte nicht gestartet werden.";
    }
    return {};
}

namespace {
struct ChainTraits {
    using Type = PCCERT_CHAIN_CONTEXT;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type chain) noexcept { ::CertFreeCertificateChain(chain); }
};
using UniqueChain = UniqueHandle<ChainTraits>;

// The certificate's own list of purposes names code signing. One without that list would be good
// for every purpose: a publisher's certificate always names it.
bool MeantForCodeSigning(PCCERT_CONTEXT certificate)
{
    DWORD size = 0;
    if (!::CertGetEnhancedKeyUsage(certificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &size) || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* usage = reinterpret_cast<PCERT_ENHKEY_USAGE>(buffer.data());
    if (!::CertGetEnhancedKeyUsage(certificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usage, &size)) return false;
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
        if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0) return true;
    return false;
}

std::wstring CommonName(PCCERT_CONTEXT certificate)
{
    const DWORD length = ::CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), nullptr, 0);
    if (length <= 1) return {};
    std::wstring name(length, L'\0');
    ::CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name.data(), length);
    name.resize(length - 1);
    return name;
}
// The chain check of a signer's certificate, now: `extra` holds the certificates that came with the
// signature (intermediates). Revocation is not asked (see docs/reliability.md).
TInstallerProblem CheckSignerChain(PCCERT_CONTEXT signer, HCERTSTORE extra)
{
    if (!signer) return TInstallerProblem::NotSigned;
    LPSTR codeSigning[] = {const_cast<LPSTR>(szOID_PKIX_KP_CODE_SIGNING)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof(para);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = codeSigning;
    UniqueChain chain;
    if (!::CertGetCertificateChain(nullptr, signer, nullptr, extra, &para, 0, nullptr, chain.put()) || !chain)
        return TInstallerProblem::ChainInvalid;
    const DWORD status = chain.get()->TrustStatus.dwErrorStatus;
    if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) return TInstallerProblem::UntrustedRoot;
    switch (::CertVerifyTimeValidity(nullptr, signer->pCertInfo)) {
    case -1: return TInstallerProblem::SignerNotYetValid;
    case 1: return TInstallerProblem::SignerExpired;
    default: break;
    }
    if ((status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) || !MeantForCodeSigning(signer)) return TInstallerProblem::NotForCodeSigning;

    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof(policy);
    CERT_CHAIN_POLICY_STATUS verdict{};
    verdict.cbSize = sizeof(verdict);
    if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, chain.get(), &policy, &verdict))
        return TInstallerProblem::ChainInvalid;
    switch (static_cast<HRESULT>(verdict.dwError)) {
    case S_OK: return TInstallerProblem::None;
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_CHAINING: return TInstallerProblem::UntrustedRoot;
    case CERT_E_WRONG_USAGE: return TInstallerProblem::NotForCodeSigning;
    default: return TInstallerProblem::ChainInvalid; // an issuer out of its period, a broken signature, ...
    }
}
} // namespace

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
    signature.trusted = verdict == ERROR_SUCCESS;
    // The signer is looked at also when the verdict is no: its chain tells the reason more exactly
    // (a self-made or expired certificate) than the verdict does.
    CRYPT_PROVIDER_DATA* provider = data.hWVTStateData ? ::WTHelperProvDataFromStateData(data.hWVTStateData) : nullptr;
    CRYPT_PROVIDER_SGNR* signer = provider ? ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* leaf = signer ? ::WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!leaf || !leaf->pCert) return signature;
    signature.hasSigner = true;
    // The certificates that came with the signature are in the store the signer's came from.
    signature.chain = CheckSignerChain(leaf->pCert, leaf->pCert->hCertStore);
    signature.signer = CommonName(leaf->pCert);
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
    if (signature.hasSigner && signature.chain != TInstallerProblem::None) return signature.chain;
    if (!signature.trusted || !signature.hasSigner) return TInstallerProblem::NotSigned;
    // A chain that ends in any root the machine trusts passes: the name of the signer is what
    // tells the publisher's installer from anyone else's.
    if (publisher.empty() || signature.signer != publisher) return TInstallerProblem::OtherPublisher;
    if (!start(path, ToWide(kInstallerParameters))) return TInstallerProblem::NotStarted;
    return TInstallerProblem::None;
}
