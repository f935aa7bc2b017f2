# The registry browser in process. It writes LastKey into the program key, so it joins app_tests
# (and its lock on that key); the program's artwork gives it its pictures.
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/BrowserTest.cpp)
endif()
