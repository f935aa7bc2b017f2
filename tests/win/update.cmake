# The update window against an update server of its own: tools/update-run.sh makes the test
# certificates and signed stand-in installers and starts the server on 127.0.0.1 around each run of
# the test program (it is the program's emulator). The tests write the setting UpdateServer and use
# the main window, so they share the program key's lock with app_tests.
if(TARGET hivekeep)
  # Stands in for a downloaded installer: records the switches it was started with.
  add_executable(standin_installer win/StandInInstaller.cpp)
  set_target_properties(standin_installer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  # Puts the test root into the prefix's Root store.
  add_executable(test_root win/TestRoot.cpp)
  target_link_libraries(test_root PRIVATE crypt32)
  set_target_properties(test_root PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  add_executable(update_tests win/UpdateTest.cpp win/ProgramUnderTest.cpp)
  target_compile_definitions(update_tests PRIVATE TK_HIVEKEEP_REL=L"..\\\\src\\\\hivekeep.exe")
  target_link_libraries(update_tests PRIVATE tessarel_all)
  add_dependencies(update_tests standin_installer test_root version2006)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/update-test.env
       CONTENT "PUBLISHER='${TESSAREL_UPDATE_PUBLISHER}'\nSTANDIN='$<TARGET_FILE:standin_installer>'\nTEST_ROOT='$<TARGET_FILE:test_root>'\n")
  if(CMAKE_CROSSCOMPILING AND TESSAREL_CAN_RUN_TESTS)
    set_target_properties(update_tests PROPERTIES CROSSCOMPILING_EMULATOR
                          "${CMAKE_SOURCE_DIR}/tools/update-run.sh;${CMAKE_BINARY_DIR}")
  endif()
  tessarel_add_gtest(update_tests RESOURCE_LOCK program_key)
endif()
