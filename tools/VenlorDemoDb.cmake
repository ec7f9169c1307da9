# Builds the demo student-records database with isql-fb on the embedded engine:
#   cmake -DISQL=<isql-fb> -DSCRIPT=<venlor-demo.sql> -DOUTPUT=<file.fdb> [-DSTUDENTS=300] -P VenlorDemoDb.cmake
# The database is made under a temporary name and renamed at the end, so a failed run leaves no half database.
cmake_minimum_required(VERSION 3.25)
foreach(var ISQL SCRIPT OUTPUT)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
if(NOT STUDENTS)
    set(STUDENTS 300)
endif()
if(NOT STUDENTS MATCHES "^[0-9]+$")
    message(FATAL_ERROR "STUDENTS must be a number, not '${STUDENTS}'")
endif()

get_filename_component(dir "${OUTPUT}" DIRECTORY)
get_filename_component(name "${OUTPUT}" NAME)
set(work "${dir}/.${name}.work")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/lock")
set(temp "${work}/${name}")

file(READ "${SCRIPT}" body)
string(REPLACE "@STUDENTS@" "${STUDENTS}" body "${body}")
file(WRITE "${work}/create.sql"
    "set sql dialect 3;\ncreate database '${temp}' user 'SYSDBA' default character set WIN1251;\n${body}\n")

# The embedded engine keeps its locks in a folder of this run only; no server is involved.
set(ENV{FIREBIRD_LOCK} "${work}/lock")
execute_process(COMMAND "${ISQL}" -q -b -ch UTF8 -i "${work}/create.sql"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "isql-fb failed (${result}):\n${output}")
endif()
file(RENAME "${temp}" "${OUTPUT}")
file(REMOVE_RECURSE "${work}")
message(STATUS "Demo database ${OUTPUT}: ${STUDENTS} students")
