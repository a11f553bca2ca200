#!/usr/bin/env python3
"""Runs build-machine programs for a Windows test program under Wine.

A Windows program that starts a Linux program under Wine never learns its exit code, and a test
that reads a PDF back with pdftotext or a table with dbfread needs it. The Wine runner starts this
bridge beside each Windows program; the program's tests send it one request a connection on
loopback and get back what the Linux program did (tests/support/HostTool.h).

Request (one JSON line): token, program, args, input (base64), timeout in seconds.
Reply (one JSON line): exitCode (-1 when it crashed or timed out), out and err (base64).
Arguments that are Windows paths (C:/..., Z:\\...) are turned into the Linux paths Wine maps
them to. Only a client that knows the token, which only the runner's children see, is served.

    host-bridge.py PORTFILE TOKEN      listens on a free loopback port and writes it to PORTFILE
"""
import base64
import json
import os
import re
import socketserver
import subprocess
import sys
import threading
import time

DRIVE_PATH = re.compile(r'^([A-Za-z]):[\\/]')


def linux_path(arg):
    """A Windows drive path as the Linux path of the Wine prefix's drive; anything else as it is."""
    m = DRIVE_PATH.match(arg)
    if not m:
        return arg
    rest = arg[3:].replace('\\', '/')
    letter = m.group(1).lower()
    if letter == 'z':
        return '/' + rest
    prefix = os.environ.get('WINEPREFIX', os.path.expanduser('~/.wine'))
    # Through the drive's link to its folder: some programs refuse a colon in a path.
    drive = os.path.realpath(os.path.join(prefix, 'dosdevices', letter + ':'))
    return os.path.join(drive, rest)


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            request = json.loads(self.rfile.readline())
        except ValueError:
            return
        if request.get('token') != self.server.token:
            return
        args = [linux_path(a) for a in [request['program']] + list(request.get('args', []))]
        try:
            done = subprocess.run(args, input=base64.b64decode(request.get('input', '')),
                                  capture_output=True, timeout=request.get('timeout', 120))
            code = done.returncode if done.returncode >= 0 else -1
            out, err = done.stdout, done.stderr
        except subprocess.TimeoutExpired as e:
            code, out, err = -1, e.stdout or b'', (e.stderr or b'') + b'\n(timed out)'
        except OSError as e:
            code, out, err = -1, b'', str(e).encode()
        reply = {'exitCode': code, 'out': base64.b64encode(out).decode(),
                 'err': base64.b64encode(err).decode()}
        self.wfile.write(json.dumps(reply).encode() + b'\n')


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def leave_with_parent():
    """The bridge lives only as long as the runner that started it, however that ends."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(1)
    os._exit(0)


def main():
    port_file, token = sys.argv[1], sys.argv[2]
    threading.Thread(target=leave_with_parent, daemon=True).start()
    with Server(('127.0.0.1', 0), Handler) as server:
        server.token = token
        tmp = port_file + '.tmp'
        with open(tmp, 'w') as f:
            f.write(str(server.server_address[1]))
        os.replace(tmp, port_file)
        server.serve_forever()


if __name__ == '__main__':
    main()
