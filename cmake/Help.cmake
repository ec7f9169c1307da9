# Copies the help pages beside the program.
file(GLOB_RECURSE TALLIX_HELP_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*)
set(TALLIX_HELP_OUT)
foreach(f ${TALLIX_HELP_FILES})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    add_custom_command(OUTPUT ${TALLIX_BIN_DIR}/${rel}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${TALLIX_BIN_DIR}/${rel}
        DEPENDS ${f} VERBATIM)
    list(APPEND TALLIX_HELP_OUT ${TALLIX_BIN_DIR}/${rel})
endforeach()
add_custom_target(tallix_help ALL DEPENDS ${TALLIX_HELP_OUT})
add_dependencies(tallix tallix_help)
