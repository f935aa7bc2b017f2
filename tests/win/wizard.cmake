# The job wizard, its Easy mode and the key picker in process. They write jobs and DefaultMode into
# the program key, so they join app_tests (and its lock on that key).
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/WizardTest.cpp)
endif()
# Benchmark of the program's start with the catalogue against a minimal window program; built
# here, run by tools/bench-start.sh, never by CTest.
if(TARGET hivekeep)
  add_executable(minimal_window WIN32 bench/MinimalWindow.cpp)
  target_link_options(minimal_window PRIVATE -municode)
  add_executable(start_bench bench/StartBench.cpp)
  target_link_libraries(start_bench PRIVATE tessarel_win)
  target_link_options(start_bench PRIVATE -municode)
  set_target_properties(minimal_window start_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
