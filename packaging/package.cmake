# The Debian package, made by CPack's DEB generator from the install rules:
# scripts/release.sh configures a Release build with the prefix /usr and runs
# cpack in it. The package's dependencies are worked out from the programs
# by dpkg-shlibdeps (Debian's dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tuvrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ZOLM)
set(TUVRIK_PACKAGE_MAINTAINER "ZOLM <tuvrik@zolm.org>" CACHE STRING
    "The Debian package's maintainer, as a name and an address")
set(CPACK_PACKAGE_CONTACT "${TUVRIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual show by ZOLM")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's games section is for programs in /usr/games; the show and its
# player are in /usr/bin, beside other programs of pictures and sound.
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Videos are recorded through the ffmpeg program, which nothing links.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
# The long description, below the summary's line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tuvrik is a real-time audiovisual show by the group ZOLM: 174 seconds of
320x200, 256-colour effects to music from an S3M module that the program
plays itself. It was first written for DOS; this is a native re-creation,
which runs the show on a small PC of its own: memory, the VGA, the timer,
the interrupt controllers, the keyboard and the Sound Blaster, Sound Blaster
Pro and Gravis Ultrasound sound cards, each modelled as a device.
.
The show plays in a window, or headless to record its sound as a WAV file
or the whole show as a video (with ffmpeg). tuvrik-s3m plays any S3M module
through the show's music player on the emulated cards.")
# The programs are not stripped by CPack: the show's module rides at the end
# of tuvrik's file, past what strip keeps. release.sh links them stripped.
set(CPACK_STRIP_FILES OFF)
# Debian's own places for the manual pages, the copyright and the changelog,
# arranged in the staged tree before it is packed.
set(CPACK_TUVRIK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)
include(CPack)
