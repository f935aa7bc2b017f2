# The help document hilfe.pdf beside hivekeep.exe (F1 opens it from there): written from
# docs/help/hilfe.md with pictures of the real windows, taken under Wine at build time. Only where
# the build can run its programs (win64); part of the default build there.
if(NOT (CMAKE_CROSSCOMPILING AND TESSAREL_CAN_RUN_TESTS AND TARGET hivekeep))
  return()
endif()
foreach(tool pandoc weasyprint pdftotext pdfimages pdfinfo)
  find_program(TESSAREL_${tool} ${tool})
  if(NOT TESSAREL_${tool})
    message(FATAL_ERROR "${tool} is missing: scripts/setup.sh installs it")
  endif()
endforeach()

set(TK_HELP_SOURCE ${CMAKE_SOURCE_DIR}/docs/help)
set(TK_HELP_DIR ${CMAKE_BINARY_DIR}/help)
file(STRINGS ${TK_HELP_SOURCE}/fenster.txt TK_HELP_WINDOWS ENCODING UTF-8 REGEX "^[^#]")
set(TK_HELP_SHOTS)
foreach(line ${TK_HELP_WINDOWS})
  string(REGEX REPLACE "^.*\t" "" picture "${line}")
  list(APPEND TK_HELP_SHOTS ${TK_HELP_DIR}/shots/${picture})
endforeach()
list(REMOVE_DUPLICATES TK_HELP_SHOTS)

# The pictures need the program and the Wine prefix; they are taken again when the program changes.
add_custom_command(OUTPUT ${TK_HELP_SHOTS}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/help-shots.sh ${CMAKE_BINARY_DIR} ${TK_HELP_DIR}/shots
  DEPENDS hivekeep post_command ${TK_HELP_SOURCE}/fenster.txt ${CMAKE_SOURCE_DIR}/tools/help-shots.sh
          ${CMAKE_SOURCE_DIR}/tools/screenshot.sh ${CMAKE_SOURCE_DIR}/tools/wine-env.sh
  COMMENT "Taking the help document's pictures under Wine"
  USES_TERMINAL VERBATIM)

get_target_property(TK_PROGRAM_DIR hivekeep BINARY_DIR)
set(TK_HELP_PDF ${TK_PROGRAM_DIR}/hilfe.pdf)
add_custom_command(OUTPUT ${TK_HELP_PDF} ${TK_HELP_DIR}/hilfe.html
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make-help.sh ${TK_HELP_SOURCE} ${TK_HELP_DIR}/shots ${TK_HELP_DIR} ${TK_HELP_PDF}
  DEPENDS ${TK_HELP_SHOTS} ${TK_HELP_SOURCE}/hilfe.md ${TK_HELP_SOURCE}/hilfe.css ${CMAKE_SOURCE_DIR}/tools/make-help.sh
  COMMENT "Writing hilfe.pdf"
  VERBATIM)
add_custom_target(hilfe_pdf ALL DEPENDS ${TK_HELP_PDF})

add_test(NAME help_pdf COMMAND ${CMAKE_SOURCE_DIR}/tools/check-help.sh ${TK_HELP_PDF} ${TK_HELP_DIR}/hilfe.html
                                ${TK_HELP_SOURCE}/fenster.txt)
