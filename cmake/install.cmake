# Installing the program as a desktop program, and its Debian package (cpack -G DEB):
#   bin/vexa-reports
#   share/applications/vexa-reports.desktop
#   share/metainfo/org.example.vexa.reports.metainfo.xml
#   share/icons/hicolor/scalable/apps/vexa-reports.svg and NxN/apps/vexa-reports.png
#   share/man/man1/vexa-reports.1.gz
#   share/locale/LANG/LC_MESSAGES/vexa-reports.mo (cmake/translations.cmake compiles them)
#   share/vexa-reports/schema/, share/vexa-reports/demo/
#   share/doc/vexa-reports/copyright
#   share/doc/vexa-reports/examples/systemd/vexa-reports-stored@.service, .timer
# The program reads none of the shared files at run time but its translations (its schema and
# pictures are compiled in); they are there for administrators and for the demo.
include(GNUInstallDirs)

set(VEXA_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(VEXA_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/vexa-reports)
set(VEXA_DOC_SUBDIR ${CMAKE_INSTALL_DOCDIR})

install(TARGETS vexa-reports RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VEXA_PACKAGING}/vexa-reports.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VEXA_PACKAGING}/org.example.vexa.reports.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/schema/report_tables.sql DESTINATION ${VEXA_DATA_SUBDIR}/schema)
file(GLOB VEXA_DEMO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/demo/*.sql)
install(FILES ${VEXA_DEMO_FILES} DESTINATION ${VEXA_DATA_SUBDIR}/demo)
# The demo's scripts add what SQL files cannot hold (the product pictures); they need nothing
# beside them, so the installed ones run as the clone's do.
file(GLOB VEXA_DEMO_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/demo/*.sh)
install(PROGRAMS ${VEXA_DEMO_SCRIPTS} DESTINATION ${VEXA_DATA_SUBDIR}/demo)
# The program looks for its catalogs in ../share/locale beside its folder: any prefix works.
foreach(lang mo IN ZIP_LISTS VEXA_MO_LANGUAGES VEXA_MO_FILES)
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
# Where Debian looks for a package's copyright and license.
install(FILES ${VEXA_PACKAGING}/copyright DESTINATION ${VEXA_DOC_SUBDIR})
install(FILES ${VEXA_PACKAGING}/systemd/vexa-reports-stored@.timer
        DESTINATION ${VEXA_DOC_SUBDIR}/examples/systemd)

# The icon: the program's own globe, as drawn, and as pictures of the usual sizes.
set(VEXA_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/KAVO.svg)
install(FILES ${VEXA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME vexa-reports.svg)
find_program(VEXA_RSVG rsvg-convert)
if(VEXA_RSVG)
  set(pngs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}/vexa-reports.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
      COMMAND ${VEXA_RSVG} -w ${size} -h ${size} -o ${png}.part ${VEXA_ICON_SVG}
      COMMAND ${CMAKE_COMMAND} -E rename ${png}.part ${png}
      DEPENDS ${VEXA_ICON_SVG} VERBATIM)
    list(APPEND pngs ${png})
    install(FILES ${png}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(vexa_icons ALL DEPENDS ${pngs})
  # Installing must work on every build, also one of the program alone (scripts/demo builds
  # just that): the program brings the pictures installing asks for.
  add_dependencies(vexa-reports vexa_icons)
else()
  message(WARNING "rsvg-convert (Debian package librsvg2-bin) not found: "
                  "the installed icon has no PNG sizes")
endif()

# The man page and the service name installed paths, known only at install time (the prefix
# may be given then); they are written with those paths filled in.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(dest \"\$ENV{DESTDIR}\${prefix}\")
  function(vexa_fill source target)
    file(READ \"\${source}\" text)
    string(REPLACE \"@BINDIR@\" \"\${prefix}/${CMAKE_INSTALL_BINDIR}\" text \"\${text}\")
    string(REPLACE \"@SHARE@\" \"\${prefix}/${VEXA_DATA_SUBDIR}\" text \"\${text}\")
    string(REPLACE \"@DOC@\" \"\${prefix}/${VEXA_DOC_SUBDIR}\" text \"\${text}\")
    get_filename_component(folder \"\${target}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(WRITE \"\${target}.part\" \"\${text}\")
    file(RENAME \"\${target}.part\" \"\${target}\")
    message(STATUS \"Installing: \${target}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}\")
    set(CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_MANIFEST_FILES}\" PARENT_SCOPE)
  endfunction()
  vexa_fill(\"${VEXA_PACKAGING}/systemd/vexa-reports-stored@.service.in\"
            \"\${dest}/${VEXA_DOC_SUBDIR}/examples/systemd/vexa-reports-stored@.service\")
  set(man \"\${dest}/${CMAKE_INSTALL_MANDIR}/man1/vexa-reports.1\")
  vexa_fill(\"${VEXA_PACKAGING}/vexa-reports.1\" \"\${man}\")
  # Debian keeps man pages compressed; -n leaves out the time, so the package is reproducible.
  execute_process(COMMAND gzip -9nf \"\${man}\" RESULT_VARIABLE zipped)
  if(NOT zipped EQUAL 0)
    message(FATAL_ERROR \"gzip \${man} failed\")
  endif()
  list(REMOVE_ITEM CMAKE_INSTALL_MANIFEST_FILES \"\${man}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${man}.gz\")
")

# The Debian package: its dependencies are the packages of the libraries the program links.
set(CPACK_PACKAGE_NAME vexa-reports)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR "VEXA")
set(CPACK_PACKAGE_CONTACT "VEXA SQL Reports developers <reports@vexa.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Report designer and runner for data in a MySQL or MariaDB database")
set(CPACK_PACKAGE_DESCRIPTION
    "Reports are pages of SQL queries drawn as text, pictures or sub-reports; their\ndefinitions live in tables of the same database, shared by every workstation.\nThey run on screen, on a printer, to text, JPEG and PDF files, over FTP, and\nwithout windows from a timer or a script.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Backup and restore run mysqldump and mysql.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mariadb-client | default-mysql-client")
# The demo's pictures are drawn with ImageMagick.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS imagemagick)
set(CPACK_GENERATOR DEB)
include(CPack)
