#!/usr/bin/env python3
"""A small server that speaks TarvelMobile's server protocol, for tests and the demo.

It listens on 127.0.0.1 (port 0 unless --port is given) for the client, and on a second
loopback port for a control channel through which a test scripts what the server does.

Command line:
  tarvel_server.py [--ports-file FILE] [--port N] [--user U] [--password P]
                   [--challenge LINE | --rsa] [--after-logon FILE] [--parent-pid PID]
                   [--data FILE] [--reliable CODE] [--demo]
The first line on stdout (and the content of FILE) is "control <port> server <port>".
The server port serves the default session, set up from the command line (the demo).
With --parent-pid (the pid of the server's parent) the server ends when its parent is gone.
--data FILE: the default session answers every "update" request of a client with the
file's bytes (an "update" element holding the user's data). --reliable CODE: it answers
every "reliable" document with a "reliable_response" of that result code. --demo: the
demo, user "demo" with password "demo" (unless --user/--password say otherwise), the data
of demo_data.xml beside this script and every document answered "SUCCESS".

Control channel: one connection is one session with a listener of its own on a fresh
port; the server greets it with "ok <port>". Then one command per line, one answer line
each ("ok ..." or "err ..."); closing the connection ends the session and its clients.
Texts take the escapes \\n \\r \\t \\\\ \\xHH.
  challenge <text>          the challenge line (default "challenge-text")
  challenge rsa [nonce]     an "RSA:" challenge with the server's 512-bit key
  credentials <user> <pw>   what the server accepts (default: any user, any password)
  answer <line>             queue an answer line for the next log-on (default: "220 OK"
                            when the answer checks out, else "401 Invalid")
  after-logon <text>        sent right behind the answer of every log-on ("" clears)
  send <text>               send to the newest client
  ping                      send "<ping/>"
  compressed <l|auto> <xml> send <compressed d="base64(zlib(xml))" l="..."/>
  compressed-raw <l> <d>    send <compressed d="<d>" l="<l>"/> as given
  close                     close the newest client connection
  silent on|off             the newest client gets nothing more by itself: no challenge,
                            no answer, no pong (later clients are served as usual)
  refuse on|off             close every new connection at once
  hang-up on|off            close every later connection once its log-on block has come,
                            without an answer
  split <n>                 send in segments of n bytes (0: whole)
  wait-connections <n> <ms> until n clients have connected
  wait-logon <n> <ms>       until n log-ons were answered with "220"
  wait-received <ms> <text> until the newest client's stream holds text
  received? [i]             hex of client i's stream (1-based; default newest)
  logon? [i]                "ok verified=<plain|sha1|rsa|bad> block=<hex>"
  count?                    "ok connections=<n> logons=<n>"
  data demo|off|<text>      answer each "update" request with demo_data.xml, nothing
                            (the default) or the text
  reliable <code> [type]    answer each "reliable" document with <reliable_response
                            guid=".." type=".." result_code="<code>"/>; the type is
                            given or taken from the document ("ph": PACKAGE_HEADER,
                            others their name in capitals)
  reliable off              answer no documents (the default)
  answer-delay <ms>         send the answer of later log-ons that much later (0: at once)
  wait-closed <ms>          until the newest client has closed its connection
  requests?                 "ok updates=<n> reliables=<n>": requests answered so far
  line-end <text>           what ends the challenge and each answer line of later log-ons
                            (default "\\n"; empty: nothing, as a server that never ends them)
  hold <n>|off              the newest client's stream is read n bytes further, then not
                            at all until "hold off"
  document? [i]             hex of the UTF-8 text of the i-th "reliable" document's
                            "content" as the server reads it (1-based; default newest)
"""
import argparse
import base64
import hashlib
import html
import os
import random
import re
import select
import socket
import sys
import threading
import time
import zlib

SECURE = random.SystemRandom()


# --- RSA, 512 bits, PKCS#1 v1.5 ------------------------------------------------------------

def is_probable_prime(n, rounds=32):
    if n < 2:
        return False
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for _ in range(rounds):
        x = pow(SECURE.randrange(2, n - 1), d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def random_prime(bits, e):
    while True:
        candidate = SECURE.getrandbits(bits) | (3 << (bits - 2)) | 1
        if is_probable_prime(candidate) and (candidate - 1) % e != 0:
            return candidate


class RsaKey:
    """A fresh test-only key each run."""

    def __init__(self, bits=512, e=65537):
        while True:
            p, q = random_prime(bits // 2, e), random_prime(bits // 2, e)
            n = p * q
            if p != q and n.bit_length() == bits:
                break
        self.n, self.e = n, e
        self.d = pow(e, -1, (p - 1) * (q - 1))
        self.size = bits // 8

    def modulus_base64(self):
        # The client's platform takes the modulus least significant byte first.
        return base64.b64encode(self.n.to_bytes(self.size, "little")).decode("ascii")

    def decrypt(self, cipher_le):
        if len(cipher_le) != self.size:
            return None
        c = int.from_bytes(cipher_le, "little")
        if c >= self.n:
            return None
        em = pow(c, self.d, self.n).to_bytes(self.size, "big")
        if em[0] != 0 or em[1] != 2:
            return None
        sep = em.find(b"\0", 2)
        if sep < 10:
            return None
        return em[sep + 1:]


KEY = RsaKey()


# --- helpers --------------------------------------------------------------------------------

def unescape(text):
    out = bytearray()
    raw = text.encode("latin-1", "replace")
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):
            n = raw[i + 1]
            if n == ord("n"):
                out.append(10); i += 2; continue
            if n == ord("r"):
                out.append(13); i += 2; continue
            if n == ord("t"):
                out.append(9); i += 2; continue
            if n == 0x5C:
                out.append(0x5C); i += 2; continue
            if n == ord("x") and i + 3 < len(raw):
                try:
                    out.append(int(raw[i + 2:i + 4], 16)); i += 4; continue
                except ValueError:
                    pass
        out.append(c)
        i += 1
    return bytes(out)


def compressed_element(payload, length):
    d = base64.b64encode(zlib.compress(payload)).decode("ascii")
    return ('<compressed d="%s" l="%s"/>' % (d, length)).encode("ascii")


# What a client asks of the server in its stream: the start tag of an "update" or a
# "reliable" element (attribute values are escaped, so they hold no "<" or ">").
REQUEST = re.compile(rb"<(update|reliable)(?=[\s/>])([^<>]*)>", re.IGNORECASE)
ATTRIBUTE = re.compile(rb'([A-Za-z_:][-\w.:]*)\s*=\s*"([^"]*)"')
DOCUMENT_NAME = re.compile(r"\s*<([A-Za-z_:][-\w.:]*)")
DEMO_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo_data.xml")


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def attributes_of(raw):
    return {m.group(1).decode("latin-1").lower(): html.unescape(m.group(2).decode("latin-1"))
            for m in ATTRIBUTE.finditer(raw)}


def document_type(content):
    """The kind of a queued document, as the server names it in its answer."""
    m = DOCUMENT_NAME.match(content or "")
    if m is None:
        return "UNKNOWN"
    name = m.group(1)
    return "PACKAGE_HEADER" if name.lower() == "ph" else name.upper()


def xml_attribute(value):
    return html.escape(value, quote=True).encode("latin-1", "xmlcharrefreplace")


class Client:
    def __init__(self, sock):
        self.scan = 0
        self.closed = False
        self.sock = sock
        self.block = b""
        self.verified = None
        self.stream = bytearray()
        self.logged_on = False
        self.silent = False
        self.hold = None
        self.lock = threading.Lock()


class Session:
    """One scripted server: a listener and the clients that connect to it."""

    def __init__(self, user=None, password=None, challenge=b"challenge-text", rsa_nonce=None,
                 after_logon=b"", port=0, data=None, reliable=None):
        self.user, self.password = user, password
        self.data = data
        self.reliable = reliable
        self.answer_delay = 0
        self.updates = 0
        self.reliables = 0
        self.documents = []
        self.line_end = b"\n"
        self.challenge, self.rsa_nonce = challenge, rsa_nonce
        self.after_logon = after_logon
        self.answers = []
        self.refuse = False
        self.hang_up = False
        self.split = 0
        self.clients = []
        self.logons = 0
        self.cond = threading.Condition()
        self.closed = False
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.accept_loop, daemon=True).start()

    # sending

    def send(self, client, data):
        with client.lock:
            try:
                if self.split > 0:
                    for i in range(0, len(data), self.split):
                        client.sock.sendall(data[i:i + self.split])
                        time.sleep(0.002)
                else:
                    client.sock.sendall(data)
                return True
            except OSError:
                return False

    def newest(self):
        with self.cond:
            return self.clients[-1] if self.clients else None

    # the protocol

    def challenge_line(self):
        if self.rsa_nonce is not None:
            return b"RSA:" + self.rsa_nonce + b"#" + KEY.modulus_base64().encode("ascii")
        return self.challenge

    def verify(self, lines, challenge):
        if len(lines) < 2:
            return "bad"
        user, answer = lines[0], lines[1]
        if self.user is not None and user != self.user:
            return "bad"
        password = self.password
        if password is None:
            # Any password: only the form of the answer is checked.
            if answer.startswith(b"RSA:") and challenge.startswith(b"RSA:"):
                plain = self.rsa_plain(answer)
                return "rsa" if plain is not None and plain.startswith(self.rsa_nonce or b"") else "bad"
            return "plain" if answer else "bad"
        if answer == password:
            return "plain"
        if answer == hashlib.sha1(password + challenge).hexdigest().encode("ascii"):
            return "sha1"
        if answer.startswith(b"RSA:") and self.rsa_nonce is not None:
            if self.rsa_plain(answer) == self.rsa_nonce + password:
                return "rsa"
        return "bad"

    @staticmethod
    def rsa_plain(answer):
        text = answer[4:]
        if len(text) != 88:
            return None
        try:
            return KEY.decrypt(base64.b64decode(text, validate=True))
        except ValueError:
            return None

    def accept_loop(self):
        while not self.closed:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            client = Client(sock)
            with self.cond:
                self.clients.append(client)
                self.cond.notify_all()
            if self.refuse:
                self.close_client(client)
                continue
            threading.Thread(target=self.serve, args=(client,), daemon=True).start()

    def serve(self, client):
        try:
            self.serve_client(client)
        finally:
            with self.cond:
                client.closed = True
                self.cond.notify_all()

    def serve_client(self, client):
        challenge = self.challenge_line()
        line_end = self.line_end
        if not client.silent:
            self.send(client, challenge + line_end)
        data = b""
        while b"\n\n" not in data and len(data) < 65536:
            chunk = self.recv(client)
            if not chunk:
                return
            data += chunk
        block, _, rest = data.partition(b"\n\n")
        lines = block.split(b"\n")
        client.block = block + b"\n\n"
        client.verified = self.verify(lines, challenge)
        if self.hang_up:
            self.close_client(client)
            return
        with self.cond:
            answers = self.answers
            self.answers = []
        if not answers:
            answers = [b"220 OK" if client.verified != "bad" else b"401 Invalid"]
        reply = b"".join(a + line_end for a in answers)
        logged_on = answers[-1].startswith(b"220")
        if logged_on:
            reply += self.after_logon
        if self.answer_delay > 0:
            rest, still_open = self.linger(client, rest, self.answer_delay)
            if not still_open:
                return
        if not client.silent:
            self.send(client, reply)
        if not logged_on:
            # The client closes after a refusal; keep reading until it does.
            while self.recv(client):
                pass
            return
        with self.cond:
            client.logged_on = True
            self.logons += 1
            self.cond.notify_all()
        self.take(client, rest)
        while True:
            chunk = self.recv_stream(client)
            if not chunk:
                return
            self.take(client, chunk)

    def recv_stream(self, client):
        # The reader never sits in recv while a hold can come: it waits until bytes are there
        # and reads them under the lock, so that bytes sent after "hold 0" are never taken.
        while True:
            with self.cond:
                while client.hold is not None and client.hold <= 0 and not self.closed:
                    self.cond.wait()
            try:
                readable, _, _ = select.select([client.sock], [], [], 0.05)
            except (OSError, ValueError):
                return b""
            with self.cond:
                if self.closed:
                    return b""
                if not readable or (client.hold is not None and client.hold <= 0):
                    continue
                size = 65536 if client.hold is None else client.hold
                chunk = self.recv(client, min(size, 65536))
                if client.hold is not None:
                    client.hold -= len(chunk)
                return chunk

    def take(self, client, chunk):
        if not chunk:
            return
        with self.cond:
            before = bytes(client.stream[-6:])
            client.stream += chunk
            self.cond.notify_all()
        pings = (before + chunk).count(b"<ping/>")
        if not client.silent:
            for _ in range(pings):
                self.send(client, b"<pong/>")
            # Without a ">" no request can have ended: a large document is not looked
            # through again for each of its blocks.
            if b">" in chunk:
                self.answer_requests(client)

    def answer_requests(self, client):
        with self.cond:
            stream = bytes(client.stream)
        for m in REQUEST.finditer(stream, client.scan):
            client.scan = m.end()
            name = m.group(1).lower()
            if name == b"update":
                data = self.data
                if data is not None:
                    self.send(client, data)
                    with self.cond:
                        self.updates += 1
                        self.cond.notify_all()
            else:
                attributes = attributes_of(m.group(2))
                with self.cond:
                    self.documents.append(attributes.get("content", ""))
                if self.reliable is None:
                    continue
                code, kind = self.reliable
                guid = attributes.get("guid", "")
                kind = kind or document_type(attributes.get("content", ""))
                self.send(client, b'<reliable_response guid="%s" type="%s" result_code="%s"/>'
                          % (xml_attribute(guid), xml_attribute(kind), xml_attribute(code)))
                with self.cond:
                    self.reliables += 1
                    self.cond.notify_all()
        # Only a tag that has not ended yet needs another look.
        tail = stream[client.scan:]
        start = tail.rfind(b"<")
        client.scan += start if start >= 0 and b">" not in tail[start:] else len(tail)

    def linger(self, client, data, ms):
        """Waits ms before the answer, taking what the client sends meanwhile; FALSE when
        the client has closed its connection in that time."""
        deadline = time.monotonic() + ms / 1000.0
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return data, True
            try:
                readable, _, _ = select.select([client.sock], [], [], left)
            except (OSError, ValueError):
                return data, False
            if readable:
                chunk = self.recv(client)
                if not chunk:
                    return data, False
                data += chunk

    @staticmethod
    def recv(client, size=65536):
        try:
            return client.sock.recv(size)
        except OSError:
            return b""

    def close_client(self, client):
        try:
            client.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        client.sock.close()

    def close(self):
        with self.cond:
            self.closed = True
            self.cond.notify_all()
        # A blocked accept keeps a listener open through close alone.
        for end in (lambda: self.listener.shutdown(socket.SHUT_RDWR), self.listener.close):
            try:
                end()
            except OSError:
                pass
        with self.cond:
            clients = list(self.clients)
        for c in clients:
            self.close_client(c)

    # control commands

    def wait(self, predicate, ms):
        deadline = time.monotonic() + ms / 1000.0
        with self.cond:
            while not predicate():
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
            return True

    def client_at(self, arg):
        with self.cond:
            if not self.clients:
                return None
            if arg:
                i = int(arg)
                return self.clients[i - 1] if 1 <= i <= len(self.clients) else None
            return self.clients[-1]

    def command(self, line):
        name, _, arg = line.partition(" ")
        if name == "challenge":
            if arg == "rsa" or arg.startswith("rsa "):
                self.rsa_nonce = unescape(arg[4:]) if len(arg) > 4 else b"%08x" % SECURE.getrandbits(32)
            else:
                self.rsa_nonce = None
                self.challenge = unescape(arg)
            return "ok"
        if name == "credentials":
            user, _, password = arg.partition(" ")
            self.user, self.password = unescape(user), unescape(password)
            return "ok"
        if name == "answer":
            with self.cond:
                self.answers.append(unescape(arg))
            return "ok"
        if name == "after-logon":
            self.after_logon = unescape(arg)
            return "ok"
        if name in ("send", "ping", "compressed", "compressed-raw"):
            client = self.newest()
            if client is None:
                return "err no client"
            if name == "send":
                data = unescape(arg)
            elif name == "ping":
                data = b"<ping/>"
            elif name == "compressed":
                length, _, xml = arg.partition(" ")
                payload = unescape(xml)
                data = compressed_element(payload, len(payload) if length == "auto" else length)
            else:
                length, _, d = arg.partition(" ")
                data = ('<compressed d="%s" l="%s"/>' % (d, length)).encode("latin-1")
            return "ok" if self.send(client, data) else "err send failed"
        if name == "close":
            client = self.newest()
            if client is None:
                return "err no client"
            self.close_client(client)
            return "ok"
        if name == "silent":
            client = self.newest()
            if client is None:
                return "err no client"
            client.silent = arg == "on"
            return "ok"
        if name == "refuse":
            self.refuse = arg == "on"
            return "ok"
        if name == "hang-up":
            self.hang_up = arg == "on"
            return "ok"
        if name == "split":
            self.split = max(0, int(arg or "0"))
            return "ok"
        if name == "wait-connections":
            n, _, ms = arg.partition(" ")
            return "ok" if self.wait(lambda: len(self.clients) >= int(n), int(ms)) else "err timeout"
        if name == "wait-logon":
            n, _, ms = arg.partition(" ")
            return "ok" if self.wait(lambda: self.logons >= int(n), int(ms)) else "err timeout"
        if name == "wait-received":
            ms, _, text = arg.partition(" ")
            wanted = unescape(text)
            ok = self.wait(lambda: bool(self.clients) and wanted in self.clients[-1].stream, int(ms))
            return "ok" if ok else "err timeout"
        if name == "received?":
            client = self.client_at(arg)
            return "err no client" if client is None else "ok " + bytes(client.stream).hex()
        if name == "logon?":
            client = self.client_at(arg)
            if client is None:
                return "err no client"
            return "ok verified=%s block=%s" % (client.verified, client.block.hex())
        if name == "count?":
            with self.cond:
                return "ok connections=%d logons=%d" % (len(self.clients), self.logons)
        if name == "data":
            if arg == "off":
                self.data = None
            elif arg == "demo":
                self.data = read_file(DEMO_DATA)
            else:
                self.data = unescape(arg)
            return "ok"
        if name == "reliable":
            if arg == "off":
                self.reliable = None
                return "ok"
            code, _, kind = arg.partition(" ")
            if not code:
                return "err no result code"
            self.reliable = (code, kind)
            return "ok"
        if name == "answer-delay":
            self.answer_delay = max(0, int(arg or "0"))
            return "ok"
        if name == "wait-closed":
            ms = int(arg or "0")
            ok = self.wait(lambda: bool(self.clients) and self.clients[-1].closed, ms)
            return "ok" if ok else "err timeout"
        if name == "line-end":
            self.line_end = unescape(arg)
            return "ok"
        if name == "hold":
            client = self.newest()
            if client is None:
                return "err no client"
            with self.cond:
                client.hold = None if arg == "off" else max(0, int(arg))
                self.cond.notify_all()
            return "ok"
        if name == "document?":
            with self.cond:
                documents = list(self.documents)
            i = int(arg) if arg else len(documents)
            if not 1 <= i <= len(documents):
                return "err no document"
            return "ok " + documents[i - 1].encode("utf-8").hex()
        if name == "requests?":
            with self.cond:
                return "ok updates=%d reliables=%d" % (self.updates, self.reliables)
        return "err unknown command"


def control_loop(sock):
    session = Session()
    reader = sock.makefile("rb")
    try:
        sock.sendall(b"ok %d\n" % session.port)
        for raw in reader:
            line = raw.decode("latin-1").rstrip("\r\n")
            try:
                reply = session.command(line)
            except (ValueError, IndexError) as error:
                reply = "err %s" % error
            sock.sendall(reply.encode("latin-1") + b"\n")
    except OSError:
        pass
    finally:
        session.close()
        sock.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ports-file")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--challenge", default="challenge-text")
    parser.add_argument("--rsa", action="store_true")
    parser.add_argument("--after-logon")
    parser.add_argument("--parent-pid", type=int)
    parser.add_argument("--data")
    parser.add_argument("--reliable")
    parser.add_argument("--demo", action="store_true")
    args = parser.parse_args()
    if args.demo:
        args.user = args.user or "demo"
        args.password = args.password or "demo"
        args.data = args.data or DEMO_DATA
        args.reliable = args.reliable or "SUCCESS"

    after = b""
    if args.after_logon:
        with open(args.after_logon, "rb") as f:
            after = f.read()
    default = Session(user=args.user and args.user.encode("latin-1"),
                      password=args.password and args.password.encode("latin-1"),
                      challenge=args.challenge.encode("latin-1"),
                      rsa_nonce=b"%08x" % SECURE.getrandbits(32) if args.rsa else None,
                      after_logon=after, port=args.port,
                      data=read_file(args.data) if args.data else None,
                      reliable=(args.reliable, "") if args.reliable else None)

    control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    control.bind(("127.0.0.1", 0))
    control.listen(16)
    ports = "control %d server %d" % (control.getsockname()[1], default.port)
    if args.ports_file:
        tmp = args.ports_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(ports + "\n")
        os.replace(tmp, args.ports_file)
    print(ports, flush=True)

    if args.parent_pid:
        def watch():
            # A killed parent may linger as a zombie; being handed to another parent is
            # the sure sign that it is gone.
            while os.getppid() == args.parent_pid:
                time.sleep(0.2)
            os._exit(0)
        threading.Thread(target=watch, daemon=True).start()

    while True:
        sock, _ = control.accept()
        threading.Thread(target=control_loop, args=(sock,), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
