# The scheduler of the main window in process, and the real program catching up a missed run.
# Both use the program key and its single-instance mutex, so they join app_tests and its lock.
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/SchedulerTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/win/SchedulerAppTest.cpp)
endif()
# Benchmark of one tick over 1,000 jobs; built here, run by tools/bench-tick.sh, never by CTest.
if(WIN32 AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/TickBench.cpp)
  add_executable(tick_bench bench/TickBench.cpp)
  target_link_libraries(tick_bench PRIVATE tessarel_all)
endif()
