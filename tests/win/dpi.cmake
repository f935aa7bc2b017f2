# High DPI: the program's real windows in process, in a prefix of their own whose system DPI
# tools/dpi-run.sh sets before each run (the DPI of a prefix is read when its wineserver starts,
# so the runs share that prefix one after the other and never touch the other tests' prefix).
if(TARGET hivekeep)
  # Like every Windows test program it writes the program's key, so it runs only under Wine.
  add_executable(dpi_tests win/DpiTest.cpp win/WineOnlyMain.cpp win/tests.rc ${CMAKE_BINARY_DIR}/src/hivekeep.rc)
  target_link_libraries(dpi_tests PRIVATE tessarel_all GTest::gtest)
  # For tools/screenshot.sh: works a menu of the running program from outside.
  add_executable(post_command win/PostCommand.cpp)
  target_link_options(post_command PRIVATE -municode)
  set_target_properties(post_command PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(CMAKE_CROSSCOMPILING AND TESSAREL_CAN_RUN_TESTS)
    foreach(dpi 96 144 192)
      add_test(NAME dpi_${dpi}
               COMMAND ${CMAKE_SOURCE_DIR}/tools/dpi-run.sh ${CMAKE_BINARY_DIR} ${dpi} $<TARGET_FILE:dpi_tests>)
      set_tests_properties(dpi_${dpi} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK dpi_prefix TIMEOUT 300
                                                 ENVIRONMENT TESSAREL_DPI=${dpi})
    endforeach()
  endif()
endif()
# The program's windows load the catalogue from "keys" beside the program: here, beside dpi_tests.
if(TARGET dpi_tests)
  add_custom_command(TARGET dpi_tests POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_directory
                     ${CMAKE_SOURCE_DIR}/keys $<TARGET_FILE_DIR:dpi_tests>/keys)
endif()
