# Builds the catalogue page from its sources and turns it into a list of byte values for a C++
# array initialiser:
#   cmake -DPAGE=page.html -DSTYLE=page.css -DSCRIPTS="data.js;search.js;…" -DFOLDING=search_folding.js
#         -DOUTPUT=catalog_page.inc -P embed_catalog_page.cmake
# The style sheet and the script's parts, joined in the order given, go into the page's one style
# and one script element, the search's table into the script, and the page's security policy names
# that script and that style sheet by their SHA-256 hashes, so that no other inline code can run.

# Base64 of the bytes written as hex digits.
function(base64_of_hex hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" digits)
    # Pad the last group to three bytes; its missing bytes become "=".
    set(padded "${group}000000")
    string(SUBSTRING "${padded}" 0 6 padded)
    math(EXPR value "0x${padded}")
    math(EXPR chars "${digits} / 2 + 1")
    foreach(shift 18 12 6 0)
      if(chars GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 char)
        string(APPEND result "${char}")
      else()
        string(APPEND result "=")
      endif()
      math(EXPR chars "${chars} - 1")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The CSP source naming the text between `open` and the next `close` in page.
function(hash_source page open close out)
  string(FIND "${page}" "${open}" start)
  if(start LESS 0)
    message(FATAL_ERROR "embed_catalog_page: no ${open} in the page")
  endif()
  string(LENGTH "${open}" open_length)
  math(EXPR start "${start} + ${open_length}")
  string(SUBSTRING "${page}" ${start} -1 rest)
  string(FIND "${rest}" "${close}" end)
  string(SUBSTRING "${rest}" 0 ${end} content)
  string(SHA256 digest "${content}")
  base64_of_hex(${digest} encoded)
  set(${out} "'sha256-${encoded}'" PARENT_SCOPE)
endfunction()

file(READ "${PAGE}" page)
file(READ "${STYLE}" style)
set(script "")
foreach(part IN LISTS SCRIPTS)
  file(READ "${part}" text)
  string(APPEND script "${text}")
endforeach()
file(READ "${FOLDING}" folding)
string(REPLACE "/*@PAGE_STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@PAGE_SCRIPT@*/" "${script}" page "${page}")
string(REPLACE "/*@SEARCH_FOLDING@*/" "${folding}" page "${page}")
hash_source("${page}" "<script>" "</script>" script_hash)
hash_source("${page}" "<style>" "</style>" style_hash)
string(REPLACE "@SCRIPT_HASH@" "${script_hash}" page "${page}")
string(REPLACE "@STYLE_HASH@" "${style_hash}" page "${page}")

file(WRITE "${OUTPUT}.html" "${page}")
file(READ "${OUTPUT}.html" hex HEX)
file(REMOVE "${OUTPUT}.html")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new" "${bytes}\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
