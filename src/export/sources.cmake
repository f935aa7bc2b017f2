list(APPEND TK_PORTABLE_SOURCES export/EditorCommand.cpp export/BackupRules.cpp export/RegMerge.cpp export/KeyPath.cpp export/RegCheck.cpp export/RegParse.cpp export/RegCompare.cpp export/RegBackup.cpp export/ImportPreview.cpp
     export/CompareReport.cpp export/ExportFidelity.cpp export/RegWrite.cpp export/RestoreRules.cpp)
list(APPEND TK_WIN_SOURCES export/BackupTarget.cpp export/ExecuteBackup.cpp export/FileStreams.cpp export/KeyExport.cpp export/LiveRegistry.cpp export/Restore.cpp)
