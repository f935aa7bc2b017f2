# The release: the program folder as it ships — hivekeep.exe, hivekeep64.exe, logontask.exe,
# regtask.xml, keys\*.ini, hilfe.pdf, the programs stripped — staged in package/Tessarel, made into
# the installer (installer/tessarel.nsi through makensis) and the portable ZIP (CPack).
#
# The 32-bit build makes what ships: package/tessarel-<version>-setup.exe (x86-unicode) and
# package/tessarel-<version>-portable.zip, with its own 32-bit programs and hivekeep64.exe and
# hilfe.pdf from the win64 build (TESSAREL_WIN64_BUILD_DIR), which must have been built first. The
# 64-bit build makes package/tessarel-<version>-setup-amd64.exe of its own programs: that one runs
# under 64-bit Wine, where the tests install it (32-bit programs cannot run there).
if(NOT WIN32 OR NOT TARGET hivekeep OR NOT TARGET logontask)
  return()
endif()
find_program(TESSAREL_MAKENSIS makensis REQUIRED)
find_program(TESSAREL_STRIP64 x86_64-w64-mingw32-strip REQUIRED)

set(TK_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TESSAREL_WIN64_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win64 CACHE PATH
      "Build tree of the win64 preset: the 32-bit release takes hivekeep64.exe and hilfe.pdf from its src folder")
  set(TK_RELEASE_LAUNCHER64 ${TESSAREL_WIN64_BUILD_DIR}/src/hivekeep64.exe)
  set(TK_RELEASE_HELP ${TESSAREL_WIN64_BUILD_DIR}/src/hilfe.pdf)
  set(TK_NSIS_TARGET x86-unicode)
  set(TK_SETUP_NAME tessarel-${PROJECT_VERSION}-setup.exe)
else()
  set(TK_RELEASE_LAUNCHER64 hivekeep64)
  set(TK_RELEASE_HELP $<TARGET_FILE_DIR:hivekeep>/hilfe.pdf)
  set(TK_NSIS_TARGET amd64-unicode)
  set(TK_SETUP_NAME tessarel-${PROJECT_VERSION}-setup-amd64.exe)
endif()

# tessarel_program_folder(STAGE HIVEKEEP LAUNCHER64 HELP): the rule that fills the folder STAGE
# (and touches STAGE.stamp) with the given main program (a target), launcher (a target or a file),
# help document (a file that must exist), and this build's logontask.exe, regtask.xml and the
# catalogue. The folder is made afresh each time, so nothing stale ships.
file(GLOB TK_CATALOGUE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/keys/*.ini)
function(tessarel_program_folder stage hivekeep launcher64 help)
  if(TARGET ${launcher64})
    set(launcher_file $<TARGET_FILE:${launcher64}>)
  else()
    set(launcher_file ${launcher64})
  endif()
  add_custom_command(OUTPUT ${stage}.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/keys
    COMMAND ${CMAKE_STRIP} -o ${stage}/hivekeep.exe $<TARGET_FILE:${hivekeep}>
    COMMAND ${CMAKE_STRIP} -o ${stage}/logontask.exe $<TARGET_FILE:logontask>
    COMMAND ${TESSAREL_STRIP64} -o ${stage}/hivekeep64.exe ${launcher_file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/src/regtask.xml ${help} ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${TK_CATALOGUE} ${stage}/keys
    COMMAND ${CMAKE_COMMAND} -E touch ${stage}.stamp
    DEPENDS ${hivekeep} logontask ${launcher64} ${CMAKE_BINARY_DIR}/src/regtask.xml ${help} ${TK_CATALOGUE}
    COMMENT "Staging the program folder ${stage}"
    VERBATIM)
endfunction()

# tessarel_installer(TARGET STAGE OUTFILE VERSION): the target that builds the installer OUTFILE of
# the staged folder STAGE, saying it is VERSION.
function(tessarel_installer target stage outfile version)
  add_custom_command(OUTPUT ${outfile}
    COMMAND ${TESSAREL_MAKENSIS} -V2 -WX -DVERSION=${version} -DSTAGE=${stage} -DOUTFILE=${outfile}
            -DTARGET=${TK_NSIS_TARGET} -DARTWORK=${CMAKE_SOURCE_DIR}/res/art ${CMAKE_SOURCE_DIR}/installer/tessarel.nsi
    DEPENDS ${stage}.stamp ${CMAKE_SOURCE_DIR}/installer/tessarel.nsi ${CMAKE_SOURCE_DIR}/res/art/hivekeep.ico
    COMMENT "Building the installer ${outfile}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outfile})
endfunction()

set(TK_RELEASE_STAGE ${TK_PACKAGE_DIR}/Tessarel)
tessarel_program_folder(${TK_RELEASE_STAGE} hivekeep ${TK_RELEASE_LAUNCHER64} ${TK_RELEASE_HELP})
tessarel_installer(installer ${TK_RELEASE_STAGE} ${TK_PACKAGE_DIR}/${TK_SETUP_NAME} ${PROJECT_VERSION})
# The help document is made by the build where it can be; its rule is known once every file is read.
function(tessarel_installer_needs_help target)
  if(TARGET hilfe_pdf)
    add_dependencies(${target} hilfe_pdf)
  endif()
endfunction()
cmake_language(DEFER CALL tessarel_installer_needs_help installer)

# `cmake --install` puts the same folder below the prefix ("Tessarel").
install(DIRECTORY ${TK_RELEASE_STAGE}/ DESTINATION Tessarel USE_SOURCE_PERMISSIONS)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # The portable ZIP: the staged folder as "Tessarel\" (CPack copies the folder itself rather than
  # installing the project, so it can run during the build).
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Tessarel)
  set(CPACK_PACKAGE_VENDOR "Kestrava Software")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(TK_ZIP ${TK_PACKAGE_DIR}/tessarel-${PROJECT_VERSION}-portable.zip)
  get_filename_component(CPACK_PACKAGE_FILE_NAME ${TK_ZIP} NAME_WLE)
  set(CPACK_PACKAGE_DIRECTORY ${TK_PACKAGE_DIR})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_INSTALL_CMAKE_PROJECTS "")
  set(CPACK_INSTALLED_DIRECTORIES "${TK_RELEASE_STAGE};Tessarel")
  include(CPack)
  add_custom_command(OUTPUT ${TK_ZIP}
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    DEPENDS ${TK_RELEASE_STAGE}.stamp
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing the portable ZIP ${TK_ZIP}"
    VERBATIM)
  add_custom_target(portable_zip ALL DEPENDS ${TK_ZIP})

  # What ships, checked without running it: the ZIP's folder and each program's architecture, and
  # that the installer is a 32-bit program asking for administrator rights.
  add_test(NAME check_portable_zip COMMAND ${CMAKE_SOURCE_DIR}/tools/check-release.sh zip ${TK_ZIP}
           ${CMAKE_BINARY_DIR}/src/regtask.xml ${CMAKE_SOURCE_DIR}/keys i386)
  add_test(NAME check_installer COMMAND ${CMAKE_SOURCE_DIR}/tools/check-release.sh installer
           ${TK_PACKAGE_DIR}/${TK_SETUP_NAME} i386)
endif()

# The installer tests install a test version 2.0.0.6 and update it to 2.0.0.7 through the update
# window: installers of the same script around the test copies of the main program
# (tests/win/installer.cmake), each with this build's help document.
if(TARGET installer_tests)
  foreach(version 2.0.0.6 2.0.0.7)
    string(REPLACE "." "" tag ${version})
    set(stage ${CMAKE_BINARY_DIR}/tests/installer-${tag}/Tessarel)
    tessarel_program_folder(${stage} hivekeep${tag} hivekeep64 ${TK_RELEASE_HELP})
    tessarel_installer(installer${tag} ${stage} ${CMAKE_BINARY_DIR}/tests/tessarel-${version}-setup.exe ${version})
    add_dependencies(installer_tests installer${tag})
    cmake_language(DEFER CALL tessarel_installer_needs_help installer${tag})
  endforeach()
  add_dependencies(installer_tests installer)
endif()
