# cmake -P script: stages the bootstrap package and packs it as a gzip tar whose single top
# folder is package/. Inputs: SOURCE_DIR STAGE_DIR OUTPUT PROOT BUSYBOX LOADER_DIR SHIM VERSION,
# and for the aarch64 road (all or none): ARM64_GUEST ARM64_SHIM QEMU ENOSYS.
set(EXEC OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(DATA OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(REMOVE_RECURSE "${STAGE_DIR}")
set(P "${STAGE_DIR}/package")
foreach(dir prootlb ptmp tmp rootfs/usr/bin rootfs/home/pico/.lexaloffle/pico-8 rootfs/home/public
            rootfs/opt/tindral/lib rootfs/opt/tindral/bin rootfs/opt/tindral/tmp rootfs/tmp)
  file(MAKE_DIRECTORY "${P}/${dir}")
endforeach()

function(put source target perms)
  file(COPY_FILE "${source}" "${P}/${target}")
  file(CHMOD "${P}/${target}" PERMISSIONS ${${perms}})
endfunction()

put("${PROOT}" proot EXEC)
put("${BUSYBOX}" busybox EXEC)
put("${BUSYBOX}" rootfs/usr/bin/busybox EXEC)
put("${SOURCE_DIR}/wrappers/bash" bash EXEC)
put("${SOURCE_DIR}/wrappers/pulseaudio" pulseaudio EXEC)
put("${LOADER_DIR}/loader" prootlb/loader EXEC)
if(EXISTS "${LOADER_DIR}/loader32")
  put("${LOADER_DIR}/loader32" prootlb/loader32 EXEC)
endif()
put("${SOURCE_DIR}/scripts/start_pico_proot.sh" start_pico_proot.sh EXEC)
put("${SOURCE_DIR}/scripts/unzip-pico.sh" unzip-pico.sh EXEC)
put("${SOURCE_DIR}/sound/pulse.pa.sles" pulse.pa.sles DATA)
put("${SOURCE_DIR}/sound/pulse.pa.stream" pulse.pa.stream DATA)
put("${SHIM}" rootfs/opt/tindral/lib/libtindralshim.so EXEC)
put("${SOURCE_DIR}/guest/xdg-open" rootfs/opt/tindral/bin/xdg-open EXEC)
file(WRITE "${P}/package_version" "${VERSION}")

# A merged-/usr layout: the guest binds the host's /usr, and these links make /bin, /lib, /lib64
# and /sbin lead into it.
file(CREATE_LINK usr/bin "${P}/rootfs/bin" SYMBOLIC)
file(CREATE_LINK usr/lib "${P}/rootfs/lib" SYMBOLIC)
file(CREATE_LINK usr/lib64 "${P}/rootfs/lib64" SYMBOLIC)
file(CREATE_LINK usr/sbin "${P}/rootfs/sbin" SYMBOLIC)
file(CREATE_LINK busybox "${P}/rootfs/usr/bin/tar" SYMBOLIC)

# The aarch64 road. The guest root of an emulated console is rootfs without the host's /usr
# bound over it: there rootfs/usr/lib holds the aarch64 libraries (the loader is
# /lib/ld-linux-aarch64.so.1 through the rootfs/lib link), and /bin/sh is the package's busybox,
# which proot runs natively.
if(DEFINED ARM64_GUEST)
  file(COPY "${ARM64_GUEST}/usr" DESTINATION "${P}/rootfs")
  file(MAKE_DIRECTORY "${P}/rootfs/opt/tindral/lib/aarch64-linux-gnu")
  put("${ARM64_SHIM}" rootfs/opt/tindral/lib/aarch64-linux-gnu/libtindralshim.so EXEC)
  put("${QEMU}" qemu-aarch64-static EXEC)
  put("${ENOSYS}" enosys EXEC)
  file(CREATE_LINK busybox "${P}/rootfs/usr/bin/sh" SYMBOLIC)
  file(CREATE_LINK busybox "${P}/rootfs/usr/bin/timeout" SYMBOLIC)
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar czf "${OUTPUT}.part" "--mtime=2024-01-01 00:00:00 UTC" package
  WORKING_DIRECTORY "${STAGE_DIR}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "packing ${OUTPUT} failed: ${rc}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
