# Backup runs: in process with the real registry editor, without a window against a stand-in view,
# and the real program running one job.
# All use the program key and its single-instance mutex, so they join app_tests and its lock.
if(TARGET hivekeep)
  # Stands in for a slow editor (and the process it starts) in the tests of a cancelled run.
  add_executable(slow_editor win/SlowEditor.cpp)
  set_target_properties(slow_editor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The program's artwork goes in too, so that the tray icon has the pictures of its animation.
  cmake_language(DEFER CALL target_sources app_tests PRIVATE
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/ExecuteBackupTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/win/BackupAppTest.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/BackupRunViewTest.cpp
                 ${CMAKE_BINARY_DIR}/src/hivekeep.rc)
  cmake_language(DEFER CALL add_dependencies app_tests slow_editor)
endif()
# Benchmark of a run of one job from the command line against the editor's bare exports of the same
# keys; built here, run by tools/bench-run.sh, never by CTest.
if(TARGET hivekeep)
  add_executable(run_bench bench/RunBench.cpp)
  target_link_libraries(run_bench PRIVATE tessarel_all)
  target_link_options(run_bench PRIVATE -municode)
  set_target_properties(run_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
# Benchmark of the compare of a backup of 100,000 values against the bare registry reads of its
# keys; built here, run by tools/bench-compare.sh, never by CTest.
if(WIN32)
  add_executable(compare_bench bench/CompareBench.cpp)
  target_link_libraries(compare_bench PRIVATE tessarel_all)
  target_link_options(compare_bench PRIVATE -municode)
endif()
