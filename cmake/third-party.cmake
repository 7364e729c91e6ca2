# Usage: cmake -DPAGE=web/index.html -DESBUILD_DIR=node_modules/esbuild -DBOOST_VERSION=1.74.0
#              -DBOOST_COPYRIGHT=/usr/share/doc/libboost1.74-dev/copyright
#              [-DMINGW_COPYRIGHT=/usr/share/doc/mingw-w64-x86-64-dev/copyright]
#              -DOUTPUT=THIRD-PARTY.txt -P third-party.cmake
#
# Writes THIRD-PARTY.txt: the licence of everything the executable carries,
# each text read from where it comes from, never kept here: the fonts the page
# embeds (found in PAGE as the build's inline.cmake finds them) with their npm
# packages' LICENSE files, esbuild's (its module glue is in the page's script),
# Boost's from Debian's record of the package, and for the Windows build the
# mingw-w64 runtime's, which the static link puts into the program.

set(rule "========================================================================")
set(out "Badgeway carries work by others. Their licences follow, each as its package
gives it.
")

# Appends one part: a heading, its lines of detail, then the licence text.
macro(add_part heading details text)
  string(APPEND out "\n${rule}\n${heading}\n${details}${rule}\n\n${text}")
  if(NOT out MATCHES "\n$")
    string(APPEND out "\n")
  endif()
endmacro()

# A licence as a Debian copyright file (DEP-5) holds it: each line indented by
# one space, a lone " ." for an empty line.
# (CMake's ^ matches again after each replacement, so lines are found by
# their line break alone.)
function(unfold text var)
  string(REPLACE "\n " "\n" text "\n${text}")
  string(REPLACE "\n.\n" "\n\n" text "${text}")
  string(REPLACE "\n.\n" "\n\n" text "${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(read_license dir var)
  foreach(name LICENSE LICENSE.md LICENSE.txt OFL.txt)
    if(EXISTS "${dir}/${name}")
      file(READ "${dir}/${name}" text)
      set(${var} "${text}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${dir} has no licence file: THIRD-PARTY.txt cannot be written without it")
endfunction()

# The fonts: each package once, with the files the page takes from it.
file(READ "${PAGE}" page)
get_filename_component(page_dir "${PAGE}" DIRECTORY)
string(REGEX MATCHALL "<script type=\"font/woff2\" id=\"[^\"]+\" src=\"[^\"]+\"></script>" tags "${page}")
if(NOT tags)
  message(FATAL_ERROR "${PAGE} embeds no fonts: the pattern the build inlines them by has changed")
endif()
set(packages "")
foreach(tag IN LISTS tags)
  string(REGEX REPLACE ".* src=\"([^\"]+)\".*" "\\1" src "${tag}")
  if(NOT src MATCHES "^(.*/node_modules/(@[^/]+/)?[^/]+)/(.+)$")
    message(FATAL_ERROR "${src} is not a file of an npm package")
  endif()
  set(pkg "${CMAKE_MATCH_1}")
  get_filename_component(file "${CMAKE_MATCH_3}" NAME)
  list(FIND packages "${pkg}" seen)
  if(seen EQUAL -1)
    list(APPEND packages "${pkg}")
  endif()
  string(MAKE_C_IDENTIFIER "${pkg}" key)
  list(APPEND "files_${key}" "${file}")
endforeach()
foreach(pkg IN LISTS packages)
  set(dir "${page_dir}/${pkg}")
  file(READ "${dir}/package.json" json)
  string(JSON name GET "${json}" name)
  string(JSON version GET "${json}" version)
  string(JSON license GET "${json}" license)
  # Fontsource's metadata names the family and its copyright line, which a
  # bare licence text (Apache's) may lack.
  set(family "${name}")
  set(details "")
  set(attribution "")
  if(EXISTS "${dir}/metadata.json")
    file(READ "${dir}/metadata.json" meta)
    string(JSON family GET "${meta}" family)
    string(JSON attribution ERROR_VARIABLE none GET "${meta}" license attribution)
  endif()
  string(MAKE_C_IDENTIFIER "${pkg}" key)
  list(JOIN "files_${key}" ", " files)
  read_license("${dir}" text)
  if(attribution)
    string(FIND "${text}" "${attribution}" at)
    if(at EQUAL -1)
      set(details "${attribution}\n")
    endif()
  endif()
  add_part("The font ${family}: npm package ${name} ${version}, licence ${license}"
           "${details}Embedded unmodified in the page: ${files}\n" "${text}")
endforeach()

file(READ "${ESBUILD_DIR}/package.json" json)
string(JSON version GET "${json}" version)
string(JSON license GET "${json}" license)
read_license("${ESBUILD_DIR}" text)
add_part("esbuild ${version}, licence ${license}" "Its module glue is part of the page's script.\n" "${text}")

if(NOT EXISTS "${BOOST_COPYRIGHT}")
  message(FATAL_ERROR "${BOOST_COPYRIGHT} is missing: Debian's Boost package (libboost-dev) brings it")
endif()
file(READ "${BOOST_COPYRIGHT}" record)
if(NOT record MATCHES "\nFiles: \\*\nCopyright: ([^\n]+)\n")
  message(FATAL_ERROR "${BOOST_COPYRIGHT} names no copyright holder for Boost as a whole")
endif()
set(holders "${CMAKE_MATCH_1}")
if(NOT record MATCHES "\n\nLicense: BSL-1.0\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "${BOOST_COPYRIGHT} holds no text of the Boost Software License")
endif()
unfold("${CMAKE_MATCH_1}" text)
add_part("Boost ${BOOST_VERSION} (Asio, Beast and the libraries they use), licence BSL-1.0"
         "Copyright ${holders}. Compiled into the program.\n" "${text}")

if(MINGW_COPYRIGHT)
  file(READ "${MINGW_COPYRIGHT}" record)
  if(NOT record MATCHES "\nFiles: \\*\nCopyright: ([^\n]+)\nLicense: ([^\n]+)\n(( [^\n]*\n)+)")
    message(FATAL_ERROR "${MINGW_COPYRIGHT} holds no licence for mingw-w64 as a whole")
  endif()
  set(holders "${CMAKE_MATCH_1}")
  set(license "${CMAKE_MATCH_2}")
  unfold("${CMAKE_MATCH_3}" text)
  add_part("mingw-w64 runtime, licence ${license}"
           "Copyright ${holders}. Its start-up code, C runtime and threads are linked into Badgeway.exe.\n" "${text}")
endif()

string(APPEND out "\n${rule}
GCC's runtime libraries (libstdc++, libgcc) are under the GPL 3 with the GCC
Runtime Library Exception, which places no conditions on programs compiled
with GCC.
")

file(WRITE "${OUTPUT}.tmp" "${out}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
