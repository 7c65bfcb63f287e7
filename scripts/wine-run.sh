#!/usr/bin/env bash
# CTest's emulator: runs one Windows program under Wine.
exec wine "$@"
