#!/usr/bin/env python3
"""Runs a command while every second UDP port of the tests' range is held, as other programs
on a busy machine would hold them, and ends with the command's exit code.

    python3 scripts/hold_ports.py -- ctest --test-dir build/default -R 'Osc|Live' -j 8
    python3 scripts/hold_ports.py --odd -- ...     # the odd ports instead of the even ones

The range is the one tests/free_port.h takes its ports from (read from that file). Each port is
bound on every IPv4 address (0.0.0.0; the receiver is IPv4 only), so a receiver on 127.0.0.1
or on all IPv4 addresses meets "Address already in use" there. Ports that something else holds
already are counted and left alone.
"""
import os
import re
import resource
import socket
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def port_range():
    text = open(os.path.join(ROOT, "tests", "free_port.h")).read()
    m = re.search(r"FREE_PORT_FIRST = (\d+), FREE_PORT_LAST = (\d+);", text)
    if not m:
        sys.exit("hold_ports: no FREE_PORT_FIRST and FREE_PORT_LAST in tests/free_port.h")
    return int(m[1]), int(m[2])


def main():
    args = sys.argv[1:]
    odd = "--odd" in args
    if "--" not in args or args.index("--") == len(args) - 1:
        sys.exit(__doc__)
    command = args[args.index("--") + 1:]
    first, last = port_range()
    ports = [p for p in range(first, last + 1) if p % 2 == (1 if odd else 0)]
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < len(ports) + 256:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, len(ports) + 256), hard))
    held, taken = [], 0
    for port in ports:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            s.bind(("0.0.0.0", port))
            held.append(s)
        except OSError:
            s.close()
            taken += 1
    print(f"hold_ports: holding {len(held)} of the {'odd' if odd else 'even'} ports {first}..{last} "
          f"({taken} held by others already)", flush=True)
    code = subprocess.call(command)
    for s in held:
        s.close()
    print(f"hold_ports: {' '.join(command)} ended with exit code {code}", flush=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
