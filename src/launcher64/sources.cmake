list(APPEND TK_PORTABLE_SOURCES launcher64/LauncherRules.cpp)
list(APPEND TK_WIN_SOURCES launcher64/LauncherApp.cpp)
