# The registry browser of the main window.
list(APPEND TK_WIN_SOURCES browser/RegistryBrowser.cpp)
