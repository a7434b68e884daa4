#!/bin/sh
# Runs a command in a network namespace of its own with only the loopback interface up, so
# that a server started by a test is reachable from nothing and can reach nothing else.
# Needs root (or an unprivileged user namespace): CI runs as root.
exec unshare -n sh -c 'ip link set lo up && exec "$@"' in_private_network "$@"
