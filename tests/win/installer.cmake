# The installer under Wine, its amd64 build (cmake/Package.cmake makes it and the installers of the
# test versions): installs with and without Start-menu entries into a throw-away folder, the
# uninstaller with the recording schtasks stand-in of the logon task tests, and the update of an
# installed 2.0.0.6 through its update window to the real installer of 2.0.0.7, which
# tools/update-run.sh signs at test time with the publisher's test certificate. The installer's
# registration, the Start menu, the stand-in and the program key are shared: they take the
# program key's lock.
if(TARGET hivekeep AND TARGET logontask AND TARGET hivekeep64)
  # Copies of the main program saying they are the test versions.
  foreach(version 2.0.0.6 2.0.0.7)
    string(REPLACE "." "" tag ${version})
    add_executable(hivekeep${tag} WIN32 ${CMAKE_SOURCE_DIR}/src/shell/Main.cpp ${CMAKE_BINARY_DIR}/src/hivekeep.rc)
    target_link_libraries(hivekeep${tag} PRIVATE tessarel_shell)
    target_link_options(hivekeep${tag} PRIVATE -municode)
    tessarel_add_resources(hivekeep${tag} hivekeep "Tessarel" admin.manifest VERSION ${version})
    set_target_properties(hivekeep${tag} PROPERTIES OUTPUT_NAME hivekeep
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/hivekeep-${tag})
  endforeach()

  add_executable(installer_tests win/InstallerTest.cpp win/ProgramUnderTest.cpp)
  target_compile_definitions(installer_tests PRIVATE TK_HIVEKEEP_REL=L"..\\\\src\\\\hivekeep.exe"
    TK_VERSION=L"${PROJECT_VERSION}"
    TK_SETUP=L"${CMAKE_BINARY_DIR}/package/tessarel-${PROJECT_VERSION}-setup-amd64.exe"
    TK_SETUP_2006=L"${CMAKE_CURRENT_BINARY_DIR}/tessarel-2.0.0.6-setup.exe"
    TK_SETUP_2007=L"${CMAKE_CURRENT_BINARY_DIR}/tessarel-2.0.0.7-setup.exe")
  target_link_libraries(installer_tests PRIVATE tessarel_all)
  # The stand-ins and the test root come from logontask.cmake and update.cmake, the installers
  # from cmake/Package.cmake.
  add_dependencies(installer_tests schtasks_standin standin_installer test_root)
  if(CMAKE_CROSSCOMPILING AND TESSAREL_CAN_RUN_TESTS)
    set_target_properties(installer_tests PROPERTIES CROSSCOMPILING_EMULATOR
      "env;TESSAREL_UPDATE_SIGN=${CMAKE_CURRENT_BINARY_DIR}/tessarel-2.0.0.7-setup.exe;${CMAKE_SOURCE_DIR}/tools/update-run.sh;${CMAKE_BINARY_DIR}")
  endif()
  tessarel_add_gtest(installer_tests RESOURCE_LOCK program_key)
endif()
