# Warnings and sanitizers are interface targets that product and test code link,
# so that every target is built the same way.
add_library(korvel_warnings INTERFACE)
target_compile_options(korvel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough)
if(KORVEL_WERROR)
  target_compile_options(korvel_warnings INTERFACE -Werror)
endif()

add_library(korvel_sanitizers INTERFACE)
if(KORVEL_SANITIZE)
  target_compile_options(korvel_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(korvel_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

add_library(korvel_settings INTERFACE)
target_link_libraries(korvel_settings INTERFACE korvel_warnings korvel_sanitizers)
