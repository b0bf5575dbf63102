# The settings every project of this tree builds with: the programs' (the
# top-level CMakeLists.txt) and the fuzzers' (tests/fuzz), which include this
# file after their project().
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_STANDARD_REQUIRED ON)
set(CMAKE_C_EXTENSIONS OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# The X headers' strings are const for C++.
add_compile_definitions(_CONST_X_STRING)

find_package(PkgConfig REQUIRED)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XT REQUIRED IMPORTED_TARGET xt)

# tallyrod_warnings(DIR): the warnings on each target that compiles code,
# made in DIR and the directories below it; called once all are made, so
# that none is missed and nothing outside the project (a consumer's own
# build, a test's compiler call) inherits them as flags.
function(tallyrod_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE -Wall -Wextra)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    tallyrod_warnings(${subdirectory})
  endforeach()
endfunction()
