list(APPEND TK_PORTABLE_SOURCES export/EditorCommand.cpp export/BackupRules.cpp export/RegMerge.cpp)
