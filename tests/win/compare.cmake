# The window "Sicherung vergleichen" in process, opened from the job list's pop-up menu and the main
# menu, against backups the real registry editor made of a throw-away key. It writes jobs into the
# program key, so it joins app_tests (and its lock on that key).
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/CompareTest.cpp)
endif()
