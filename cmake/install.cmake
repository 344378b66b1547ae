# What `cmake --install` puts where, and the Debian package of the same files
# (`cpack -G DEB`): the programs of TALVORN_CODERS and talvorn_bench to bin/,
# README.md and docs/ (manuals and charts) to share/doc/talvorn/, the man
# pages to share/man/man1/. Nothing of tests/, fuzz/ or perf/ is installed.
# Included at the end of CMakeLists.txt, once every program is defined.
include(GNUInstallDirs)

# Installed directories as Debian and most systems want them, whatever the
# umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

list(TRANSFORM TALVORN_CODERS PREPEND talvorn_ OUTPUT_VARIABLE talvorn_programs)
install(TARGETS ${talvorn_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET talvorn_bench)
  install(TARGETS talvorn_bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# README.md links into docs/, so the manuals keep that folder beside it.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The license, which every copy carries. The Debian package carries it in its
# copyright file instead (a second copy is what Debian's checks warn of), so
# it is a component of its own that the package leaves out.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
file(GLOB talvorn_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.svg)
install(FILES ${talvorn_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The Windows programs get no man pages and no package.
if(WIN32)
  return()
endif()

# DIR/NAME.gz from DIR/NAME at build time, without a name or time stamp in
# it, so that two builds give the same bytes.
find_program(TALVORN_GZIP gzip REQUIRED)
function(talvorn_gzip dir name)
  add_custom_command(OUTPUT ${dir}/${name}.gz
                     COMMAND ${TALVORN_GZIP} -9nkf ${name}
                     WORKING_DIRECTORY ${dir}
                     DEPENDS ${dir}/${name})
endfunction()

# Man pages: man/*.1.in with the version and the programs of this build, one
# a line so that no input line grows with the list. The one page of the
# programs is talvorn.1; each program's name is a link to it.
list(JOIN talvorn_programs ",\n" TALVORN_MAN_PROGRAMS)
list(JOIN TALVORN_CODERS ",\n" TALVORN_MAN_CODERS)
set(man_build_dir ${PROJECT_BINARY_DIR}/man)
set(man_pages talvorn)
if(TARGET talvorn_bench)
  list(APPEND man_pages talvorn_bench)
endif()
set(man_files "")
foreach(page IN LISTS man_pages)
  configure_file(man/${page}.1.in ${man_build_dir}/${page}.1 @ONLY)
  talvorn_gzip(${man_build_dir} ${page}.1)
  list(APPEND man_files ${man_build_dir}/${page}.1.gz)
endforeach()
add_custom_target(talvorn_man_pages ALL DEPENDS ${man_files})
foreach(program IN LISTS talvorn_programs)
  file(CREATE_LINK talvorn.1.gz ${man_build_dir}/${program}.1.gz SYMBOLIC)
  list(APPEND man_files ${man_build_dir}/${program}.1.gz)
endforeach()
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. Its copyright file and changelog are Debian's norm and
# go into the package only (the component "debian", left out of a plain
# install). The one field a packager sets is the maintainer's, at configure
# time (-DTALVORN_PACKAGE_MAINTAINER="Name <address>"); the default names no
# one who answers.
set(TALVORN_PACKAGE_MAINTAINER "TALVORN maintainers <maintainers@talvorn.example>"
    CACHE STRING "The Maintainer field of the Debian package: name <address>")
# The copyright file in Debian's machine-readable form, from LICENSE: its
# copyright line, and its text with each line indented by one space and an
# empty one written ".".
file(READ LICENSE license_text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" license_copyright "${license_text}")
set(TALVORN_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${license_text}" "Permission" license_start)
string(SUBSTRING "${license_text}" ${license_start} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " TALVORN_LICENSE_TEXT " ${license_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
# The changelog's date: the day of the configure, or of SOURCE_DATE_EPOCH
# where that is set, for a package that builds to the same bytes.
string(TIMESTAMP TALVORN_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
set(deb_build_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(cmake/debian/changelog.in ${deb_build_dir}/changelog @ONLY)
configure_file(cmake/debian/copyright.in ${deb_build_dir}/copyright @ONLY)
talvorn_gzip(${deb_build_dir} changelog)
add_custom_target(talvorn_deb_changelog ALL DEPENDS ${deb_build_dir}/changelog.gz)
install(FILES ${deb_build_dir}/copyright ${deb_build_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TALVORN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TALVORN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bench of order-0 arithmetic and range coders")
set(CPACK_PACKAGE_DESCRIPTION
"TALVORN is a command-line bench for entropy coders. One adaptive order-0
byte model drives one of several interchangeable arithmetic and range
coders, and the same program is built once per coder (talvorn_<coder>), so
that the coders can be compared on equal terms: each compresses and
decompresses one file in memory and can report the cycles and seconds of
the run.

talvorn_bench runs all coders side by side on the same inputs: compressed
size, loss over the ideal code, encode and decode speed and cycles, with
every round trip checked.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends: worked out by dpkg-shlibdeps (dpkg-dev) from the programs'
# libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Installed programs without symbols, as Debian wants them; those in the
# build folder keep theirs.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
include(CPack)
