#!/bin/sh
# Stands in for codesign in a check that never ends by itself: it waits until a signal ends it.
exec sleep 60
