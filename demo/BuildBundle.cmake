# Builds one demo bundle from scratch, unsigned, ready for mirva-release: VelloaMIRVA.app with the
# executable, its Info.plist, an icon reached through an in-bundle symbolic link and some weight
# that does not compress (so that the download can be watched).
# Variables: BUNDLE, INFO, EXECUTABLE, ICON.

file(REMOVE_RECURSE "${BUNDLE}")
file(MAKE_DIRECTORY "${BUNDLE}/Contents/MacOS" "${BUNDLE}/Contents/Resources")
file(COPY_FILE "${EXECUTABLE}" "${BUNDLE}/Contents/MacOS/VelloaMIRVA")
file(CHMOD "${BUNDLE}/Contents/MacOS/VelloaMIRVA" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY_FILE "${ICON}" "${BUNDLE}/Contents/Resources/logo.png")
file(CREATE_LINK logo.png "${BUNDLE}/Contents/Resources/AppIcon.png" SYMBOLIC)
# 8 MiB of a fixed key stream: the same bytes every build, a few seconds at the demo site's pace.
execute_process(COMMAND head -c 8388608 /dev/zero
                COMMAND openssl enc -aes-128-ctr -K 00000000000000000000000000000000 -iv 00000000000000000000000000000000
                OUTPUT_FILE "${BUNDLE}/Contents/Resources/weight.bin" COMMAND_ERROR_IS_FATAL ANY)
# Last: the Info.plist marks a finished bundle.
file(COPY_FILE "${INFO}" "${BUNDLE}/Contents/Info.plist")
