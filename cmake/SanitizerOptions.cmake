# The sanitizer and fuzzing options and the debug information that goes with them, each in the
# cache and read from there alone, so the value the cache shows is the value the tree builds with.
# Included by the top CMakeLists.txt; cmake/SanitizerOptions_test.py configures it on its own.

# An option whose default is another's value follows that value at every configure, not only the
# tree's first, until it is set by hand: the value last derived is kept in an internal entry
# (NAME_DERIVED), and a cached value that differs from it, or one given before any was derived,
# was set by hand and stays. A value given by hand that equals the derived one cannot be told
# from it and still follows.
function(ovra_derived_option name doc parent)
    if(${parent})
        set(derived ON)
    else()
        set(derived OFF)
    endif()
    set(follows FALSE)
    if(NOT DEFINED CACHE{${name}})
        set(follows TRUE)
    elseif(DEFINED CACHE{${name}_DERIVED})
        # Compared as truth values: -DNAME=1 and ON are the same setting.
        if((${name} AND ${name}_DERIVED) OR (NOT ${name} AND NOT ${name}_DERIVED))
            set(follows TRUE)
        endif()
    endif()
    if(follows)
        set(${name} ${derived} CACHE BOOL "${doc}" FORCE)
        set(${name}_DERIVED ${derived} CACHE INTERNAL "The value ${name} was last given from ${parent}")
    else()
        # Set by hand: the entry keeps its type and help text, and no derived value is kept.
        set(${name} ${${name}} CACHE BOOL "${doc}" FORCE)
        unset(${name}_DERIVED CACHE)
    endif()
endfunction()

# The fuzz programs need the sanitizers: OVRA_FUZZ turns OVRA_SANITIZE on, with a word, even
# where it was set off by hand.
option(OVRA_FUZZ "Build the libFuzzer targets (clang), with the sanitizers" OFF)
ovra_derived_option(OVRA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OVRA_FUZZ)
if(OVRA_FUZZ AND NOT OVRA_SANITIZE)
    message(STATUS "OVRA_FUZZ needs the sanitizers: OVRA_SANITIZE is turned on")
    set(OVRA_SANITIZE ON CACHE BOOL "Build with AddressSanitizer and UndefinedBehaviorSanitizer" FORCE)
endif()
# CI reads a failure's file and line and never steps through the program in a debugger: its play
# tree (the Makefile turns this on when CI is set) compiles in a minute and a half less on two
# cores with line tables only. A developer's tree keeps full debug information. A sanitizer tree
# has line tables only unless configured otherwise: a report needs no more to name file, line and
# function, and with full debug information and position-independent programs (a dynamic
# relocation for every one of the checks' source locations) its test programs took 14 GB, more
# than a CI machine's disk sometimes has to spare after the other trees.
ovra_derived_option(OVRA_LINE_TABLES_ONLY "Debug information of line tables only (file, line and function)"
                    OVRA_SANITIZE)
