cmake_minimum_required(VERSION 3.25)

# Writes a C++ header that embeds json2.js: cmake -DINPUT=json2.js -DOUTPUT=header.h -P embed_json2.cmake
#
# Each text is split where json2's closing function ends, so that a statement can be placed
# inside that function. The stripped form drops the comments and the line breaks: every new
# engine compiles this text, and most of json2.js is commentary.

file(READ "${INPUT}" original)
string(REPLACE "\r\n" "\n" original "${original}")

# Block comments. json2's code holds no "/*" outside them (its regular expressions do not).
set(stripped "")
set(rest "${original}")
while(TRUE)
  string(FIND "${rest}" "/*" open)
  if(open EQUAL -1)
    string(APPEND stripped "${rest}")
    break()
  endif()
  string(SUBSTRING "${rest}" 0 ${open} before)
  string(APPEND stripped "${before}")
  string(SUBSTRING "${rest}" ${open} -1 rest)
  string(FIND "${rest}" "*/" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "${INPUT}: unterminated comment")
  endif()
  math(EXPR after "${close} + 2")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endwhile()

# Line comments: "//" at the start of a line or after white space. In json2 "//" occurs
# nowhere else once the block comments are gone.
string(REGEX REPLACE "(^|[ \t\n])//[^\n]*" "\\1" stripped "${stripped}")

# One line: the code ends its statements with semicolons, so a space can stand for every
# line break and its indentation.
string(REGEX REPLACE "[ \t]*\n[ \t\n]*" " " stripped "${stripped}")
string(STRIP "${stripped}" stripped)

function(split_at_closing text headVar tailVar)
  string(FIND "${text}" "}());" at REVERSE)
  if(at EQUAL -1)
    message(FATAL_ERROR "${INPUT}: json2's closing \"}());\" not found")
  endif()
  string(SUBSTRING "${text}" 0 ${at} head)
  string(SUBSTRING "${text}" ${at} -1 tail)
  set(${headVar} "${head}" PARENT_SCOPE)
  set(${tailVar} "${tail}" PARENT_SCOPE)
endfunction()

split_at_closing("${stripped}" strippedHead strippedTail)
split_at_closing("${original}" originalHead originalTail)

foreach(piece IN ITEMS strippedHead strippedTail originalHead originalTail)
  string(FIND "${${piece}}" ")json2\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT}: text holds the raw string delimiter")
  endif()
endforeach()

set(content "// Generated from ${INPUT} at build time; do not edit.
#pragma once

#include <string_view>

namespace tarnwick {

inline constexpr std::string_view kJson2Head = R\"json2(${strippedHead})json2\";
inline constexpr std::string_view kJson2Tail = R\"json2(${strippedTail})json2\";
inline constexpr std::string_view kJson2UnstrippedHead = R\"json2(${originalHead})json2\";
inline constexpr std::string_view kJson2UnstrippedTail = R\"json2(${originalTail})json2\";

}  // namespace tarnwick
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
