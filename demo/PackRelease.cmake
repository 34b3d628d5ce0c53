# Builds one demo release from scratch: the bundle VelloaMIRVA.app with the executable, its
# Info.plist, an icon reached through an in-bundle symbolic link and some weight (so that the
# download can be watched), signs it and zips it with its links and modes.
# Variables: STAGE, INFO, EXECUTABLE, ICON, CODESIGN, SIGNING_KEY, ARCHIVE.

set(bundle "${STAGE}/VelloaMIRVA.app")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${bundle}/Contents/MacOS" "${bundle}/Contents/Resources")
file(COPY_FILE "${INFO}" "${bundle}/Contents/Info.plist")
file(COPY_FILE "${EXECUTABLE}" "${bundle}/Contents/MacOS/VelloaMIRVA")
file(CHMOD "${bundle}/Contents/MacOS/VelloaMIRVA" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY_FILE "${ICON}" "${bundle}/Contents/Resources/logo.png")
file(CREATE_LINK logo.png "${bundle}/Contents/Resources/AppIcon.png" SYMBOLIC)
# 8 MiB stored uncompressed: a few seconds at the demo service's pace.
execute_process(COMMAND head -c 8388608 /dev/zero OUTPUT_FILE "${bundle}/Contents/Resources/weight.bin"
                COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND "${CODESIGN}" --sign "${SIGNING_KEY}" "${bundle}" COMMAND_ERROR_IS_FATAL ANY)

get_filename_component(folder "${ARCHIVE}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(REMOVE "${ARCHIVE}")
execute_process(COMMAND zip -q -r -y -X -0 "${ARCHIVE}" VelloaMIRVA.app WORKING_DIRECTORY "${STAGE}"
                COMMAND_ERROR_IS_FATAL ANY)
