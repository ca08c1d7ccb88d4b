# The hardening Debian builds its packages with: fortified functions, the
# stack protector, a read-only relocation table bound at start-up, and
# position-independent executables, as dpkg-buildflags gives them for
# hardening=+all. On by default where dpkg-buildflags is found and the build
# optimizes (fortification needs it); the sanitizers replace it.
find_program(YAKKA_DPKG_BUILDFLAGS dpkg-buildflags)
set(yakka_harden_default OFF)
if(YAKKA_DPKG_BUILDFLAGS AND NOT YAKKA_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(yakka_harden_default ON)
endif()
option(YAKKA_HARDEN "Build with the hardening flags of dpkg-buildflags" ${yakka_harden_default})

if(YAKKA_HARDEN)
  if(NOT YAKKA_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "YAKKA_HARDEN needs dpkg-buildflags (package dpkg-dev)")
  endif()
  function(yakka_buildflags name out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${YAKKA_DPKG_BUILDFLAGS} --get ${name}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  yakka_buildflags(CPPFLAGS yakka_cppflags)
  yakka_buildflags(CFLAGS yakka_cflags)
  yakka_buildflags(CXXFLAGS yakka_cxxflags)
  yakka_buildflags(LDFLAGS yakka_ldflags)
  add_compile_options(${yakka_cppflags} "$<$<COMPILE_LANGUAGE:C>:${yakka_cflags}>"
                      "$<$<COMPILE_LANGUAGE:CXX>:${yakka_cxxflags}>")
  add_link_options(${yakka_ldflags})
  # The executables are PIE; their static libraries must be built to match.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
