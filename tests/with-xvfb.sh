#!/usr/bin/env bash
# Runs one test on a private Xvfb of its own, so that tests running side by
# side never cover each other's windows, see each other's exposures or share
# the pointer.  Listing the tests needs no server.  The server is the one of
# scripts/xvfb.sh, on a display number of TALLYROD_DISPLAYS when that is set.
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac
. "$(dirname "$0")/../scripts/xvfb.sh"
trap stop_xvfb EXIT
trap 'exit 143' TERM INT
start_xvfb || exit 1
"$@"
