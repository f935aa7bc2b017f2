# The update check: "update.ini", version texts, the update server's addresses (portable); the HTTP
# component and the checks of a downloaded installer (Windows).
list(APPEND TK_PORTABLE_SOURCES update/UpdateRules.cpp)
list(APPEND TK_WIN_SOURCES update/HttpGet.cpp update/Installer.cpp)
