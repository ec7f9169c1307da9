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

# The template of the program's texts, to bring locale/ua/default.po up to date (msgmerge):
#   cmake --build build --target tallix_pot   ->   build/default.pot
# Translate("...") and SourceText("...") mark the texts; the test app.Catalogue uses the same keywords.
find_program(XGETTEXT_PROGRAM xgettext)
if(XGETTEXT_PROGRAM)
    file(GLOB_RECURSE TALLIX_TEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
    add_custom_target(tallix_pot
        COMMAND ${XGETTEXT_PROGRAM} --language=C++ --from-code=UTF-8 -k --keyword=Translate --keyword=SourceText
            --sort-by-file --no-wrap --package-name=Tallix -o ${CMAKE_BINARY_DIR}/default.pot ${TALLIX_TEXT_SOURCES}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        VERBATIM)
endif()
