# zelmora_add_test(<dir>/tst_name.cpp [LIBS ...]): one executable per test file,
# linked to the libraries and to what the tests share, run headless.
function(zelmora_add_test source)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE zelmora_common_cfg Qt6::Test zelmora_test_support ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE ZELMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        ZELMORA_SOURCE_DIR="${ZELMORA_SOURCE_DIR}")
    if(zelmora_ui IN_LIST ARG_LIBS)
        zelmora_pch_test(${name} ON)
    else()
        zelmora_pch_test(${name} OFF)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 600)
endfunction()
