# Builds the gettext catalogues locale/<code>/<domain>.po into <bin>/locale/<code>/LC_MESSAGES/<domain>.mo
find_program(MSGFMT_PROGRAM msgfmt REQUIRED)
file(GLOB TALLIX_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/locale/*/*.po)
set(TALLIX_MO_FILES)
foreach(po ${TALLIX_PO_FILES})
    get_filename_component(domain ${po} NAME_WE)
    get_filename_component(langdir ${po} DIRECTORY)
    get_filename_component(lang ${langdir} NAME)
    set(mo ${TALLIX_BIN_DIR}/locale/${lang}/LC_MESSAGES/${domain}.mo)
    add_custom_command(OUTPUT ${mo}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TALLIX_BIN_DIR}/locale/${lang}/LC_MESSAGES
        COMMAND ${MSGFMT_PROGRAM} --check-format -o ${mo} ${po}
        DEPENDS ${po} VERBATIM)
    list(APPEND TALLIX_MO_FILES ${mo})
endforeach()
add_custom_target(tallix_locale ALL DEPENDS ${TALLIX_MO_FILES})
add_dependencies(tallix tallix_locale)
