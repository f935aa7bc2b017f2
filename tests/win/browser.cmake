# The registry browser in process. It writes LastKey into the program key, so it joins app_tests
# (and its lock on that key); the program's artwork gives it its pictures.
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/BrowserTest.cpp)
endif()
# Benchmark of the browser's listings; built here, run by tools/bench-browser.sh, never by CTest.
if(WIN32)
  add_executable(browser_bench bench/BrowserBench.cpp)
  target_link_libraries(browser_bench PRIVATE tessarel_all)
endif()
# The browser's commands in the main window, with the real registry editor.
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/BrowserCommandsTest.cpp)
endif()
