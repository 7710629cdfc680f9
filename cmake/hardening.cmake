# The distribution's hardening for every program of the build: position-independent executables,
# the stack protector, format checks, relocations read-only and bound at start (-z relro -z now)
# and, in the optimised builds without a sanitizer, the fortified libc functions. The flags are
# those of dpkg-buildflags with every hardening feature on where it is installed, else these.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(hardening_CPPFLAGS -D_FORTIFY_SOURCE=2)
set(hardening_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
set(hardening_LDFLAGS -Wl,-z,relro -Wl,-z,now)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${DPKG_BUILDFLAGS} --get ${kind} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # Optimisation and debugging information belong to the build type, and the prefix maps
    # name the directory dpkg-buildflags ran in.
    list(FILTER flags EXCLUDE REGEX "^-(O|g|f[a-z-]*prefix-map=)")
    set(hardening_${kind} ${flags})
  endforeach()
endif()

set(fortify ${hardening_CPPFLAGS})
list(FILTER fortify INCLUDE REGEX "_FORTIFY_SOURCE")
list(FILTER hardening_CPPFLAGS EXCLUDE REGEX "_FORTIFY_SOURCE")
add_compile_options(${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
add_link_options(${hardening_LDFLAGS})
# The sanitizers intercept the very libc functions that fortifying replaces, and an unoptimised
# build cannot fortify at all (glibc warns, and warnings are errors). HARBELIN_FORTIFIED is the
# condition, as a generator expression.
set(HARBELIN_FORTIFIED 0)
if(NOT HARBELIN_SANITIZE AND NOT HARBELIN_TSAN AND NOT HARBELIN_FUZZ)
  set(HARBELIN_FORTIFIED "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
endif()
add_compile_options("$<${HARBELIN_FORTIFIED}:${fortify}>")
