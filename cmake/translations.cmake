# The windows' translations: each po/LANG.po is compiled to
#   <build>/locale/LANG/LC_MESSAGES/vexa-reports.mo
# where the program finds it when it runs from the build folder ("locale" beside it), and
# installed to share/locale/LANG/LC_MESSAGES/ (cmake/install.cmake). po/vexa-reports.pot is
# made from the sources by scripts/pot.
find_program(VEXA_MSGFMT msgfmt REQUIRED)
file(GLOB VEXA_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(VEXA_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
set(VEXA_MO_FILES)
set(VEXA_MO_LANGUAGES)
foreach(po ${VEXA_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  set(folder ${VEXA_LOCALE_DIR}/${lang}/LC_MESSAGES)
  set(mo ${folder}/vexa-reports.mo)
  # --check: a translation whose placeholders or accelerators do not match its text fails
  # the build, as does a broken catalog.
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${VEXA_MSGFMT} --check --check-accelerators=& -o ${mo}.part ${po}
    COMMAND ${CMAKE_COMMAND} -E rename ${mo}.part ${mo}
    DEPENDS ${po}
    COMMENT "Compiling the ${lang} translations"
    VERBATIM)
  list(APPEND VEXA_MO_FILES ${mo})
  list(APPEND VEXA_MO_LANGUAGES ${lang})
endforeach()
add_custom_target(vexa_translations ALL DEPENDS ${VEXA_MO_FILES})
add_dependencies(vexa-reports vexa_translations)
