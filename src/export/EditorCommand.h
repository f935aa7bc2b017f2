#pragma once
// Argument texts for the system registry editor: exporting one key into a .reg file and
// importing a .reg file. Both paths travel between double quotes, unescaped, so a path that the
// editor's command line cannot carry intact is refused instead of being passed on altered.
#include "common/Exception.h"

#include <optional>
#include <string>
#include <string_view>

class EEditorCommand : public Exception {
public:
    using Exception::Exception;
};

// Why the editor's command line cannot carry the path intact (a German message naming it), or
// nullopt when it can.
std::optional<std::u16string> EditorPathProblem(std::u16string_view path);

// /e "<file path>" "<key path>" — throws EEditorCommand for a path the command line cannot carry.
std::u16string EditorExportText(std::u16string_view filePath, std::u16string_view keyPath);

// "<file path>" — throws EEditorCommand for a path the command line cannot carry.
std::u16string EditorImportText(std::u16string_view filePath);
