#pragma once
// Owning wrappers for COM: interface pointers (released) and texts the callee allocated
// (CoTaskMemFree), in the one handle template; and the calling thread's apartment for a scope.
#include "win/Handle.h"

#include <objbase.h>
#include <oleauto.h>

template <typename Interface>
struct ComTraits {
    using Type = Interface*;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type p) noexcept { p->Release(); }
};
template <typename Interface>
using UniqueCom = UniqueHandle<ComTraits<Interface>>;

struct CoTaskTextTraits {
    using Type = PWSTR;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type p) noexcept { ::CoTaskMemFree(p); }
};
using UniqueCoTaskText = UniqueHandle<CoTaskTextTraits>;

struct BstrTraits {
    using Type = BSTR;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type p) noexcept { ::SysFreeString(p); }
};
using UniqueBstr = UniqueHandle<BstrTraits>;

// Enters a single-threaded apartment for the scope, unless the thread is in one already (then
// nothing changes and nothing is undone).
class TComApartment {
public:
    TComApartment() noexcept : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~TComApartment()
    {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    HRESULT result_;
};
