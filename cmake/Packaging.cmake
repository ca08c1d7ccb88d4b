# Installation and the Debian package.
#
#   cmake --install build --prefix /opt/yakka     # or the default /usr/local
#   scripts/package.sh                             # build/packages/yakka_3.10_amd64.deb
#
# The programs themselves are installed by their own directories; this file
# adds the manual pages, the demo system, the sysop's guide and the caller
# terminal, and describes the package.
include(GNUInstallDirs)

# The manual pages go in compressed, as Debian expects them; man reads them
# either way.
find_program(YAKKA_GZIP gzip REQUIRED)
set(yakka_man_pages yakka.1 yakkacfg.1 yakkatsr.1 yakkadrop.1 yakkacon.1 yakkamsg.1)
if(YAKKA_WEB)
  list(APPEND yakka_man_pages yakkaweb.1)
endif()
set(yakka_man_outputs)
foreach(page ${yakka_man_pages})
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${YAKKA_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND yakka_man_outputs ${output})
endforeach()
add_custom_target(yakka_man_pages ALL DEPENDS ${yakka_man_outputs})
install(FILES ${yakka_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The demo system, to be copied by the sysop before running the door on it
# (the door writes its log and the caller's record there).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/yakka/demo)
install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Door entries for each kind of host, to be copied and edited by the sysop.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        USE_SOURCE_PERMISSIONS)

# The caller's terminal on a pty lets a sysop try the door with a caller
# and without a modem. It is a helper, not a command of its own, so it
# stays out of the search path.
if(TARGET caller-terminal)
  install(TARGETS caller-terminal RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/yakka)
endif()

# --- The package as a service -------------------------------------------
# The web console's systemd unit, the run directory of the doors' console
# sockets (made at boot by systemd-tmpfiles), the licence, and the scripts
# that make the group yakka and the web console's user. The unit names the
# programs where this installation puts them, so it is written at install
# time, when the prefix is known (cpack installs under /usr).
if(YAKKA_WEB)
  install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(docdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/yakkaweb.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/yakkaweb.service.in\" \"\${unit}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")
  ")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/yakka.tmpfiles DESTINATION lib/tmpfiles.d RENAME yakka.conf)
# The web console's log rotation, for the system's logrotate: only in a
# system installation (the package's /usr), where the service runs.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL \"${CMAKE_SOURCE_DIR}/packaging/yakkaweb.logrotate\" DESTINATION /etc/logrotate.d
         RENAME yakkaweb FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The project's name stands in the Maintainer field until someone publishes
# the package: they set their own name and address here (or with
# -DYAKKA_PACKAGE_MAINTAINER=...); set before the changelog that it signs.
# A build tree configured before keeps the old placeholder in its cache.
if(YAKKA_PACKAGE_MAINTAINER STREQUAL "YAKKA developers <yakka@example.org>")
  unset(YAKKA_PACKAGE_MAINTAINER CACHE)
endif()
set(YAKKA_PACKAGE_MAINTAINER "YAKKA (to be set by whoever publishes the package) <yakka@localhost>"
    CACHE STRING "The Maintainer field of the Debian package: set by whoever publishes it")
# The package's history, signed by its maintainer, compressed as Debian
# keeps a native package's changelog.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${YAKKA_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(yakka_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian reports of the package that is meant so, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME yakka)
# A stripped program keeps the compilers' notes in .comment, of no use in a
# package; strip itself takes only the symbols.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program bin/yakka bin/yakkacfg bin/yakkatsr bin/yakkadrop bin/yakkacon bin/yakkaweb bin/yakkamsg
                    libexec/yakka/caller-terminal)
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\")
      if(EXISTS \"\${file}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()
")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm ${CMAKE_SOURCE_DIR}/packaging/postrm)
# The logrotate file under /etc is the sysop's to change: a conffile.
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# --- end of the package as a service -------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yakka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The YAKKA developers")
set(CPACK_PACKAGE_CONTACT ${YAKKA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sysop-chat door for RA-family bulletin-board systems")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Packages go to build/packages/ unless cpack -B says otherwise.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${YAKKA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the first line of the Description field; this is
# the long description beneath it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "YAKKA V${PROJECT_VERSION} is the chat door a caller starts to page the sysop of a BBS of
the RA family. It checks page hours, page limits and the ignore and VIP
lists, asks for a reason, yells with songs on the speaker and the keyboard
lights, and runs a full-screen or split-screen chat. Unanswered callers can
leave a message in the BBS's message base.
The caller's line may be a serial port, a pty or a telnet socket handed over
by the BBS; the sysop's console is any terminal or a Linux virtual console.
The package holds the door (yakka), its configuration utility (yakkacfg),
the resident reason viewer (yakkatsr), the door entry for DOOR32.SYS and
DOOR.SYS (yakkadrop), the sysop's console for running doors (yakkacon),
the web console (yakkaweb), the reader of the messages callers leave and
of the page history (yakkamsg), their manual pages and a demo system.")
# The libraries come from the binaries themselves (dpkg-shlibdeps), so the
# versions are those the build was linked against. Without dpkg-shlibdeps
# the list is given by hand.
find_program(YAKKA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(YAKKA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The scripts make the web console's user with adduser.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libc6, libstdc++6, libgcc-s1, libncursesw6, libtinfo6, libtelnet2, libasound2, libwebsockets17, libssl3, libcrypt1, libsqlite3-0")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tmux")

# A source package (make package_source) holds the sources alone.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
