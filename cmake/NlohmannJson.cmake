# korvel_json: nlohmann-json (Debian's nlohmann-json3-dev), header-only, for
# the engine's JSON outputs and the tests that read them back.
#
# The Linux build takes the package as CMake finds it. The MinGW build must
# not search /usr/include, where glibc's headers would stand in for its own:
# it gets an include folder of its own in the build tree that holds nothing
# but a link to the package's headers.
add_library(korvel_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  find_path(KORVEL_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp
    PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KORVEL_NLOHMANN_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
  endif()
  set(korvel_json_include ${PROJECT_BINARY_DIR}/nlohmann-json-include)
  file(MAKE_DIRECTORY ${korvel_json_include})
  file(CREATE_LINK ${KORVEL_NLOHMANN_JSON_INCLUDE}/nlohmann ${korvel_json_include}/nlohmann
    SYMBOLIC)
  target_include_directories(korvel_json SYSTEM INTERFACE ${korvel_json_include})
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  target_link_libraries(korvel_json INTERFACE nlohmann_json::nlohmann_json)
endif()
