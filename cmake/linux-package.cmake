# Installing on Linux: cmake --install puts the programs, the menu entry, the
# icon, the AppStream metadata, the man pages and the bash completion under
# the prefix (and DESTDIR); cpack -G DEB makes a Debian package of the same
# files. Included from the end of the top CMakeLists.txt, once every target
# exists. scripts/test-packaging.sh checks all of it.
include(GNUInstallDirs)

# Values the project has no real one for yet; the README says so.
set(TARVEK_HOMEPAGE "https://tarvek.example.org" CACHE STRING
    "Homepage named by the AppStream metadata and the Debian package")
set(TARVEK_MAINTAINER "Tarvek maintainers <maintainers@tarvek.example.org>" CACHE STRING
    "Maintainer of the Debian package: name <address>")
# The release of this version, for the man pages, the AppStream metadata and
# the package's changelog.
set(TARVEK_RELEASE_DATE 2026-12-18)
set(TARVEK_RELEASE_DATE_RFC2822 "Fri, 18 Dec 2026 12:00:00 +0000")

set(app_id org.tarvek.Tarvek)
set(packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
set(staged ${CMAKE_BINARY_DIR}/packaging)
set(datadir ${CMAKE_INSTALL_DATADIR})
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tarvek)

set(tarvek_programs tarvek-cfg)
if(TARGET tarvek)
  list(PREPEND tarvek_programs tarvek)
endif()
install(TARGETS ${tarvek_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The editor's menu entry, icon and AppStream metadata.
if(TARGET tarvek)
  install(FILES ${packaging}/${app_id}.desktop DESTINATION ${datadir}/applications)
  configure_file(${packaging}/${app_id}.metainfo.xml.in ${staged}/${app_id}.metainfo.xml @ONLY)
  install(FILES ${staged}/${app_id}.metainfo.xml DESTINATION ${datadir}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tarvek.svg
          DESTINATION ${datadir}/icons/hicolor/scalable/apps RENAME ${app_id}.svg)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tarvek-${size}.png
            DESTINATION ${datadir}/icons/hicolor/${size}x${size}/apps RENAME ${app_id}.png)
  endforeach()
endif()

# Man pages and the changelog, compressed as Debian wants them (gzip -n: no
# name or time inside, so every build makes the same bytes).
set(manuals tarvek-cfg)
if(TARGET tarvek)
  list(PREPEND manuals tarvek)
endif()
set(compressed)
foreach(name IN LISTS manuals)
  configure_file(${packaging}/${name}.1.in ${staged}/${name}.1 @ONLY)
  list(APPEND compressed ${name}.1)
endforeach()
configure_file(${packaging}/changelog.in ${staged}/changelog @ONLY)
list(APPEND compressed changelog)
set(compressed_outputs)
foreach(file IN LISTS compressed)
  add_custom_command(OUTPUT ${staged}/${file}.gz
                     COMMAND gzip -9nf -k ${file}
                     DEPENDS ${staged}/${file}
                     WORKING_DIRECTORY ${staged}
                     COMMENT "Compressing ${file}")
  list(APPEND compressed_outputs ${staged}/${file}.gz)
endforeach()
add_custom_target(tarvek_packaging_files ALL DEPENDS ${compressed_outputs})
foreach(name IN LISTS manuals)
  install(FILES ${staged}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${packaging}/tarvek-cfg.bash DESTINATION ${datadir}/bash-completion/completions
        RENAME tarvek-cfg)

configure_file(${packaging}/copyright.in ${staged}/copyright @ONLY)
install(FILES ${staged}/copyright ${staged}/changelog.gz DESTINATION ${docdir})

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME tarvek)
set(CPACK_PACKAGE_VENDOR "Tarvek")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARVEK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the vehicle handling file of Corvale")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvek edits data/handling.cfg, the file in which the game Corvale keeps how
every vehicle drives, through one form, and saves it in the game's own
format. The command-line companion tarvek-cfg checks a handling file,
rewrites it as the editor saves it, and compares and merges two mods of one
file.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVEK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVEK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
