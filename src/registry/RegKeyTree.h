#pragma once
// The registry as a lazily read tree in a tree control: "Arbeitsplatz", the five root keys below
// it, and their subkeys, read one level at a time when a node is first expanded. A node that has
// subkeys not yet read carries a placeholder child "...", so the tree shows an expand button
// without reading deeper. Shared by the registry browser and the key picker.
//
// Reading processes messages (through the caller's step function), so the user may meanwhile
// expand other nodes or reset the tree: a node is read once only, and a read whose nodes were
// deleted by Reset stops without touching them again.
#include "win/ListControls.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TRegKeyTree {
public:
    // Pictures of the registry image list.
    enum : int { kPictureComputer = 0, kPictureKey = 1, kPictureKeySelected = 2, kPictureValue = 3 };
    static constexpr wchar_t kTopText[] = L"Arbeitsplatz";
    static constexpr wchar_t kPlaceholderText[] = L"...";

    explicit TRegKeyTree(TTreeView& tree) : tree_(tree) {}
    TRegKeyTree(const TRegKeyTree&) = delete;
    TRegKeyTree& operator=(const TRegKeyTree&) = delete;

    // The access of the accessor that reads the tree (asked at each read).
    void SetAccess(std::function<DWORD()> access) { access_ = std::move(access); }
    DWORD Access() const;

    // "Arbeitsplatz" with the five root-key nodes in their order, each not loaded, with its
    // placeholder; "Arbeitsplatz" expanded.
    void Fill();
    HTREEITEM Top() const noexcept { return top_; }
    const std::vector<HTREEITEM>& RootNodes() const noexcept { return roots_; }

    // 0 for "Arbeitsplatz", 1 for a root-key node, 2 and more below.
    int Level(HTREEITEM node) const;
    // The predefined key a node descends from (nullptr for "Arbeitsplatz").
    HKEY RootKeyOf(HTREEITEM node) const;
    // The node's path below its root ("" for a root-key node).
    std::wstring SubPath(HTREEITEM node) const;
    // The full key path: root name, "\", path ("Arbeitsplatz" for the top node).
    std::wstring KeyPath(HTREEITEM node) const;
    bool Loaded(HTREEITEM node) const;
    bool IsPlaceholder(HTREEITEM node) const;

    // After each child node while a node at level 2 or deeper is read: (done, total). It may
    // process messages.
    using TStep = std::function<void(std::size_t done, std::size_t total)>;
    // Reads the node's subkeys into the tree unless they were read (or are being read): sorted in
    // the user's locale without regard to case, each with a placeholder when it has subkeys of its
    // own. A key that cannot be opened gets no children; the node counts as read all the same.
    // `idle` is called now and then while the names are listed (it may process messages). False
    // when Reset interrupted the read.
    bool Load(HTREEITEM node, const TStep& step = {}, const std::function<void()>& idle = {});

    // The root-key nodes back to not loaded: no selection, their children deleted, a placeholder
    // each. A read in progress stops.
    void Reset();
    // Changes with every Reset: a node handle kept from before a Reset must not be used.
    unsigned Generation() const noexcept { return generation_; }

private:
    enum : LPARAM { kNotLoaded = 0, kLoading = 1, kLoaded = 2, kPlaceholder = 3 };
    void AddPlaceholder(HTREEITEM node);

    TTreeView& tree_;
    std::function<DWORD()> access_;
    HTREEITEM top_ = nullptr;
    std::vector<HTREEITEM> roots_;
    unsigned generation_ = 0;
};
