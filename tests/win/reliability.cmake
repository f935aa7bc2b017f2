# Reliability: the round trip of awkward registry data through a backup and the real editor's
# import, and broken stored data (jobs, settings, history, catalogue). Both use the program key,
# so they join app_tests (and its lock on that key).
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/RoundTripTest.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/BadDataTest.cpp)
endif()
