# Tests of the main program: the real program started under Wine, and its windows and settings
# in process. They share the program's registry key and its single-instance mutex, so they never
# run beside each other.
if(TARGET hivekeep)
  add_library(version2006 SHARED win/version2006.cpp win/version2006.rc)
  set_target_properties(version2006 PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  add_executable(app_tests win/AppTest.cpp win/ShellTest.cpp win/ProgramUnderTest.cpp win/JobListTest.cpp
                         win/HelpKeyTest.cpp)
  # The test program lies in tests/, the main program in src/ of the same build tree.
  target_compile_definitions(app_tests PRIVATE TK_HIVEKEEP_REL=L"..\\\\src\\\\hivekeep.exe")
  target_link_libraries(app_tests PRIVATE tessarel_all)
  add_dependencies(app_tests hivekeep version2006)
  tessarel_add_gtest(app_tests FOCUS "Shell.KeyboardTabOrderAndMenuShortcuts:Browser.BrowseKeyFollowsThePath"
                     RESOURCE_LOCK program_key)
endif()
