#!/bin/sh
# Serves a release site with a stock nginx, without root and without touching the system's nginx:
# writes a configuration into PREFIX (a folder of the caller's) with its own pid file, logs and
# temporary folders, and runs nginx in the foreground from it (this process becomes nginx; stop
# it with SIGTERM or SIGQUIT). The workers, which answer the requests, run as the user who started
# it, or as www-data when that is root: only the master reads the key and writes the logs, and the
# workers need no more than to read SITE.
#
# Usage: serve-release-site.sh PREFIX ADDRESS:PORT CERTIFICATE KEY SITE [ARCHIVE_RATE DOCUMENT_RATE]
# The rates (nginx limit_rate values, "2560k", "512") slow the transfers down so that a person can
# watch an installation's phases; without them nginx sends as fast as it can.
set -eu
if [ $# -ne 5 ] && [ $# -ne 7 ]; then
  echo "usage: $0 PREFIX ADDRESS:PORT CERTIFICATE KEY SITE [ARCHIVE_RATE DOCUMENT_RATE]" >&2
  exit 64
fi
prefix=$(realpath -m "$1")
listen=$2
certificate=$(realpath "$3")
key=$(realpath "$4")
site=$(realpath "$5")
archive_rate=${6:-0}
document_rate=${7:-0}
locations=$(realpath "$(dirname "$0")/mirva-release-locations.conf")
if [ "$(id -u)" -eq 0 ]; then
  workers="www-data www-data"
  # Otherwise every request would fail with 403 or 404, with no word why.
  if ! setpriv --reuid=www-data --regid=www-data --clear-groups -- test -r "$site" -a -x "$site"; then
    echo "$0: www-data, which the workers run as, cannot read $site: serve a folder that every user may enter" >&2
    exit 1
  fi
else
  workers="$(id -un) $(id -gn)"
fi

mkdir -p "$prefix/logs" "$prefix/temp"
cat >"$prefix/nginx.conf" <<CONFIGURATION
daemon off;
worker_processes 1;
user $workers;
pid $prefix/nginx.pid;
error_log $prefix/logs/error.log;

events {
    worker_connections 256;
}

http {
    access_log $prefix/logs/access.log;
    client_body_temp_path $prefix/temp/client-body;
    proxy_temp_path $prefix/temp/proxy;
    fastcgi_temp_path $prefix/temp/fastcgi;
    uwsgi_temp_path $prefix/temp/uwsgi;
    scgi_temp_path $prefix/temp/scgi;
    sendfile on;

    map \$uri \$mirva_rate {
        default $archive_rate;
        /mir-webapps/dev/client/upgrade/releases $document_rate;
    }

    server {
        listen $listen ssl;
        ssl_certificate $certificate;
        ssl_certificate_key $key;
        root $site;
        limit_rate \$mirva_rate;
        include $locations;
    }
}
CONFIGURATION
exec /usr/sbin/nginx -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/logs/error.log"
