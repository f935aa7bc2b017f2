#pragma once
// What the window "Sicherung vergleichen" shows for the outcome of a compare, without Windows: the
// tree of the keys that differ, each marked, the differing values of one key side by side in the
// browser's texts, the summary line and the progress texts while the compare runs.
//
// The tree holds the differing keys by their paths. A key that is no difference itself appears
// only where it holds differing keys below it, and a chain of such keys with one child each is
// shown as one node ("HKEY_CURRENT_USER\Software\Hersteller"), so that the tree starts where the
// differences are; each differing key has a node of its own, its marker beside its name.
#include "export/RegCompare.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The marker after a key's or a value's name: "[neu]", "[entfernt]", "[geändert]".
std::u16string_view ChangeMarker(TChange change);
// A name with its marker, as the tree and the list show it: "Sub [neu]".
std::u16string MarkedName(std::u16string_view name, TChange change);
// Shown for the side that has no value (an added value's backup, a removed value's now).
inline constexpr std::u16string_view kAbsentSide = u"—";

// One row of the value list: Name | Typ | Sicherung | Jetzt.
struct TCompareRow {
    std::u16string name;   // the value's name with its marker; "(Standard)" for the default value
    std::u16string type;   // the type of both sides, or "String → Integer" when it changed
    std::u16string backup; // the data as the browser shows them, or kAbsentSide
    std::u16string now;
    TChange change = TChange::Changed;
    friend bool operator==(const TCompareRow&, const TCompareRow&) = default;
};

struct TCompareNode {
    std::u16string text;             // the part of the path this node adds, with its marker
    std::u16string path;             // the key's whole path
    std::optional<TChange> change;   // nothing for a key shown only for what lies below it
    std::optional<std::size_t> key;  // its entry in the outcome's keys
    std::vector<std::size_t> children; // indexes into Nodes(), by name
};

class TCompareView {
public:
    TCompareView() = default;
    explicit TCompareView(TCompareOutcome outcome);

    const TCompareOutcome& Outcome() const noexcept { return outcome_; }
    // Every node in tree order (depth first, children by name).
    const std::vector<TCompareNode>& Nodes() const noexcept { return nodes_; }
    // The top nodes of the tree, by name.
    const std::vector<std::size_t>& Roots() const noexcept { return roots_; }

    // The differing values of the node's own key, in the order of the outcome (the backup's order,
    // then the values only there now); none for a node shown for its children.
    std::vector<TCompareRow> Rows(std::size_t node) const;
    // The paths of the differing keys at and below the node, in tree order.
    std::vector<std::u16string> KeysBelow(std::size_t node) const;
    // The summary line (CompareSummary).
    std::u16string Summary() const { return CompareSummary(outcome_); }

private:
    void CollectKeys(std::size_t node, std::vector<std::u16string>& into) const;

    TCompareOutcome outcome_;
    std::vector<TCompareNode> nodes_;
    std::vector<std::size_t> roots_;
};

// One value's two columns as the browser shows them; a type the browser names by nothing (a 64-bit
// number) by its number and its data as hexadecimal pairs, so that a change of it shows.
struct TValueCells {
    std::u16string type;
    std::u16string data;
};
TValueCells CompareValueCells(const TRegValue& value);

// A number with a dot between groups of three digits: "12.288".
std::u16string GroupedNumber(std::size_t value);
// While the compare runs: "Lese Sicherung… 12.288 Einträge", "Vergleiche… Schlüssel 12 von 40".
std::u16string ReadingText(std::size_t events);
std::u16string ComparingText(std::size_t done, std::size_t total);
