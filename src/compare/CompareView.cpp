#include "compare/CompareView.h"

#include "common/Text.h"
#include "registry/ValueText.h"

#include <algorithm>
#include <utility>

namespace {
// A cell shows this much of a long value; the list view would cut it anyway.
constexpr std::size_t kMaxCellText = 2000;

char16_t Folded(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    return c;
}

bool NameBefore(std::u16string_view a, std::u16string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return Folded(x) < Folded(y); });
}

std::u16string HexPairs(const std::vector<std::uint8_t>& data)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    for (std::size_t i = 0; i < data.size() && text.size() < kMaxCellText; ++i) {
        if (i) text += u',';
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

std::u16string Shortened(std::u16string text)
{
    if (text.size() > kMaxCellText) {
        text.resize(kMaxCellText);
        text += u'…';
    }
    return text;
}

// Keys while the tree is built: named by the part of the path they add.
struct TBuildNode {
    std::u16string name;
    std::u16string path;
    std::optional<TChange> change;
    std::optional<std::size_t> key;
    std::vector<std::size_t> children;
};
} // namespace

std::u16string_view ChangeMarker(TChange change)
{
    switch (change) {
    case TChange::Added: return u"[neu]";
    case TChange::Removed: return u"[entfernt]";
    case TChange::Changed: break;
    }
    return u"[geändert]";
}

std::u16string MarkedName(std::u16string_view name, TChange change)
{
    std::u16string text(name);
    text += u' ';
    text += ChangeMarker(change);
    return text;
}

TValueCells CompareValueCells(const TRegValue& value)
{
    const TValueColumns columns = ValueColumns(value.type, value.data.data(), value.data.size());
    TValueCells cells{columns.type, Shortened(columns.value)};
    if (cells.type.empty()) cells.type = value.type == 11 ? u"QWord" : u"Typ " + IntToText(value.type);
    // What the browser names by its type alone still differs by its bytes.
    const bool text = value.type == 1 || value.type == 2 || value.type == 7;
    if (cells.data.empty() && !value.data.empty() && !text) cells.data = HexPairs(value.data);
    if (cells.data.size() > kMaxCellText) cells.data = Shortened(std::move(cells.data));
    return cells;
}

std::u16string GroupedNumber(std::size_t value)
{
    std::u16string digits = IntToText(static_cast<std::int64_t>(value));
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, u'.');
    return digits;
}

std::u16string ReadingText(std::size_t events) { return u"Lese Sicherung… " + GroupedNumber(events) + u" Einträge"; }

std::u16string ComparingText(std::size_t done, std::size_t total)
{
    return u"Vergleiche… Schlüssel " + GroupedNumber(done) + u" von " + GroupedNumber(total);
}

TCompareView::TCompareView(TCompareOutcome outcome) : outcome_(std::move(outcome))
{
    std::vector<TBuildNode> built;
    std::vector<std::size_t> roots;
    const auto child = [&](std::optional<std::size_t> parent, std::u16string_view name) {
        std::vector<std::size_t>& siblings = parent ? built[*parent].children : roots;
        for (std::size_t index : siblings)
            if (SameRegName(built[index].name, name)) return index;
        TBuildNode node;
        node.name = std::u16string(name);
        node.path = parent ? built[*parent].path + u'\\' + node.name : node.name;
        built.push_back(std::move(node));
        // `siblings` may have moved with `built`: look it up again.
        (parent ? built[*parent].children : roots).push_back(built.size() - 1);
        return built.size() - 1;
    };
    for (std::size_t k = 0; k < outcome_.keys.size(); ++k) {
        const std::u16string_view path = outcome_.keys[k].path;
        std::optional<std::size_t> at;
        for (std::size_t start = 0;;) {
            const std::size_t slash = path.find(u'\\', start);
            at = child(at, path.substr(start, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - start));
            if (slash == std::u16string_view::npos) break;
            start = slash + 1;
        }
        built[*at].change = outcome_.keys[k].change;
        built[*at].key = k;
    }

    // A key shown only for the one key below it joins that key's node, when that key is shown only
    // for what lies below it too: a differing key keeps a node of its own, its marker beside its
    // name.
    for (TBuildNode& node : built) {
        while (!node.change && node.children.size() == 1 && !built[node.children.front()].change) {
            TBuildNode& only = built[node.children.front()];
            node.name += u'\\' + only.name;
            node.path = only.path;
            node.change = only.change;
            node.key = only.key;
            std::vector<std::size_t> below = std::move(only.children);
            node.children = std::move(below);
        }
    }

    // In tree order, children by name.
    const auto byName = [&built](std::size_t a, std::size_t b) { return NameBefore(built[a].name, built[b].name); };
    const auto emit = [&](const auto& self, std::size_t index) -> std::size_t {
        const TBuildNode& from = built[index];
        const std::size_t at = nodes_.size();
        nodes_.push_back({from.change ? MarkedName(from.name, *from.change) : from.name, from.path, from.change, from.key, {}});
        std::vector<std::size_t> children = from.children;
        std::stable_sort(children.begin(), children.end(), byName);
        for (std::size_t c : children) {
            const std::size_t placed = self(self, c);
            nodes_[at].children.push_back(placed);
        }
        return at;
    };
    std::stable_sort(roots.begin(), roots.end(), byName);
    for (std::size_t root : roots) roots_.push_back(emit(emit, root));
}

std::vector<TCompareRow> TCompareView::Rows(std::size_t node) const
{
    std::vector<TCompareRow> rows;
    if (node >= nodes_.size() || !nodes_[node].key) return rows;
    for (const TValueDifference& value : outcome_.keys[*nodes_[node].key].values) {
        TCompareRow row;
        row.change = value.change;
        row.name = MarkedName(value.name.empty() ? kDefaultValueCaption : std::u16string_view(value.name), value.change);
        const std::optional<TValueCells> backup = value.backup ? std::optional(CompareValueCells(*value.backup)) : std::nullopt;
        const std::optional<TValueCells> now = value.now ? std::optional(CompareValueCells(*value.now)) : std::nullopt;
        if (backup && now && backup->type != now->type) row.type = backup->type + u" → " + now->type;
        else row.type = backup ? backup->type : now ? now->type : u"";
        row.backup = backup ? backup->data : std::u16string(kAbsentSide);
        row.now = now ? now->data : std::u16string(kAbsentSide);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::u16string> TCompareView::KeysBelow(std::size_t node) const
{
    std::vector<std::u16string> keys;
    if (node < nodes_.size()) CollectKeys(node, keys);
    return keys;
}

void TCompareView::CollectKeys(std::size_t node, std::vector<std::u16string>& into) const
{
    if (nodes_[node].key) into.push_back(nodes_[node].path);
    for (std::size_t child : nodes_[node].children) CollectKeys(child, into);
}
