# Helpers that turn the folder layout into targets: sources are found by glob so a
# new file needs no edit here, tests are the *_test.cpp files beside the code.

function(ovra_collect_sources out root)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${root}/*.cpp ${CMAKE_SOURCE_DIR}/${root}/*.c)
    list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "/testdata/")
    list(FILTER sources EXCLUDE REGEX "/testing/")
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Test code is glue around the engine, which keeps its optimisation and full debug information:
# compiled unoptimised with line tables only, the test programs build in about half the time of
# -O2 (a fifth less than at -O1, and the tests' run time is no longer for it) and their failures
# still name file and line.
set(OVRA_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-O0>" "$<$<CONFIG:RelWithDebInfo,Debug>:-g1>")

# GoogleTest and the standard headers the tests share take a few seconds of every test batch's
# compiler run to read: they are compiled once into a precompiled header that every test target
# reuses (ovra_use_test_pch). ccache caches both the header and the objects built with it when
# told that the header's macros and time stamps may be taken as they are (and, for clang, when
# the header holds no time stamp of its own).
set(OVRA_TEST_PCH_HEADERS <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <utility> <vector>)
function(ovra_add_test_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/ovra_test_pch.cpp CONTENT "// The test targets' shared precompiled header.\n")
    add_library(ovra_test_pch OBJECT ${CMAKE_BINARY_DIR}/ovra_test_pch.cpp)
    # The same flags as the test programs (SDL's _REENTRANT among them), or GCC refuses the header.
    target_link_libraries(ovra_test_pch PRIVATE ovra_deps_base GTest::gtest)
    target_compile_options(ovra_test_pch PRIVATE ${OVRA_TEST_COMPILE_OPTIONS})
    target_precompile_headers(ovra_test_pch PRIVATE ${OVRA_TEST_PCH_HEADERS})
    target_compile_options(ovra_test_pch PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
    ovra_test_pch_launcher(ovra_test_pch)
endfunction()
function(ovra_test_pch_launcher target)
    if(CCACHE_PROGRAM)
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
            "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
    endif()
endfunction()
function(ovra_use_test_pch target)
    target_precompile_headers(${target} REUSE_FROM ovra_test_pch)
    ovra_test_pch_launcher(${target})
endfunction()

# Shared test helpers live in a folder named testing/ below root and are linked into
# each of root's test executables. An optional third argument names another root's helper
# target whose helpers these tests use too (the game's tests use the engine's Lua fixtures).
function(ovra_add_folder_tests root lib)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*_test.cpp)
    file(GLOB_RECURSE helpers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/testing/*.cpp)
    # A helper's own test sits beside it and is a test program's, not every program's.
    list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
    # Keeping the GL driver loaded only serves the leak checker of the sanitizer build.
    if(NOT OVRA_SANITIZE)
        list(FILTER helpers EXCLUDE REGEX "/KeepGlDriversLoaded\\.cpp$")
    endif()
    set(helper_objects "")
    if(helpers)
        # Built once and linked into every test program of the root (an object library keeps
        # the helpers' static initialisers, which a static library could drop).
        string(REPLACE "/" "_" helper_target ${root}_testing)
        add_library(${helper_target} OBJECT ${helpers})
        target_link_libraries(${helper_target} PUBLIC ${lib} ovra_test_deps GTest::gtest GTest::gmock)
        target_include_directories(${helper_target} PRIVATE ${CMAKE_SOURCE_DIR}/${root})
        target_compile_options(${helper_target} PRIVATE ${OVRA_TEST_COMPILE_OPTIONS})
        target_compile_definitions(${helper_target} PRIVATE OVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
        ovra_use_test_pch(${helper_target})
        set(helper_objects $<TARGET_OBJECTS:${helper_target}>)
    endif()
    if(ARGC GREATER 2)
        list(APPEND helper_objects $<TARGET_OBJECTS:${ARGV2}>)
    endif()
    set(folders "")
    foreach(test ${tests})
        get_filename_component(dir ${test} DIRECTORY)
        list(APPEND folders ${dir})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    foreach(dir ${folders})
        file(GLOB folder_tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
        string(REPLACE "/" "_" name ${rel})
        set(target ${name}_tests)
        add_executable(${target} ${folder_tests} ${helper_objects})
        target_link_libraries(${target} PRIVATE ${lib} ovra_test_deps GTest::gtest GTest::gmock GTest::gtest_main)
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/${root})
        target_compile_options(${target} PRIVATE ${OVRA_TEST_COMPILE_OPTIONS})
        target_compile_definitions(${target} PRIVATE
            OVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            OVRA_TESTDATA_DIR="${dir}/testdata")
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        ovra_use_test_pch(${target})
        ovra_add_test_shards(${target} "${folder_tests}")
    endforeach()
endfunction()

# A folder's test program runs in a few shards, each one CTest test, instead of one process per
# test case: starting a large test program costs more than most of its cases (most of all under
# the sanitizers), and the shards still spread a folder's long cases over the cores. A failing
# shard's output names the failing cases; run the program with --gtest_filter to repeat one.
set(OVRA_TESTS_PER_SHARD 25)
# A program whose cases play the game through whole days takes fewer cases per shard: a shard
# lasts as long as its cases together, and every shard has the one TIMEOUT below. The front
# end's scripted days and screen walks take seconds to half a minute each on a busy machine now
# that their frames fill one pixel (they took one to four minutes drawn whole), longer under the
# sanitizers; gtest deals the cases out in turn, so at 5 a shard seldom holds two of the long ones.
# OVRA_TESTS_PER_SHARD_<program> sets the number for a program.
set(OVRA_TESTS_PER_SHARD_game_frontend_tests 5)
# CTest starts the dearest tests first (COST; a fresh tree has no timings of its own), so the
# long ones do not come last on two cores: a shard costs its program's case count, times the
# weight of a program whose cases are whole days. The playtest's week is minutes long in a
# program of five cases: by its count alone it started last and ran alone at the end.
set(OVRA_TEST_COST_WEIGHT_game_frontend_tests 20)
set(OVRA_TEST_COST_WEIGHT_game_playtest_tests 1000)
function(ovra_add_test_shards target sources)
    set(count 0)
    foreach(src ${sources})
        file(STRINGS ${src} cases REGEX "^(TEST|TEST_F|TYPED_TEST)\\(")
        list(LENGTH cases n)
        math(EXPR count "${count} + ${n}")
    endforeach()
    set(per_shard ${OVRA_TESTS_PER_SHARD})
    if(DEFINED OVRA_TESTS_PER_SHARD_${target})
        set(per_shard ${OVRA_TESTS_PER_SHARD_${target}})
    endif()
    math(EXPR shards "(${count} + ${per_shard} - 1) / ${per_shard}")
    if(shards LESS 1)
        set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    set(cost ${count})
    if(DEFINED OVRA_TEST_COST_WEIGHT_${target})
        math(EXPR cost "${count} * ${OVRA_TEST_COST_WEIGHT_${target}}")
    endif()
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(name ${target}.${number}of${shards})
        add_test(NAME ${name} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null;LC_ALL=C;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
            TIMEOUT 1200
            COST ${cost})
    endforeach()
endfunction()

# Every test runs with HOME and the XDG configuration, data and cache folders in the build tree
# rather than the user's: a test that saved settings or players without folders of its own wrote
# among the developer's own saves, one game id away from the game's. The last test of a run,
# test_home_untouched, fails naming what appeared there (cmake/CheckTestHome.cmake); ctest -R
# brings it and the first one along. Each folder that adds tests ends with ovra_use_test_environment().
set(OVRA_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
function(ovra_add_test_home_checks)
    add_test(NAME test_home_prepare COMMAND ${CMAKE_COMMAND} -E make_directory
        ${OVRA_TEST_HOME}/home ${OVRA_TEST_HOME}/config ${OVRA_TEST_HOME}/data ${OVRA_TEST_HOME}/cache)
    add_test(NAME test_home_untouched
        COMMAND ${CMAKE_COMMAND} -DTEST_HOME=${OVRA_TEST_HOME} -P ${CMAKE_SOURCE_DIR}/cmake/CheckTestHome.cmake)
    set_tests_properties(test_home_prepare PROPERTIES FIXTURES_SETUP test_home)
    set_tests_properties(test_home_untouched PROPERTIES FIXTURES_CLEANUP test_home)
endfunction()

# The folders above for every test the calling folder has added so far, and software GL that
# rasterises on the thread that draws (LP_NUM_THREADS=0): with three suites side by side,
# llvmpipe's rasteriser threads once hung a screen walk for good (one of them stuck signalling a
# fence whose memory was already reused), and with every core busy they drew no faster.
function(ovra_use_test_environment)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test ${tests})
        if(test MATCHES "^test_home_")
            continue()
        endif()
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
            HOME=${OVRA_TEST_HOME}/home XDG_CONFIG_HOME=${OVRA_TEST_HOME}/config
            XDG_DATA_HOME=${OVRA_TEST_HOME}/data XDG_CACHE_HOME=${OVRA_TEST_HOME}/cache)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT LP_NUM_THREADS=0)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED test_home)
    endforeach()
endfunction()
