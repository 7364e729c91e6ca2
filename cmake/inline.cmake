# Usage: cmake -DSOURCE=web/index.html -DOUTPUT=build/web/index.html -P inline.cmake
#
# Replaces every <link rel="stylesheet" href="F"> with <style> holding F and
# every <script src="F"></script> with <script> holding F (paths relative to
# the document), so the served page is one self-contained document.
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

file(WRITE "${OUTPUT}.tmp" "${page}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
