// Adds the update tests' root certificate to the Root store of the test prefix:
//   test_root.exe "<certificate.der>"
// Wine's certificate chains take the roots a process finds when it starts, so tools/update-run.sh
// adds it before the test program starts (once per prefix and root).
#include <windows.h>

#include <wincrypt.h>

#include <shellapi.h>

#include <fstream>
#include <iterator>

int main()
{
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv || count != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!store || der.empty()) return 1;
    const BOOL ok = ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                       static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    ::CertCloseStore(store, 0);
    return ok ? 0 : 1;
}
