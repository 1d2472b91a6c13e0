# What Windows users get, from what `cmake --install` installs: korvel.exe,
# korvel-list.exe, the player's guide in Japanese and English and the licence,
# side by side.
#   cpack -G ZIP                      korvel-<version>-win64.zip
#   cmake --build . -t korvel_setup   korvel-<version>-setup.exe (NSIS)

# korvel_windows_text(<out-var> <source> <name> [BOM]): the text file `source`
# as Notepad of any Windows version shows it, written to the build folder as
# `name`: CR LF line ends, and with BOM a UTF-8 byte-order mark (without one,
# Notepad before Windows 10 1903 reads UTF-8 as the ANSI code page).
function(korvel_windows_text out_var source name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(bom "")
  if(ARGN STREQUAL "BOM")
    string(ASCII 239 187 191 bom)
  endif()
  set(copy ${PROJECT_BINARY_DIR}/windows-text/${name})
  file(WRITE ${copy} "${bom}${text}")
  set(${out_var} ${copy} PARENT_SCOPE)
endfunction()

korvel_windows_text(guide_ja ${PROJECT_SOURCE_DIR}/doc/guide-ja.txt guide-ja.txt BOM)
korvel_windows_text(guide_en ${PROJECT_SOURCE_DIR}/doc/guide-en.txt guide-en.txt BOM)
korvel_windows_text(license ${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
install(FILES ${guide_ja} ${guide_en} ${license} DESTINATION .)

set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VENDOR "The KORVEL developers")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME korvel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The installer: the build installed (stripped) into a folder of its own,
# packed by makensis with res/win32/korvel-setup.nsi.
find_program(MAKENSIS_EXECUTABLE makensis)
if(MAKENSIS_EXECUTABLE)
  set(setup ${PROJECT_BINARY_DIR}/korvel-${PROJECT_VERSION}-setup.exe)
  set(staging ${PROJECT_BINARY_DIR}/setup-staging)
  set(script ${PROJECT_SOURCE_DIR}/res/win32/korvel-setup.nsi)
  # The program icon, which ui/ makes for korvel.exe.
  set(icon ${PROJECT_BINARY_DIR}/ui/korvel.ico)
  set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} 0 0)
  if(NOT PROJECT_VERSION_PATCH STREQUAL "")
    list(REMOVE_AT version_parts 2)
    list(INSERT version_parts 2 ${PROJECT_VERSION_PATCH})
  endif()
  list(JOIN version_parts "." version_quad)
  set(links "")
  if(NOT KORVEL_HOMEPAGE STREQUAL "")
    list(APPEND links "-DHOMEPAGE=${KORVEL_HOMEPAGE}")
  endif()
  if(NOT KORVEL_BUGTRACKER STREQUAL "")
    list(APPEND links "-DBUGTRACKER=${KORVEL_BUGTRACKER}")
  endif()
  add_custom_command(OUTPUT ${setup}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${staging} --strip
    COMMAND ${MAKENSIS_EXECUTABLE} -V2 -WX -INPUTCHARSET UTF8
      -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${version_quad}
      -DSTAGING=${staging} -DICON=${icon} -DOUTFILE=${setup} ${links}
      ${script}
    DEPENDS korvel korvel-list ${script} ${guide_ja} ${guide_en} ${license}
    COMMENT "Making korvel-${PROJECT_VERSION}-setup.exe"
    VERBATIM)
  add_custom_target(korvel_setup DEPENDS ${setup})
endif()
