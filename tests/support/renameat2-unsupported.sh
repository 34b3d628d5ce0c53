#!/bin/sh
# Stands in for the renameat2 helper on a file system that offers neither exchange nor
# no-replace renames.
exit 2
