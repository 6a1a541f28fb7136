# The Debian package: `cpack` in a build tree (scripts/package.sh does it for the release
# preset) packs what `cmake --install` installs into quillbox_<version>_<arch>.deb.

# The package documents the version it carries; a version bumped here without a new changelog
# entry would ship an old entry as the newest one.
file(STRINGS "${PROJECT_SOURCE_DIR}/data/changelog" quillbox_changelog_top LIMIT_COUNT 1)
if(NOT quillbox_changelog_top MATCHES "^quillbox \\(${PROJECT_VERSION}\\) ")
    message(WARNING "data/changelog does not start with an entry for ${PROJECT_VERSION}: "
                    "\"${quillbox_changelog_top}\"")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VENDOR "The Quillbox developers")
set(CPACK_PACKAGE_CONTACT "${QUILLBOX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manage the saves on PlayStation memory card files")
# Debian shows the description in a terminal: lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Quillbox shows two memory card files side by side and lists the saves on
each with their icons and titles. Saves are copied, moved and deleted between
the two cards, and card files are opened, written back, created and converted
between six containers: Bleem memory files, Virtual Game Station memory files,
Memory Library files, plain memory card images, DexDrive images and DataDeck
images.

The command-line tool quillbox-card does the same from scripts.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link decide the dependencies (dpkg-shlibdeps, from dpkg-dev), but
# for libpng, which quillbox-card loads only when it writes an icon.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16")
if(QUILLBOX_BUILD_GUI)
    # The dialog font has Arial's metrics, which Liberation Sans shares; Noto CJK draws the
    # window's Chinese texts.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-noto-cjk")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
