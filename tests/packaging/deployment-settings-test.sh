#!/bin/sh
# Configures the tree as a deployment for its own service does, with every setting that names the
# deployment, and checks that each reaches what the build writes: the program's build settings,
# the AppStream metadata, the Debian package's control fields and its changelog. Then configures
# with a maintainer that is no "Name <address>", which must stop with the reason.
# Usage: deployment-settings-test.sh SOURCE_DIR WORK_DIR
set -eu
source=$1
work=$2
# shellcheck source=tests/packaging/configure-checks.sh
. "$source/tests/packaging/configure-checks.sh"

# Whether FILE holds the line LINE exactly.
holds() {
  grep -qxF "$2" "$1" || fail "$1 does not hold the line [$2]"
}

# A tree without the demo and the tests must name its release service; the settings tried here
# come after it.
configure() {
  tree=$1
  shift
  cmake -S "$source" -B "$tree" -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_DEMO=OFF -DMIRVA_BUILD_BENCH=OFF \
    -DMIRVA_RELEASE_SERVICE_BASE_URL=https://releases.example.com "$@" >"$tree.log" 2>&1
}

configure deployment \
  -DMIRVA_RELEASE_SERVICE_BASE_URL=https://releases.example.com \
  -DMIRVA_INSTALLER_BUNDLE_IDENTIFIER=com.example.Installer \
  -DMIRVA_AGENT_BUNDLE_IDENTIFIER=com.example.Agent \
  -DMIRVA_HOMEPAGE_URL=https://www.example.com/agent \
  "-DMIRVA_PACKAGE_MAINTAINER=Example Releases <releases@example.com>" \
  -DMIRVA_PACKAGE_VERSION=2.3.4-1 || { cat deployment.log >&2; fail "the deployment did not configure"; exit 1; }

settings=deployment/generated/BuildSettings.h
holds "$settings" '#define MIRVA_RELEASE_SERVICE_BASE_URL "https://releases.example.com"'
holds "$settings" '#define MIRVA_INSTALLER_BUNDLE_IDENTIFIER "com.example.Installer"'
holds "$settings" '#define MIRVA_AGENT_BUNDLE_IDENTIFIER "com.example.Agent"'
metainfo=deployment/share/metainfo/com.example.Installer.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo named after the installer's identifier"
grep -qF '<url type="homepage">https://www.example.com/agent</url>' "$metainfo" || fail "the metainfo names another home page"
holds deployment/CPackConfig.cmake 'set(CPACK_PACKAGE_CONTACT "Example Releases <releases@example.com>")'
holds deployment/CPackConfig.cmake 'set(CPACK_PACKAGE_VERSION "2.3.4-1")'
holds deployment/CPackConfig.cmake 'set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com/agent")'
holds deployment/packaging/changelog 'mirva-installer (2.3.4-1) unstable; urgency=medium'
grep -q '^ -- Example Releases <releases@example.com>  ' deployment/packaging/changelog ||
  fail "the changelog names another maintainer"

for setting in "-DMIRVA_PACKAGE_MAINTAINER=releases@example.com|MIRVA_PACKAGE_MAINTAINER \"releases@example.com\" is not Name <address>" \
  "-DMIRVA_PACKAGE_VERSION=v2|MIRVA_PACKAGE_VERSION \"v2\" is not a Debian version" \
  "-DMIRVA_HOMEPAGE_URL=http://www.example.com|MIRVA_HOMEPAGE_URL \"http://www.example.com\" is not an https:// address"; do
  if configure refused "${setting%%|*}"; then
    fail "${setting%%|*} configured"
  elif ! says refused.log "${setting#*|}"; then
    fail "${setting%%|*} said: $(cat refused.log)"
  fi
  rm -rf refused
done

finish "every deployment setting reached the build"
