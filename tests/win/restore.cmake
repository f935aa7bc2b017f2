# Restoring keys exactly from a .reg file: in process with the real registry editor and stand-ins
# for it, and the real program's "/restore". The program runs in them, so they join app_tests and
# its lock on the program key.
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/RestoreTest.cpp)
endif()
