# Qt Test compiles each test's build and source folders into it for
# QFINDTESTDATA, which no test uses. Without them a test compiles alike in
# every build folder and clone, so ccache's result and the precompiled header
# serve them all.
get_target_property(test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS ${test_definitions})

# zelmora_add_test(<dir>/tst_name.cpp [TREE_FILES] [LIBS ...]): one executable
# per test file, linked to the libraries and to what the tests share, run
# headless. TREE_FILES compiles in where the tree is (ZELMORA_SOURCE_DIR) and
# the folder's data/ (ZELMORA_TEST_DATA_DIR), only for the tests that read
# them, as these paths keep a test's compile from being shared between clones.
function(zelmora_add_test source)
    cmake_parse_arguments(ARG "TREE_FILES" "" "LIBS" ${ARGN})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE zelmora_common_cfg Qt6::Test zelmora_test_support ${ARG_LIBS})
    if(ARG_TREE_FILES)
        target_compile_definitions(${name} PRIVATE ZELMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
            ZELMORA_SOURCE_DIR="${ZELMORA_SOURCE_DIR}")
    endif()
    if(zelmora_ui IN_LIST ARG_LIBS)
        zelmora_pch_test(${name} ON)
    else()
        zelmora_pch_test(${name} OFF)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 600)
endfunction()
