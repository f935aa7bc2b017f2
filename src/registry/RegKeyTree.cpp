/*
 * Shows the registry as a tree whose keys are read on demand. Fill builds the top node and the
 * root keys, each with a placeholder child; Load replaces a node's placeholder with its real
 * subkeys; Reset returns the roots to their unread state. Each node's item data holds its state,
 * and generation_ lets a Load that is interrupted by Fill or Reset notice that its node no longer
 * exists.
 */
#include "registry/RegKeyTree.h"

#include "registry/RegistryEx.h"
#include "registry/RegistryRules.h"

#include <commctrl.h>

#include <algorithm>

namespace {
constexpr const wchar_t* kRootNames[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",
                                         L"HKEY_CURRENT_CONFIG"};
// Must keep the order of kRootNames: RootKeyOf uses a root's position in roots_ as the index here.
const HKEY kRootKeys[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG};
} // namespace

// Without a callback, full access is requested. Load asks anew each time, so a changed answer
// applies from the next key that is read.
DWORD TRegKeyTree::Access() const { return access_ ? access_() : KEY_ALL_ACCESS; }

void TRegKeyTree::AddPlaceholder(HTREEITEM node) { tree_.AddItem(node, kPlaceholderText, -1, -1, kPlaceholder); }

void TRegKeyTree::Fill()
{
    // Raised before the nodes go, so that a Load still running further up the call stack gives up
    // instead of using its deleted node.
    ++generation_;
    tree_.Clear();
    roots_.clear();
    top_ = tree_.AddItem(nullptr, kTopText, kPictureComputer, kPictureComputer);
    for (const wchar_t* name : kRootNames) {
        HTREEITEM root = tree_.AddItem(top_, name, kPictureKey, kPictureKeySelected, kNotLoaded);
        // The child gives the root its expand button although nothing has been read yet.
        AddPlaceholder(root);
        roots_.push_back(root);
    }
    tree_.Expand(top_);
}

int TRegKeyTree::Level(HTREEITEM node) const { return node ? tree_.Level(node) : -1; }

HKEY TRegKeyTree::RootKeyOf(HTREEITEM node) const
{
    // The top node belongs to no root key, and the walk below would never meet top_ if it started
    // there.
    if (!node || node == top_) return nullptr;
    while (tree_.Parent(node) != top_) node = tree_.Parent(node);
    const auto at = std::find(roots_.begin(), roots_.end(), node);
    return at == roots_.end() ? nullptr : kRootKeys[at - roots_.begin()];
}

std::wstring TRegKeyTree::SubPath(HTREEITEM node) const
{
    std::wstring path;
    // Level 0 is the top node and level 1 a root, so the path starts at level 2. For
    // Software\Classes the loop takes "Classes" first and then puts "Software\" before it.
    for (; node && Level(node) >= 2; node = tree_.Parent(node))
        path = path.empty() ? tree_.ItemText(node) : tree_.ItemText(node) + L"\\" + path;
    return path;
}

std::wstring TRegKeyTree::KeyPath(HTREEITEM node) const
{
    if (!node) return {};
    if (node == top_) return kTopText;
    HTREEITEM root = node;
    while (tree_.Parent(root) != top_) root = tree_.Parent(root);
    const std::wstring below = SubPath(node);
    return below.empty() ? tree_.ItemText(root) : tree_.ItemText(root) + L"\\" + below;
}

bool TRegKeyTree::Loaded(HTREEITEM node) const { return tree_.ItemData(node) == kLoaded; }

bool TRegKeyTree::IsPlaceholder(HTREEITEM node) const { return Level(node) >= 2 && tree_.ItemData(node) == kPlaceholder; }

bool TRegKeyTree::Load(HTREEITEM node, const TStep& step, const std::function<void()>& idle)
{
    const int level = Level(node);
    if (level < 1) return true;
    const LPARAM state = tree_.ItemData(node);
    // A node in state kLoading is being read by an outer call, so a nested request made from idle
    // returns at once.
    if (state == kLoaded || state == kLoading || state == kPlaceholder) return true;
    const unsigned generation = generation_;
    tree_.SetItemData(node, kLoading);

    TRegistry reg(Access());
    reg.SetRootKey(RootKeyOf(node));
    std::vector<std::wstring> names;
    // idle may lead to Fill or Reset; the false returned then tells the enumeration to stop.
    const auto keepGoing = [&] {
        idle();
        return generation_ == generation;
    };
    if (reg.OpenKey(level == 1 ? std::wstring() : SubPath(node), false))
        reg.GetKeyNames(names, idle ? std::function<bool()>(keepGoing) : nullptr);
    // Checked before the node is touched again, since its handle may have been deleted during the
    // enumeration.
    if (generation_ != generation) return false; // the node is gone
    SortUserText(names);

    TUpdateGuard batch(tree_);
    // The placeholder goes; a key that has gone since its parent was read simply stays empty.
    for (HTREEITEM child : tree_.Children(node))
        if (tree_.ItemData(child) == kPlaceholder) tree_.DeleteItem(child);
    for (std::size_t i = 0; i < names.size(); ++i) {
        HTREEITEM child = tree_.AddItem(node, names[i], kPictureKey, kPictureKeySelected, kNotLoaded);
        // Only a key with subkeys gets a placeholder, so a key without any shows no expand button.
        if (reg.SubKeyHasSubKeys(names[i])) AddPlaceholder(child);
        // Progress is reported below the roots only, counting from 1: three names give 1, 2 and 3
        // of 3. The callback may also lead to Fill or Reset, hence the check after it.
        if (step && level >= 2) {
            step(i + 1, names.size());
            if (generation_ != generation) return false; // the node is gone
        }
    }
    tree_.SetItemData(node, kLoaded);
    return true;
}

void TRegKeyTree::Reset()
{
    // Unlike Fill, this keeps the top and root items, so roots_ stays valid, but the keys below
    // them go and running loads must stop.
    ++generation_;
    // Wine's tree control faults when the nodes it shows at the top, or the selected one, are
    // deleted under it: first back to the top node, everything collapsed, and only then are the
    // hidden children deleted.
    tree_.Select(top_);
    ::SendMessageW(tree_.Handle(), TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(top_));
    for (HTREEITEM root : roots_) tree_.Collapse(root);
    tree_.Select(nullptr);
    for (HTREEITEM root : roots_) {
        tree_.DeleteChildren(root);
        tree_.CollapseReset(root); // nothing left to delete: the tree asks again at the next expansion
        // Needed for the next Load, which returns early for a node still marked kLoaded or
        // kLoading.
        tree_.SetItemData(root, kNotLoaded);
        AddPlaceholder(root);
    }
}
