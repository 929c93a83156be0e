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

# Shared test helpers live in a folder named testing/ below root and are linked into
# each of root's test executables. An optional third argument names another root's helper
# target whose helpers these tests use too (the game's tests use the engine's Lua fixtures).
function(ovra_add_folder_tests root lib)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*_test.cpp)
    file(GLOB_RECURSE helpers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/testing/*.cpp)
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
        target_compile_definitions(${helper_target} PRIVATE OVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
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
        target_compile_definitions(${target} PRIVATE
            OVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            OVRA_TESTDATA_DIR="${dir}/testdata")
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
            PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null;LC_ALL=C")
    endforeach()
endfunction()
