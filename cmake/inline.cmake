# Usage: cmake -DSOURCE=web/index.html -DENTRY=js/main.js -DBUNDLE=build/web/bundle.js
#              -DWASM=lanczosWasm=build/web/lanczos.wasm
#              -DOUTPUT=build/web/index.html -P inline.cmake
#
# Replaces every <link rel="stylesheet" href="F"> with <style> holding F, the
# one <script type="module" src="ENTRY"></script> with <script> holding BUNDLE
# (ENTRY and the modules it imports, bundled by esbuild), every
# <script type="font/woff2" id="I" src="F"></script> with the same element
# holding F's bytes as hex digits (paths relative to the document), and, for
# each I=F of WASM, the empty <script type="application/wasm" id="I"></script>
# with the same element holding the built module F's bytes as hex digits, so
# the served page is one self-contained document.
file(READ "${SOURCE}" page)
get_filename_component(dir "${SOURCE}" DIRECTORY)

# The program serves this document alone, so a script tag of any other form
# (a classic <script src>, a second module) would load nothing.
string(REGEX REPLACE "<script type=\"(module|font/woff2)\"[^>]* src=\"[^\"]+\"></script>" "" rest "${page}")
string(REGEX MATCH "<script [^>]*src=[^>]*>" left "${rest}")
if(left)
  message(FATAL_ERROR "${SOURCE} loads a script the build does not inline: ${left}")
endif()

string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[^\"]+\">" links "${page}")
foreach(tag IN LISTS links)
  string(REGEX REPLACE ".*href=\"([^\"]+)\".*" "\\1" file "${tag}")
  file(READ "${dir}/${file}" body)
  string(REPLACE "${tag}" "<style>\n${body}</style>" page "${page}")
endforeach()

# The bundle is a classic script: it runs as soon as it is parsed, where a
# module script waits for the rest of the document. The tag ends the body, so
# both find the whole page there.
string(REGEX MATCHALL "<script type=\"module\" src=\"[^\"]+\"></script>" modules "${page}")
set(expected "<script type=\"module\" src=\"${ENTRY}\"></script>")
if(NOT modules STREQUAL expected)
  message(FATAL_ERROR "${SOURCE} must load exactly one module script, ${expected}: the build bundles ${ENTRY} alone (found: ${modules})")
endif()
file(READ "${BUNDLE}" body)
if(body MATCHES "</[Ss][Cc][Rr][Ii][Pp][Tt]")
  message(FATAL_ERROR "${BUNDLE} holds </script, which would end the inline script early")
endif()
string(REPLACE "${expected}" "<script>\n${body}</script>" page "${page}")

# Fonts as hex: CMake reads a file as hex but has no base64, and the page turns
# hex back into bytes in one loop. A font is never executed: its type is no script's.
string(REGEX MATCHALL "<script type=\"font/woff2\" id=\"[^\"]+\" src=\"[^\"]+\"></script>" fonts "${page}")
foreach(tag IN LISTS fonts)
  string(REGEX REPLACE ".* id=\"([^\"]+)\".*" "\\1" id "${tag}")
  string(REGEX REPLACE ".* src=\"([^\"]+)\".*" "\\1" file "${tag}")
  if(NOT EXISTS "${dir}/${file}")
    message(FATAL_ERROR "${file} is missing: the page's fonts come from node_modules, which npm ci installs (make build runs it)")
  endif()
  file(READ "${dir}/${file}" hex HEX)
  string(REPLACE "${tag}" "<script type=\"font/woff2\" id=\"${id}\">${hex}</script>" page "${page}")
endforeach()

# Modules built with the page, as hex, like the fonts: a script of this type
# is never run, the picture workers compile it.
foreach(part IN LISTS WASM)
  string(REGEX REPLACE "=.*" "" id "${part}")
  string(REGEX REPLACE "^[^=]*=" "" file "${part}")
  set(tag "<script type=\"application/wasm\" id=\"${id}\"></script>")
  string(FIND "${page}" "${tag}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${SOURCE} has no ${tag} for ${file}")
  endif()
  file(READ "${file}" hex HEX)
  string(REPLACE "${tag}" "<script type=\"application/wasm\" id=\"${id}\">${hex}</script>" page "${page}")
endforeach()

file(WRITE "${OUTPUT}.tmp" "${page}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
