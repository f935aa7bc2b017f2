# The launcher only makes sense as a 64-bit program: it exists to reach the 64-bit registry.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_executable(hivekeep64 launcher64/Launcher64.cpp)
  target_link_libraries(hivekeep64 PRIVATE tessarel_launcher64)
  target_compile_options(hivekeep64 PRIVATE -municode)
  target_link_options(hivekeep64 PRIVATE -municode)
  tessarel_add_resources(hivekeep64 hivekeep64 "Tessarel 64-Bit-Starter für den Registrierungs-Editor" invoker.manifest)
  tessarel_check_program(hivekeep64 x86-64 console)
endif()
