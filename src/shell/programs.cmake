# The main program: 32-bit on the Windows it ships for; the 64-bit build runs the tests here.
if(NOT WIN32)
  return()
endif()
configure_file(shell/hivekeep.rc.in ${CMAKE_CURRENT_BINARY_DIR}/hivekeep.rc @ONLY)
add_executable(hivekeep WIN32 shell/Main.cpp ${CMAKE_CURRENT_BINARY_DIR}/hivekeep.rc)
target_link_libraries(hivekeep PRIVATE tessarel_shell)
target_link_options(hivekeep PRIVATE -municode)
# The common controls are loaded with the first window that has one, WinINet, WinTrust and
# CryptoAPI when the update first needs them.
set_target_properties(hivekeep PROPERTIES TESSAREL_LATE_DLLS ON)
tessarel_add_resources(hivekeep hivekeep "Tessarel" admin.manifest)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  tessarel_check_program(hivekeep i386 gui admin late=comctl32,wininet,wintrust,crypt32)
else()
  tessarel_check_program(hivekeep x86-64 gui admin late=comctl32,wininet,wintrust,crypt32)
endif()
# The program catalogue's nine files lie in "keys" beside the program.
add_custom_command(TARGET hivekeep POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_directory
                   ${CMAKE_SOURCE_DIR}/keys $<TARGET_FILE_DIR:hivekeep>/keys)
