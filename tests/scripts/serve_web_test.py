#!/usr/bin/env python3
"""scripts/serve-web.py with its port held by another program:

    serve_web_test.py SERVE_WEB_PY

Serves a folder of its own (a page and a small .wasm), so no web build is
needed. Without TUVRIK_WEB_PORT the server takes another port than the held
one; with TUVRIK_WEB_PORT naming the held port it says that port is busy and
prints no address; with TUVRIK_WEB_PORT naming a free port it takes that one.
The address printed answers at once, with the page and with .wasm as
application/wasm. Prints what it found; exits non-zero with the reason when
a check fails.
"""

import os
import queue
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.request

PAGE = b'<!doctype html><title>serve test</title><p>the page\n'
# The smallest WebAssembly module: its magic number and version.
MODULE = b'\0asm\1\0\0\0'
ADDRESS = re.compile(r'http://127\.0\.0\.1:(\d+)/')


def fail(message):
    print(f'FAILED: {message}', file=sys.stderr)
    sys.exit(1)


def start(script, folder, env, *args):
    # Ctrl+C reaches the server as it would on a terminal, even when this
    # test was started with SIGINT ignored.
    return subprocess.Popen(
        [sys.executable, script, folder, *args], env=env, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, text=True,
        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))


def address_line(server):
    """The line naming the server's address, read as the server prints it."""
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in server.stdout] + [lines.put('')],
                     daemon=True).start()
    seen = []
    while True:
        try:
            line = lines.get(timeout=30)
        except queue.Empty:
            fail(f'no address within 30 s; printed so far: {seen}')
        if not line:
            fail(f'the server ended without an address; printed: {seen}, '
                 f'errors: {server.stderr.read()}')
        seen.append(line)
        if ADDRESS.search(line):
            return line


def get(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as response:
            return response.headers.get_content_type(), response.read()
    except OSError as error:
        fail(f'{url} did not answer as a web server: {error}')


def check_serves(line):
    """The address on `line` answers at once, without a second try: the
    server printed it only once it listened."""
    url = ADDRESS.search(line).group(0)
    content_type, body = get(url)
    if content_type != 'text/html' or body != PAGE:
        fail(f'{url} answered {content_type} {body!r}')
    content_type, body = get(url + 'show.wasm')
    if content_type != 'application/wasm' or body != MODULE:
        fail(f'{url}show.wasm answered {content_type} {body!r}')
    return int(ADDRESS.search(line).group(1))


def stop(server):
    server.send_signal(signal.SIGINT)
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()
        fail('Ctrl+C did not stop the server')
    errors = server.stderr.read()
    if server.returncode != 0 or 'Traceback' in errors:
        fail(f'Ctrl+C ended the server with status {server.returncode}: {errors}')


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def main():
    script = sys.argv[1]
    env = {k: v for k, v in os.environ.items() if k != 'TUVRIK_WEB_PORT'}
    with tempfile.TemporaryDirectory() as folder, socket.socket() as holder:
        with open(os.path.join(folder, 'index.html'), 'wb') as f:
            f.write(PAGE)
        with open(os.path.join(folder, 'show.wasm'), 'wb') as f:
            f.write(MODULE)
        # Another program on a port: listening, never answering.
        holder.bind(('127.0.0.1', 0))
        holder.listen()
        held = holder.getsockname()[1]

        # No port chosen, the first one tried is held: another one is taken.
        server = start(script, folder, env, '--first-port', str(held))
        try:
            line = address_line(server)
            port = check_serves(line)
            if port == held:
                fail(f'the server printed the held port {held}')
            stop(server)
        finally:
            server.kill()
        print(f'port {held} held: served on {port}')

        # The held port chosen: refused by name, no address printed.
        server = start(script, folder, {**env, 'TUVRIK_WEB_PORT': str(held)})
        try:
            out, errors = server.communicate(timeout=30)
        finally:
            server.kill()
        if server.returncode == 0 or 'http://' in out:
            fail(f'the held port was not refused: status {server.returncode}, {out!r}')
        if f'port {held} is busy' not in errors or 'TUVRIK_WEB_PORT' not in errors:
            fail(f'the refusal does not say which port is busy and how to choose: {errors!r}')
        print(f'TUVRIK_WEB_PORT={held} held: {errors.strip()}')

        # A free port chosen: that one.
        chosen = free_port()
        server = start(script, folder, {**env, 'TUVRIK_WEB_PORT': str(chosen)})
        try:
            port = check_serves(address_line(server))
            if port != chosen:
                fail(f'TUVRIK_WEB_PORT={chosen} served on {port}')
            stop(server)
        finally:
            server.kill()
        print(f'TUVRIK_WEB_PORT={chosen} free: served on it')
    print('the server tells its own address')


if __name__ == '__main__':
    main()
