# The warnings every target of ours is built with, and the sanitizers a build may add.

# One warning set for the folder libraries, the program, the tests and the benchmarks: they
# link this target. The toolkit's and the libraries' headers come in as system headers, so
# what is reported is always our own code.
option(VEXA_WERROR "Treat warnings as errors (CI turns this on)" OFF)
add_library(vexa_warnings INTERFACE)
target_compile_options(vexa_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wpedantic
  -Wnon-virtual-dtor -Woverloaded-virtual -Wsuggest-override -Wcast-align -Wcast-qual
  -Wdouble-promotion -Wformat=2 -Wundef -Wredundant-decls -Wextra-semi -Wmismatched-tags
  -Wvla -Wdeprecated-copy-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vexa_warnings INTERFACE
    -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
endif()
if(VEXA_WERROR)
  target_compile_options(vexa_warnings INTERFACE -Werror)
endif()

# VEXA_SANITIZE=address (AddressSanitizer with UndefinedBehaviorSanitizer) or thread
# (ThreadSanitizer): every object and every link of the build, so that no call crosses into
# code built without it. A fault stops the program, so a test that meets one fails.
set(VEXA_SANITIZE "" CACHE STRING "Sanitizers to build with: address (with undefined) or thread")
set_property(CACHE VEXA_SANITIZE PROPERTY STRINGS "" address thread)
if(VEXA_SANITIZE STREQUAL "address")
  set(vexa_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
elseif(VEXA_SANITIZE STREQUAL "thread")
  set(vexa_sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VEXA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VEXA_SANITIZE is address, thread or empty, not \"${VEXA_SANITIZE}\"")
endif()
if(vexa_sanitize_flags)
  # -O1 -g1: about half the build time of -O2 -g, and the reports still name file and line.
  add_compile_options(${vexa_sanitize_flags} -O1 -g1)
  add_link_options(${vexa_sanitize_flags})
endif()
