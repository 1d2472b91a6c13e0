# The Debian package: `cpack` in a build folder makes korvel_<version>_<arch>.deb
# from what `cmake --install` installs (scripts/package does it all).

# Debian wants a Maintainer in every package. Without KORVEL_PACKAGE_CONTACT
# (cmake/ProjectLinks.cmake) the field says that nobody was named, on the
# .invalid domain that is reserved for addresses that reach no one.
if(KORVEL_PACKAGE_CONTACT STREQUAL "")
  set(korvel_maintainer "Unnamed packager <nobody@packager.invalid>")
else()
  set(korvel_maintainer "${KORVEL_PACKAGE_CONTACT}")
endif()

# korvel_rfc2822_date(<out-var> <YYYY-MM-DD>): the date as Debian changelogs
# write it, such as "Tue, 15 Dec 2026 00:00:00 +0000".
function(korvel_rfc2822_date out_var date)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" valid "${date}")
  if(NOT valid)
    message(FATAL_ERROR "Not a YYYY-MM-DD date: '${date}'")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  # Day of the week (0 Sunday) by Sakamoto's method.
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET month_offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out_var} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# /usr/share/doc/korvel/copyright: LICENSE in Debian's machine-readable format.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" unused "${license}")
set(copyright_holder ${CMAKE_MATCH_1})
string(FIND "${license}" "Permission is hereby granted" terms_start)
string(SUBSTRING "${license}" ${terms_start} -1 license_terms)
string(STRIP "${license_terms}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
# Upstream-Contact and Source are optional: each is there only when known.
set(copyright_header "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: KORVEL")
if(NOT KORVEL_BUGTRACKER STREQUAL "")
  string(APPEND copyright_header "\nUpstream-Contact: ${KORVEL_BUGTRACKER}")
endif()
if(NOT KORVEL_HOMEPAGE STREQUAL "")
  string(APPEND copyright_header "\nSource: ${KORVEL_HOMEPAGE}")
endif()
set(copyright "${copyright_header}

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${license_terms}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/copyright CONTENT "@copyright@\n" @ONLY)

# /usr/share/doc/korvel/changelog.gz: one entry per release of the AppStream
# data, whose newest must be project()'s version.
set(metainfo ${PROJECT_SOURCE_DIR}/res/io.github.korvel.Korvel.metainfo.xml.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${metainfo})
file(READ ${metainfo} metainfo_text)
string(REGEX MATCHALL "<release version=\"[^\"]+\" date=\"[^\"]+\"" releases "${metainfo_text}")
if(NOT releases)
  message(FATAL_ERROR "${metainfo} lists no <release version=... date=...>")
endif()
set(changelog "")
foreach(release IN LISTS releases)
  string(REGEX MATCH "version=\"([^\"]+)\" date=\"([^\"]+)\"" unused "${release}")
  set(version ${CMAKE_MATCH_1})
  korvel_rfc2822_date(date ${CMAKE_MATCH_2})
  if(NOT changelog AND NOT version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The newest release in ${metainfo} is ${version}, but project() "
      "says ${PROJECT_VERSION}: add a <release> for ${PROJECT_VERSION} there first")
  endif()
  string(APPEND changelog "korvel (${version}) unstable; urgency=medium

  * Release ${version}: its notes are in
    /usr/share/metainfo/io.github.korvel.Korvel.metainfo.xml.

 -- ${korvel_maintainer}  ${date}

")
endforeach()
string(STRIP "${changelog}" changelog)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog CONTENT "@changelog@\n" @ONLY)

korvel_gzip(compressed_changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_target(korvel_changelog ALL DEPENDS ${compressed_changelog})
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${compressed_changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvel)

set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VENDOR "The KORVEL developers")
set(CPACK_PACKAGE_CONTACT ${korvel_maintainer})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HTML catalogue page of a folder of BMS charts")
set(CPACK_PACKAGE_DESCRIPTION
  "KORVEL turns a folder of BMS rhythm-game charts into one catalogue page. It
finds the charts below the folder, reads each chart's genre, title, play level
and artist, optionally its clear mark from the folder's clear.dat, and writes
an HTML page (Shift_JIS) with one table row per chart, the play level drawn as
a star gauge, optionally one table per juke.

The package holds the Japanese-language window korvel and the command-line
list maker korvel-list, for scripts and machines without a display.")
if(NOT KORVEL_HOMEPAGE STREQUAL "")
  set(CPACK_PACKAGE_HOMEPAGE_URL ${KORVEL_HOMEPAGE})
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the libraries the binaries link, from dpkg-shlibdeps
# (libqt6gui6 brings the X11 platform plugin).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KORVEL_BUILD_UI)
  # The window's texts are Japanese, and so are Qt's own choosers and buttons
  # with Qt's translations (dpkg-shlibdeps adds the libraries after these).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk")
endif()

include(CPack)
