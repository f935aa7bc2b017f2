# The job wizard, its Easy mode and the key picker in process. They write jobs and DefaultMode into
# the program key, so they join app_tests (and its lock on that key).
if(TARGET hivekeep)
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/WizardTest.cpp)
endif()
