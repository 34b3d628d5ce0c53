# Sets MIRVA_RELEASE_SERVICE_IN_USE, the release service that this tree's installer asks: the one
# MIRVA_RELEASE_SERVICE_BASE_URL names or, when it names none, the demo's on loopback, but only in
# a tree that builds the demo, the tests or the fuzz targets. A tree that builds none of them is
# one that ships (the package tree, a release build): its installer would ask an address on each
# user's own machine and fail for everyone, so the configuration stops and says what to give.
# Run as a script by the tests: cmake -DMIRVA_RELEASE_SERVICE_BASE_URL=… -DMIRVA_BUILD_DEMO=…
# -DMIRVA_BUILD_TESTS=… -DMIRVA_FUZZ=… -P packaging/release-service.cmake
if(NOT "${MIRVA_RELEASE_SERVICE_BASE_URL}" STREQUAL "")
  set(MIRVA_RELEASE_SERVICE_IN_USE "${MIRVA_RELEASE_SERVICE_BASE_URL}")
elseif(MIRVA_BUILD_DEMO OR MIRVA_BUILD_TESTS OR MIRVA_FUZZ)
  set(MIRVA_RELEASE_SERVICE_IN_USE "https://127.0.0.1:8443")
else()
  message(FATAL_ERROR "MIRVA_RELEASE_SERVICE_BASE_URL names no release service. A tree without the "
                      "demo and the tests builds an installer to ship, which must ask the publisher's "
                      "service: give its scheme and host, e.g. "
                      "-DMIRVA_RELEASE_SERVICE_BASE_URL=https://releases.example.com")
endif()
message(STATUS "Release service: ${MIRVA_RELEASE_SERVICE_IN_USE}")
