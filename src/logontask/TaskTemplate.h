#pragma once
// The task definition beside the logon task tool, edited through the system's XML parser (MSXML
// 6.0), which escapes what it writes: a folder or account name holding "&" or "<" still gives a
// well-formed file.
#include "logontask/LogonTaskRules.h"

#include <string>
#include <vector>

// Sets the texts of `fields` in the task definition `file` and saves it in place as UTF-16 LE with
// a byte-order mark and CR LF line ends; everything else in it is written back as it was. True
// once the file is saved. Nothing is written when the file is missing, does not parse or lacks an
// element of `fields`, and the old file stays whole when saving fails.
bool RewriteTaskTemplate(const std::wstring& file, const std::vector<TTaskField>& fields);
