list(APPEND TK_PORTABLE_SOURCES export/EditorCommand.cpp)
