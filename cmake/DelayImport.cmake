# tessarel_delay_imports(OUT dll...): import libraries that load each DLL only when one of its
# functions is first called, for DLLs a program needs late or never (a start need not pay for
# them). They are dlltool's delay-import libraries, made at configure time from the toolchain's
# own import libraries (every function a DLL exports there), and linked with mingw-w64's
# delay-load helper (libdelayimp). OUT names the list of libraries to link instead of the DLLs.
function(tessarel_delay_imports out)
  set(libraries "")
  set(folder ${CMAKE_BINARY_DIR}/delay-imports)
  file(MAKE_DIRECTORY ${folder})
  foreach(dll ${ARGN})
    find_library(TESSAREL_IMPORT_${dll} NAMES ${dll} REQUIRED NO_CACHE)
    execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${TESSAREL_IMPORT_${dll}}
                    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # Each member's code symbol is a function: "<address> T <name>" (32-bit names carry a leading
    # underscore, and stdcall ones their "@bytes", which --kill-at drops from the imported name).
    string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\r\n]+" rows "${symbols}")
    set(exports "")
    foreach(row ${rows})
      string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${row}")
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        string(REGEX REPLACE "^_" "" name "${name}")
      endif()
      list(APPEND exports ${name})
    endforeach()
    list(REMOVE_DUPLICATES exports)
    list(JOIN exports "\n" lines)
    file(WRITE ${folder}/${dll}.def "LIBRARY ${dll}.dll\nEXPORTS\n${lines}\n")
    set(kill "")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(kill --kill-at)
    endif()
    execute_process(COMMAND ${CMAKE_DLLTOOL} ${kill} --def ${folder}/${dll}.def --dllname ${dll}.dll
                            --output-delaylib ${folder}/lib${dll}_delay.a
                    COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND libraries ${folder}/lib${dll}_delay.a)
  endforeach()
  list(APPEND libraries delayimp)
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
