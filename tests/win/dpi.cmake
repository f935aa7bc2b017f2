# High DPI and the window walk: the program's real windows in process, in a prefix of their own
# whose system DPI tools/dpi-run.sh sets before each run (the DPI of a prefix is read when its
# wineserver starts, so the runs share that prefix one after the other and never touch the other
# tests' prefix). dpi_tests: every caption fits, at 96, 144 and 192 DPI; walk_tests: every window
# and page as a user meets it, at 96 and 144 DPI.
if(TARGET hivekeep)
  # Like every Windows test program they write the program's key, so they run only under Wine.
  foreach(program dpi walk)
    string(TOUPPER ${program} first)
    string(SUBSTRING ${first} 0 1 first)
    string(SUBSTRING ${program} 1 -1 rest)
    add_executable(${program}_tests win/${first}${rest}Test.cpp win/WineOnlyMain.cpp win/tests.rc
                                    ${CMAKE_BINARY_DIR}/src/hivekeep.rc)
    target_link_libraries(${program}_tests PRIVATE tessarel_all GTest::gtest)
    # The program's windows load the catalogue from "keys" beside the program: here, beside the test.
    add_custom_command(TARGET ${program}_tests POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_directory
                       ${CMAKE_SOURCE_DIR}/keys $<TARGET_FILE_DIR:${program}_tests>/keys)
  endforeach()
  # For tools/screenshot.sh: works a menu of the running program from outside.
  add_executable(post_command win/PostCommand.cpp)
  target_link_options(post_command PRIVATE -municode)
  set_target_properties(post_command PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(CMAKE_CROSSCOMPILING AND TESSAREL_CAN_RUN_TESTS)
    foreach(run dpi_96 dpi_144 dpi_192 walk_96 walk_144)
      string(REGEX REPLACE "_.*" "" program ${run})
      string(REGEX REPLACE ".*_" "" dpi ${run})
      add_test(NAME ${run}
               COMMAND ${CMAKE_SOURCE_DIR}/tools/dpi-run.sh ${CMAKE_BINARY_DIR} ${dpi} $<TARGET_FILE:${program}_tests>)
      # Alone on the display: the walk compares what the screen shows, which another test's window spoils.
      set_tests_properties(${run} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK dpi_prefix RUN_SERIAL TRUE TIMEOUT 300
                                             ENVIRONMENT TESSAREL_DPI=${dpi})
    endforeach()
  endif()
endif()
