# Where the project is found and who packs it: facts only whoever publishes a
# build knows, so they are cache variables, empty unless given (see
# doc/packaging.md). An empty one is left out of the AppStream data and the
# Debian package rather than guessed.

set(KORVEL_HOMEPAGE "" CACHE STRING
  "Homepage URL: AppStream homepage, the package's Homepage, the copyright's Source")
set(KORVEL_BUGTRACKER "" CACHE STRING
  "Bug-tracker URL: AppStream bugtracker, the copyright's Upstream-Contact")
set(KORVEL_SCREENSHOT_URL "" CACHE STRING
  "URL of the published doc/korvel-window.png: the AppStream screenshot")
set(KORVEL_PACKAGE_CONTACT "" CACHE STRING
  "Maintainer of the Debian package, as 'Name <address>'")

# korvel_xml_text(<out-var> <text>): `text` escaped for XML content.
function(korvel_xml_text out_var text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# korvel_configure_metainfo(<out-var>): writes the AppStream data with the
# links that were given into the build folder; its path into <out-var>.
function(korvel_configure_metainfo out_var)
  set(KORVEL_METAINFO_URLS "")
  if(NOT KORVEL_HOMEPAGE STREQUAL "")
    korvel_xml_text(url "${KORVEL_HOMEPAGE}")
    string(APPEND KORVEL_METAINFO_URLS "  <url type=\"homepage\">${url}</url>\n")
  endif()
  if(NOT KORVEL_BUGTRACKER STREQUAL "")
    korvel_xml_text(url "${KORVEL_BUGTRACKER}")
    string(APPEND KORVEL_METAINFO_URLS "  <url type=\"bugtracker\">${url}</url>\n")
  endif()
  set(KORVEL_METAINFO_SCREENSHOTS "")
  if(NOT KORVEL_SCREENSHOT_URL STREQUAL "")
    korvel_xml_text(image "${KORVEL_SCREENSHOT_URL}")
    set(KORVEL_METAINFO_SCREENSHOTS "  <screenshots>
    <screenshot type=\"default\">
      <caption>The window after a search of the sample collection</caption>
      <image>${image}</image>
    </screenshot>
  </screenshots>

")
  endif()
  set(metainfo ${PROJECT_BINARY_DIR}/generated/io.github.korvel.Korvel.metainfo.xml)
  configure_file(${PROJECT_SOURCE_DIR}/res/io.github.korvel.Korvel.metainfo.xml.in ${metainfo}
    @ONLY)
  set(${out_var} ${metainfo} PARENT_SCOPE)
endfunction()
