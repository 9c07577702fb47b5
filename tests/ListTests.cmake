# Run by ctest before it runs or lists tests (a TEST_INCLUDE_FILES entry of each test program):
# asks one test program for its test cases and adds each as a test of its own, named
# NAME.case. Set before including: ORVANE_NAME, ORVANE_PROGRAM, ORVANE_KIND (gtest or qtest),
# ORVANE_LABELS (a list) and ORVANE_PROPERTIES (more test properties, a list).
set(ENV{QT_QPA_PLATFORM} offscreen)
set(cases "")
if(NOT EXISTS "${ORVANE_PROGRAM}")
    set(listed "not built")
elseif(ORVANE_KIND STREQUAL "gtest")
    execute_process(COMMAND "${ORVANE_PROGRAM}" --gtest_list_tests
        OUTPUT_VARIABLE listing RESULT_VARIABLE listed ERROR_QUIET)
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " *#.*" "" line "${line}") # a parameter's description
        if(line MATCHES "^([^ ]+)\\.$")
            set(suite "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^ +([^ ]+)$")
            list(APPEND cases "${suite}.${CMAKE_MATCH_1}")
        endif()
    endforeach()
else()
    execute_process(COMMAND "${ORVANE_PROGRAM}" -functions
        OUTPUT_VARIABLE listing RESULT_VARIABLE listed ERROR_QUIET)
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
    foreach(function IN LISTS functions)
        string(REPLACE "()" "" function "${function}")
        list(APPEND cases "${function}")
    endforeach()
endif()

if(NOT listed EQUAL 0)
    # The program could not list its cases: one test that fails the same way says so.
    add_test("${ORVANE_NAME}.listing" "${ORVANE_PROGRAM}" --gtest_list_tests -functions)
    set_tests_properties("${ORVANE_NAME}.listing" PROPERTIES LABELS "${ORVANE_LABELS}")
endif()
foreach(case IN LISTS cases)
    if(ORVANE_KIND STREQUAL "gtest")
        add_test("${ORVANE_NAME}.${case}" "${ORVANE_PROGRAM}" "--gtest_filter=${case}")
    else()
        add_test("${ORVANE_NAME}.${case}" "${ORVANE_PROGRAM}" "${case}")
    endif()
    set_tests_properties("${ORVANE_NAME}.${case}" PROPERTIES LABELS "${ORVANE_LABELS}"
        ENVIRONMENT QT_QPA_PLATFORM=offscreen ${ORVANE_PROPERTIES})
endforeach()
