#!/bin/sh
# A test program's listing of its tests, as gtest prints it.
[ "$1" = "--gtest_list_tests" ] || exit 2
cat "$(dirname "$0")/first.txt"
