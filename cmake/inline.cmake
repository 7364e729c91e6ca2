# Usage: cmake -DSOURCE=web/index.html -DOUTPUT=build/web/index.html -P inline.cmake
#
# Replaces every <link rel="stylesheet" href="F"> with <style> holding F,
# every <script src="F"></script> with <script> holding F, and every
# <script type="font/woff2" id="I" src="F"></script> with the same element
# holding F's bytes as hex digits (paths relative to the document), so the
# served page is one self-contained document.
file(READ "${SOURCE}" page)
get_filename_component(dir "${SOURCE}" DIRECTORY)

string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[^\"]+\">" links "${page}")
foreach(tag IN LISTS links)
  string(REGEX REPLACE ".*href=\"([^\"]+)\".*" "\\1" file "${tag}")
  file(READ "${dir}/${file}" body)
  string(REPLACE "${tag}" "<style>\n${body}</style>" page "${page}")
endforeach()

string(REGEX MATCHALL "<script src=\"[^\"]+\"></script>" scripts "${page}")
foreach(tag IN LISTS scripts)
  string(REGEX REPLACE ".*src=\"([^\"]+)\".*" "\\1" file "${tag}")
  file(READ "${dir}/${file}" body)
  if(body MATCHES "</script")
    message(FATAL_ERROR "${file} holds </script, which would end the inline script early")
  endif()
  string(REPLACE "${tag}" "<script>\n${body}</script>" page "${page}")
endforeach()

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

file(WRITE "${OUTPUT}.tmp" "${page}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
