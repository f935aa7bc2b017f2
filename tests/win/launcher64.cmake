list(APPEND TK_WIN_TESTS win/Launcher64Test.cpp)
# The tests start the real launcher; it exists only in 64-bit builds.
if(TARGET hivekeep64)
  set_property(SOURCE win/Launcher64Test.cpp APPEND PROPERTY COMPILE_DEFINITIONS "TK_HIVEKEEP64_FILE=\"$<TARGET_FILE:hivekeep64>\"")
  cmake_language(DEFER CALL add_dependencies win_tests hivekeep64)
endif()
