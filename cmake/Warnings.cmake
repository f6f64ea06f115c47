# Warnings as errors on our own code only; third-party headers come in as SYSTEM.
function(zavru_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-unused-parameter -Wno-missing-field-initializers
    # GCC 12 reports moves of std::variant members as maybe-uninitialized, and std::string appends as
    # overlapping copies, at -O2 and above: false alarms.
    -Wno-maybe-uninitialized -Wno-restrict)
endfunction()

# Libraries whose modules register themselves at static initialisation must be linked whole,
# or the linker drops the registrations nobody references.
function(zavru_link_whole target)
  # Link only the top layer (it brings the others once) and mark every layer whole.
  list(GET ARGN 0 top)
  target_link_libraries(${target} PRIVATE ${top})
  foreach(lib IN LISTS ARGN)
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()
