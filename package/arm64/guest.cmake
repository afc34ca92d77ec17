# Included by package/CMakeLists.txt. On an x86-64 build machine: what an aarch64 console (the
# Raspberry Pi build's pico8_64) needs to run on a PC through qemu, all of it built here:
#   TINDRAL_ARM64_GUEST_DIR   the guest root's libraries (usr/lib), from Debian arm64 packages;
#                             TINDRAL_ARM64_GUEST_STAMP is written once they are unpacked
#   TINDRAL_ARM64_SHIM        the shim, cross-built for aarch64
#   TINDRAL_ARM64_CONSOLE     the demo console, cross-built for aarch64
#   TINDRAL_QEMU_AARCH64      Debian's qemu-aarch64-static
# TINDRAL_ARM64 is ON when these exist. Elsewhere the package has the native road only.

set(TINDRAL_ARM64 OFF)
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  message(STATUS "Not an x86-64 build machine: the package runs consoles of this processor only")
  return()
endif()

# The same folder as scripts/install-deps.sh's, which also reads TINDRAL_ARM64_DEBS from the environment.
set(_debs_default "${CMAKE_SOURCE_DIR}/.cache/arm64-debs")
if(DEFINED ENV{TINDRAL_ARM64_DEBS})
  set(_debs_default "$ENV{TINDRAL_ARM64_DEBS}")
endif()
set(TINDRAL_ARM64_DEBS "${_debs_default}" CACHE PATH
    "Folder of the Debian arm64 packages of the aarch64 guest root (scripts/install-deps.sh fills it)")
set(_arm64_hint "run scripts/install-deps.sh (it installs qemu-user-static, gcc-aarch64-linux-gnu and g++-aarch64-linux-gnu, and downloads the arm64 packages)")

find_program(TINDRAL_QEMU_AARCH64 qemu-aarch64-static)
find_program(TINDRAL_AARCH64_CC aarch64-linux-gnu-gcc)
find_program(TINDRAL_AARCH64_CXX aarch64-linux-gnu-g++)
find_program(TINDRAL_DPKG_DEB dpkg-deb)
foreach(tool TINDRAL_QEMU_AARCH64 TINDRAL_AARCH64_CC TINDRAL_AARCH64_CXX TINDRAL_DPKG_DEB)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} not found: ${_arm64_hint}")
  endif()
endforeach()

set(_arm64_packages ${CMAKE_CURRENT_LIST_DIR}/packages.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_arm64_packages})
file(STRINGS ${_arm64_packages} _lines REGEX "^[a-z0-9]")
set(_debs)
set(_missing)
foreach(_line IN LISTS _lines)
  string(REGEX MATCH "^[^ \t]+" _name "${_line}")
  # Looked at again at each build: a package downloaded anew (another version) reconfigures.
  file(GLOB _deb CONFIGURE_DEPENDS "${TINDRAL_ARM64_DEBS}/${_name}_*_arm64.deb")
  list(LENGTH _deb _n)
  if(_n EQUAL 1)
    list(APPEND _debs ${_deb})
  else()
    list(APPEND _missing ${_name})
  endif()
endforeach()
if(_missing)
  list(JOIN _missing " " _missing)
  message(FATAL_ERROR "The aarch64 guest root needs these Debian arm64 packages, not found once each in "
                      "${TINDRAL_ARM64_DEBS}: ${_missing}. To fetch them, ${_arm64_hint}.")
endif()

set(_arm64 ${CMAKE_CURRENT_BINARY_DIR}/arm64)
set(TINDRAL_ARM64_GUEST_DIR ${_arm64}/unpacked/guest)
set(_lib ${TINDRAL_ARM64_GUEST_DIR}/usr/lib/aarch64-linux-gnu)
set(_dev ${_arm64}/unpacked/dev/usr/include)
set(TINDRAL_ARM64_GUEST_STAMP ${_arm64}/unpacked.stamp)
add_custom_command(
  OUTPUT ${TINDRAL_ARM64_GUEST_STAMP}
  COMMAND ${CMAKE_COMMAND} -DDPKG_DEB=${TINDRAL_DPKG_DEB} -DDEBS_DIR=${TINDRAL_ARM64_DEBS}
    -DPACKAGES=${_arm64_packages} -DOUT=${_arm64}/unpacked
    -DSTAMP=${TINDRAL_ARM64_GUEST_STAMP} -P ${CMAKE_CURRENT_LIST_DIR}/unpack_guest.cmake
  DEPENDS ${_debs} ${_arm64_packages} ${CMAKE_CURRENT_LIST_DIR}/unpack_guest.cmake
  COMMENT "Unpacking the aarch64 guest root"
  VERBATIM)

# Cross-built like their native twins (tindralshim, tindral_demo_console); stripped, since they
# ship inside the package. Linking against the guest root's own SDL, with the linker resolving
# every library SDL needs there, also proves the root complete.
set(_sdl_includes -I${_dev}/SDL2 -I${_dev}/aarch64-linux-gnu -D_REENTRANT)
set(_link_root -Wl,-rpath-link=${_lib}:${_lib}/pulseaudio)

set(TINDRAL_ARM64_SHIM ${_arm64}/shim/libtindralshim.so)
add_custom_command(
  OUTPUT ${TINDRAL_ARM64_SHIM}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_arm64}/shim
  COMMAND ${TINDRAL_AARCH64_CC} -std=c11 -O2 -Wall -Wextra -fPIC -shared -fvisibility=hidden -s
    ${_sdl_includes} -MD -MF ${TINDRAL_ARM64_SHIM}.d
    -o ${TINDRAL_ARM64_SHIM} ${CMAKE_CURRENT_SOURCE_DIR}/shim/tindral_shim.c
    -ldl -lpthread -Wl,--no-undefined
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shim/tindral_shim.c ${TINDRAL_ARM64_GUEST_STAMP}
  DEPFILE ${TINDRAL_ARM64_SHIM}.d
  COMMENT "Cross-building the shim for aarch64"
  VERBATIM)

# libstdc++ is linked in: the guest root carries only what SDL and a C console need.
set(TINDRAL_ARM64_CONSOLE ${_arm64}/demo_console/pico8_64)
add_custom_command(
  OUTPUT ${TINDRAL_ARM64_CONSOLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_arm64}/demo_console
  COMMAND ${TINDRAL_AARCH64_CXX} -std=c++20 -O2 -Wall -Wextra -s
    ${_sdl_includes} -MD -MF ${TINDRAL_ARM64_CONSOLE}.d
    -o ${TINDRAL_ARM64_CONSOLE} ${CMAKE_CURRENT_SOURCE_DIR}/demo_console/main.cpp
    ${_lib}/libSDL2-2.0.so.0 -ldl ${_link_root} -static-libstdc++ -static-libgcc
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demo_console/main.cpp ${TINDRAL_ARM64_GUEST_STAMP}
  DEPFILE ${TINDRAL_ARM64_CONSOLE}.d
  COMMENT "Cross-building the demo console for aarch64"
  VERBATIM)

set(TINDRAL_ARM64 ON)
