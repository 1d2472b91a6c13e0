# What Windows users get, from what `cmake --install` installs: korvel.exe,
# korvel-list.exe, the player's guide in Japanese and English and the licence,
# side by side. `cpack -G ZIP` packs them as korvel-<version>-win64.zip.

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
