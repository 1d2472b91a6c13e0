# korvel_gzip(<out-var> <file>...): build rules that compress each file to
# <name>.gz in the current binary folder, as Debian installs manual pages and
# changelogs. gzip -9n keeps no name or time stamp, so the bytes depend on the
# text alone. <out-var> receives the .gz paths; a target must depend on them.
find_program(GZIP_EXECUTABLE gzip REQUIRED)

function(korvel_gzip out_var)
  set(outputs)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    get_filename_component(source ${file} ABSOLUTE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${name}
      COMMAND ${GZIP_EXECUTABLE} -9nf ${name}
      DEPENDS ${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
