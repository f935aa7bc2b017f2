#pragma once
// The registry as it is now, for the compare of a backup: keys opened for reading only, in the
// view the browser shows (a 32-bit program on 64-bit Windows reads the 64-bit view, as the
// exports it compares with were made by the 64-bit editor).
#include "export/RegCompare.h"

class TWinLiveRegistry : public TLiveRegistry {
public:
    explicit TWinLiveRegistry(bool wow64) : wow64_(wow64) {}
    std::optional<std::vector<TRegValue>> Values(std::u16string_view path) override;
    std::vector<std::u16string> SubkeyNames(std::u16string_view path) override;

private:
    bool wow64_;
};

// Whether the key at `path` is there now, in the same view; Unreadable when it is there but cannot
// be opened for reading (or the path names no root).
enum class TKeyPresence { Absent, Present, Unreadable };
TKeyPresence KeyPresence(std::u16string_view path, bool wow64);
