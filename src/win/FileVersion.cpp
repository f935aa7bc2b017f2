#include "win/FileVersion.h"

#include <windows.h>

#include <vector>

void GetFileVersion(const std::wstring& FileName, int& Major1, int& Major2, int& Minor1, int& Minor2)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(FileName.c_str(), &ignored);
    if (size == 0) return;
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoW(FileName.c_str(), 0, size, data.data())) return;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return;
    Major1 = HIWORD(info->dwFileVersionMS);
    Major2 = LOWORD(info->dwFileVersionMS);
    Minor1 = HIWORD(info->dwFileVersionLS);
    Minor2 = LOWORD(info->dwFileVersionLS);
}

FileVersion FileVersionOf(const std::wstring& FileName)
{
    FileVersion v;
    GetFileVersion(FileName, v.Major1, v.Major2, v.Minor1, v.Minor2);
    return v;
}
