# The settings dialog in process. It writes the program key, so it joins app_tests and its lock.
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/ConfigTest.cpp)
endif()
# The real Windows version behind the dialog's Vista test, seen by a small probe program that the
# test gives other Windows versions.
if(WIN32)
  add_executable(windows_version_probe win/WindowsVersionProbe.cpp)
  target_link_libraries(windows_version_probe PRIVATE tessarel_settings)
  target_link_options(windows_version_probe PRIVATE -municode)
  set_target_properties(windows_version_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  list(APPEND TK_WIN_TESTS win/WindowsVersionTest.cpp)
  cmake_language(DEFER CALL add_dependencies win_tests windows_version_probe)
endif()
