# The logon task tool: its main run in process, and the real logontask.exe with a recording
# stand-in for schtasks.exe in the test prefix's system folder. Both write the program key's
# StartWithWindows, so they join app_tests and its lock.
if(TARGET hivekeep AND TARGET logontask)
  add_executable(schtasks_standin win/SchtasksStandIn.cpp)
  target_link_libraries(schtasks_standin PRIVATE tessarel_win)
  target_link_options(schtasks_standin PRIVATE -municode)
  set_target_properties(schtasks_standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/win/LogonTaskTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
               "TK_LOGONTASK_FILE=\"$<TARGET_FILE:logontask>\"")
  cmake_language(DEFER CALL target_sources app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/LogonTaskTest.cpp)
  cmake_language(DEFER CALL add_dependencies app_tests logontask schtasks_standin)
endif()
