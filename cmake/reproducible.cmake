# Byte-for-byte reproducible images: the same commit built with the same
# toolchain gives the same executable in any folder, at any time, so that an
# administrator can check a copy by building it again and comparing digests.

# No link time stamp in the PE header (0 instead of the clock).
add_link_options(-Wl,--no-insert-timestamp)

# No build folder in the image: file names that reach it (assertions, debug
# sections before stripping) are written relative to a fixed name. GCC tries
# the last map first, so the build tree, which may lie inside the source tree,
# comes last.
add_compile_options(
  $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=remedex>
  $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=remedex-build>)

# Static libraries without member dates, owners or modes (ar's D modifier), so
# that they, too, depend only on their objects.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()
