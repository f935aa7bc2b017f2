# Control wrappers and the tray icon, in process under a display. tests.rc gives win_tests the
# common-controls 6 manifest, as the program has.
list(APPEND TK_WIN_TESTS win/ControlsTest.cpp win/TrayIconTest.cpp win/tests.rc)
set_property(SOURCE win/tests.rc APPEND PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/res)
list(APPEND TK_WIN_TESTS win/FileDialogTest.cpp)
