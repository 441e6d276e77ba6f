#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Serves the browser build's site on 127.0.0.1 for scripts/web.sh: the files of one folder, each
compressed with gzip for a browser that takes it (kept compressed in memory while unchanged), and
WebAssembly with its own type so that the browser compiles it as it streams in.

    serve.py --port N --directory SITE
"""
import argparse
import functools
import gzip
import http.server
import os
import threading

COMPRESSED = {}
LOCK = threading.Lock()


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.js': 'text/javascript', '.tvr': 'application/octet-stream'})

    def send_head(self):
        path = self.translate_path(self.path)
        if (os.path.isdir(path) and self.path.split('?', 1)[0].endswith('/')
                and os.path.isfile(os.path.join(path, 'index.html'))):
            path = os.path.join(path, 'index.html')
        wants = 'gzip' in self.headers.get('Accept-Encoding', '')
        if not wants or not os.path.isfile(path):
            return super().send_head()
        try:
            stat = os.stat(path)
            key = (path, stat.st_mtime_ns, stat.st_size)
            with LOCK:
                body = COMPRESSED.get(path, (None, None))
                if body[0] != key:
                    with open(path, 'rb') as source:
                        body = (key, gzip.compress(source.read(), 9))
                    COMPRESSED[path] = body
        except OSError:
            return super().send_head()
        data = body[1]
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        return _Body(data)


class _Body:
    """The compressed bytes as the handler copies a file to the socket."""

    def __init__(self, data):
        self.data = data
        self.sent = False

    def read(self, size=-1):
        if self.sent:
            return b''
        self.sent = True
        return self.data

    def close(self):
        pass


def main():
    parser = argparse.ArgumentParser(description='Serves the TORVAN site on 127.0.0.1.')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--directory', required=True)
    arguments = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=arguments.directory)
    with http.server.ThreadingHTTPServer(('127.0.0.1', arguments.port), handler) as server:
        server.serve_forever()


if __name__ == '__main__':
    main()
