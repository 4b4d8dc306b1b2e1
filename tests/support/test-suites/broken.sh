#!/bin/sh
echo "cannot start" >&2
exit 3
