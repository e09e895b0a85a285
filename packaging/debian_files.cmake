# Run by CPack between staging the install and packing it: puts the files
# into the places and forms Debian expects. The manual pages are compressed;
# the copyright (in Debian's machine-readable format) and the changelog go
# into the package's documentation folder.
set(_root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${_root}/bin")
  message(FATAL_ERROR "No staged programs in ${_root}")
endif()

# gzip -9n: the smallest file, with no name or time in it, so that the same
# sources make the same package.
function(tuvrik_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

file(GLOB _man_pages "${_root}/share/man/man*/*")
foreach(page ${_man_pages})
  if(NOT page MATCHES "\\.gz$")
    tuvrik_gzip("${page}")
  endif()
endforeach()

set(_doc "${_root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${_doc}")
file(COPY_FILE "${CPACK_TUVRIK_SOURCE_DIR}/packaging/copyright" "${_doc}/copyright")

# The changelog in Debian's format, from CHANGELOG.md: an entry for each
# "## VERSION (DATE)" heading, a "*" item for each paragraph or "-" item
# under it, the Markdown's emphasis dropped.
file(STRINGS "${CPACK_TUVRIK_SOURCE_DIR}/CHANGELOG.md" _lines)
set(_out "")
set(_entry "")
set(_trailer "")
foreach(line IN LISTS _lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)$")
    set(_version "${CMAKE_MATCH_1}")
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 12:00" OUTPUT_VARIABLE _date
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT _trailer STREQUAL "")
      string(APPEND _out "${_trailer}\n")
    endif()
    string(APPEND _out "${CPACK_PACKAGE_NAME} (${_version}) unstable; urgency=medium\n")
    set(_trailer "\n\n -- ${CPACK_PACKAGE_CONTACT}  ${_date}\n")
    set(_entry "")
  elseif(_trailer STREQUAL "")
    # The text above the first version.
  elseif(line STREQUAL "")
    set(_entry "")
  else()
    string(REPLACE "**" "" line "${line}")
    if(line MATCHES "^- (.*)")
      string(APPEND _out "\n  * ${CMAKE_MATCH_1}")
      set(_entry item)
    elseif(_entry STREQUAL "")
      string(APPEND _out "\n  * ${line}")
      set(_entry item)
    else()
      string(STRIP "${line}" line)
      string(APPEND _out "\n    ${line}")
    endif()
  endif()
endforeach()
if(_trailer STREQUAL "")
  message(FATAL_ERROR "CHANGELOG.md has no version")
endif()
file(WRITE "${_doc}/changelog" "${_out}${_trailer}")
tuvrik_gzip("${_doc}/changelog")
# Whatever the umask: the folder and its files readable by all.
file(CHMOD_RECURSE "${_doc}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
