# The last test of a CTest run: fails when a test wrote into the home and XDG folders that CTest
# hands every test in place of the user's own (a test keeps its files in temporary folders of its
# own), naming what appeared, and clears it so that the next run starts empty. The caches the
# graphics and font libraries keep in the cache folder are theirs, not a test's (a GPU driver
# keeps its compiled shaders there), and stay.
#
#     cmake -DTEST_HOME=<folder> -P CheckTestHome.cmake

cmake_minimum_required(VERSION 3.20)
if(NOT TEST_HOME)
    message(FATAL_ERROR "CheckTestHome.cmake needs -DTEST_HOME=<folder>")
endif()
set(roots home config data cache)
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${TEST_HOME} ${TEST_HOME}/*)
set(written "")
foreach(entry ${entries})
    if(entry IN_LIST roots OR entry MATCHES "^cache/(mesa_shader_cache|fontconfig)")
        continue()
    endif()
    list(APPEND written ${entry})
endforeach()
if(NOT written)
    return()
endif()
# Named by the files and the empty folders that appeared, not every folder on their way.
list(SORT written)
set(leaves "")
set(top "")
foreach(entry ${written})
    set(inner FALSE)
    foreach(other ${written})
        string(FIND "${other}" "${entry}/" at)
        if(at EQUAL 0)
            set(inner TRUE)
            break()
        endif()
    endforeach()
    if(NOT inner)
        list(APPEND leaves "    ${entry}")
    endif()
    # What lies directly in a root (or beside the roots) goes, with everything below it.
    if(entry MATCHES "^[^/]+(/[^/]+)?$")
        list(APPEND top ${TEST_HOME}/${entry})
    endif()
endforeach()
file(REMOVE_RECURSE ${top})
list(JOIN leaves "\n" listed)
message(FATAL_ERROR "Tests wrote into the home and XDG folders that stand in for the user's own "
                    "(${TEST_HOME}); give those tests temporary folders of their own:\n${listed}")
