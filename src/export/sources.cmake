list(APPEND TK_PORTABLE_SOURCES export/EditorCommand.cpp export/BackupRules.cpp export/RegMerge.cpp export/KeyPath.cpp)
list(APPEND TK_WIN_SOURCES export/ExecuteBackup.cpp export/FileStreams.cpp)
