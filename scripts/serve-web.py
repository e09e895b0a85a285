#!/usr/bin/env python3
"""Serves the show's web folder (build-web/web) on this machine.

    serve-web.py FOLDER [--first-port N]

The server listens on 127.0.0.1 only. TUVRIK_WEB_PORT names its port; when
another program holds that port, the server says so and stops. Without it,
the server takes the first free port from 8000 (or N) on, or one the system
chooses. The address is printed once the server listens, so that it names
this server and not whatever else holds a port.
"""

import argparse
import errno
import functools
import http.server
import os
import sys

HOST = '127.0.0.1'
DEFAULT_PORT = 8000
# Ports tried from the first one on before the system chooses one.
PORTS_TRIED = 20

# What browsers need to be told: WebAssembly compiles while it streams in
# only as application/wasm, and scripts and pages should not depend on the
# system's MIME table.
CONTENT_TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.dat': 'application/octet-stream',
    '.s3m': 'application/octet-stream',
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **CONTENT_TYPES}

    def end_headers(self):
        # A page rebuilt while the server runs is loaded anew on reload.
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_request(self, code='-', size='-'):
        # Only what went wrong, not a line per file the page loads.
        if isinstance(code, int) and code >= 400:
            super().log_request(code, size)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that goes away in the middle of a file is no error.
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)


def fail(message):
    print(f'serve-web: {message}', file=sys.stderr)
    sys.exit(1)


def listen(port, handler):
    """A server listening on `port`, or None when another program holds it."""
    try:
        return Server((HOST, port), handler)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            return None
        if error.errno == errno.EACCES:
            fail(f'port {port} is reserved for the system administrator; '
                 'choose one from 1024 on with TUVRIK_WEB_PORT')
        fail(f'cannot listen on {HOST}:{port}: {error.strerror}')


def main():
    parser = argparse.ArgumentParser(description='Serves the show\'s web folder on ' + HOST + '.')
    parser.add_argument('folder')
    parser.add_argument('--first-port', type=int, default=DEFAULT_PORT,
                        help='the first port tried when TUVRIK_WEB_PORT is not set')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, 'index.html')):
        fail(f'{args.folder} has no index.html: build the web version first '
             '(bash scripts/play.sh --web builds and serves it)')
    handler = functools.partial(Handler, directory=args.folder)

    chosen = os.environ.get('TUVRIK_WEB_PORT', '')
    if chosen:
        if not chosen.isdigit() or int(chosen) > 65535:
            fail(f'TUVRIK_WEB_PORT={chosen} is no port: give a number such as 8080')
        port = int(chosen)
        server = listen(port, handler)
        if server is None:
            other = port + 1 if port < 65535 else 8080
            fail(f'port {port} is busy: another program listens on it. Choose another '
                 f'port with TUVRIK_WEB_PORT (for example TUVRIK_WEB_PORT={other}), '
                 'or unset it to take the first free port from 8000 on.')
    else:
        server = None
        for port in range(args.first_port, min(args.first_port + PORTS_TRIED, 65536)):
            server = listen(port, handler)
            if server is not None:
                break
        if server is None:
            server = listen(0, handler)
        port = server.server_address[1]
        if port != args.first_port:
            print(f'Port {args.first_port} is busy; the server took port {port}.')

    # The socket listens from here on: the address printed is this server's.
    print(f'\nThe show plays at http://{HOST}:{port}/ (Ctrl+C stops the server).', flush=True)
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            print('\nThe server stopped.')


if __name__ == '__main__':
    main()
