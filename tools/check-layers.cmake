# Layer check of the source tree, run by the build before anything is compiled:
#   cmake -DSOURCE_DIR=<tree>/src [-DSTAMP=<file>] -P check-layers.cmake
#
# The folders of src/ form layers that depend in one direction only:
#   common -> win -> registry -> store -> export -> jobs -> browser | wizard | settings | update | compare -> shell
# (the programs launcher64 and logontask sit on top, beside shell). A file may include headers of
# its own folder and of lower layers; an include of a higher layer, of a sibling of the same rank
# (the browser including the wizard, say) or a path that climbs out with "../" fails the build.
set(ranks common 0 win 1 registry 2 store 3 export 4 jobs 5
          browser 6 wizard 6 settings 6 update 6 compare 6
          shell 7 launcher64 7 logontask 7)
set(layers "")
list(LENGTH ranks count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET ranks ${i} name)
  list(GET ranks ${j} rank)
  set(rank_${name} ${rank})
  list(APPEND layers ${name})
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.in)
set(errors "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" folder "${file}")
  if(NOT DEFINED rank_${folder})
    continue() # files directly in src/ or in folders outside the layers
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" target "${line}")
    if(target MATCHES "(^|/)\\.\\./")
      list(APPEND errors "src/${file}: '${target}' climbs out of its folder; include by layer folder instead")
      continue()
    endif()
    if(NOT target MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" used "${target}")
    if(NOT DEFINED rank_${used} OR used STREQUAL folder)
      continue()
    endif()
    if(NOT rank_${used} LESS rank_${folder})
      list(APPEND errors "src/${file}: '${target}' is not below layer '${folder}'")
    endif()
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "Layer check failed (lower layers must not include higher ones):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
