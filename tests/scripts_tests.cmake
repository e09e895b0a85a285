# The scripts people start with, as they run them.

# scripts/play.sh from a folder of the caller's own: the files named without
# a folder land there, the build is quiet unless it fails. play.sh builds this
# build folder (incrementally: the programs are built by now) and runs the
# program headless.
add_test(NAME scripts_play_from_another_folder
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/play_from_another_folder.sh
                 ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(scripts_play_from_another_folder PROPERTIES
  TIMEOUT 900 PASS_REGULAR_EXPRESSION "a failed build shows its log" RESOURCE_LOCK build_folder)

# The web folder's server beside a program that holds its port: another port
# or a clear refusal, and the address printed only once it listens. A folder
# of the test's own stands in for the web build.
add_test(NAME scripts_serve_web_with_a_busy_port
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/scripts/serve_web_test.py
                 ${PROJECT_SOURCE_DIR}/scripts/serve-web.py)
set_tests_properties(scripts_serve_web_with_a_busy_port PROPERTIES
  TIMEOUT 120 PASS_REGULAR_EXPRESSION "the server tells its own address")

# scripts/release.sh on a clone of the commit checked out: the package,
# unpacked into a folder of the test's own, plays the show to its digits and
# reads a module; the programs and the page name the version; the source
# archive builds and passes the quick tests from an empty folder. It takes
# two builds' time: the label release keeps it out of scripts/test.sh, and
# .ci/run runs it after the rest.
add_test(NAME scripts_release
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/release_test.sh ${PROJECT_SOURCE_DIR} release)
set_tests_properties(scripts_release PROPERTIES
  LABELS release RUN_SERIAL TRUE TIMEOUT 3600 SKIP_RETURN_CODE 77
  PASS_REGULAR_EXPRESSION "the source archive builds and passes its quick tests")
# A tree with a change that is not committed is refused, before any build.
add_test(NAME scripts_release_refuses_a_dirty_tree
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/release_test.sh ${PROJECT_SOURCE_DIR} dirty)
set_tests_properties(scripts_release_refuses_a_dirty_tree PROPERTIES
  SKIP_RETURN_CODE 77 PASS_REGULAR_EXPRESSION "a tree with changes is refused")

# Every file's copyright and licence is known (the REUSE convention:
# .reuse/dep5 and LICENSES/).
add_test(NAME reuse_lint
         COMMAND bash -c "command -v reuse >/dev/null || { echo \"reuse is not installed (Debian's reuse)\"; [ \"$CI\" = true ] && exit 1; exit 77; }; reuse --root \"$0\" lint"
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(reuse_lint PROPERTIES SKIP_RETURN_CODE 77
                                           PASS_REGULAR_EXPRESSION "compliant with version")
