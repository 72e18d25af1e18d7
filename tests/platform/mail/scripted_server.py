#!/usr/bin/python3
"""A scripted POP3/SMTP server for the mail tests' fault cases.

Prints "PORT <n>" once it listens on 127.0.0.1, serves connections one after
another in the way MODE says, and ends on SIGTERM.

POP3 modes serve three messages (sizes from the MESSAGES table):
  pop3-faults     UIDL lacks message 2 and "UIDL 2" is -ERR; RETR 3 is -ERR
  pop3-drop       RETR sends half of the message, then closes
  pop3-stall-retr RETR sends half of the message, then says nothing more
  pop3-stall      accepts, never greets
  pop3-endless    the greeting never ends its line
  pop3-no-stls    STLS is refused (plain only)
  pop3-bad-user   USER is refused
  pop3-echo-pass  PASS is refused with the password echoed
  pop3-unasked    RETR 1 is followed by a line nobody asked for
  pop3-trickle    RETR 2 sends its message one byte every 0.2 s
  pop3-tls-garbled TLS from the first byte; RETR 2 sends half of the message,
                  then bytes that are no TLS record (the certificate and key
                  files are the second and third arguments)
SMTP modes:
  smtp-drop-data  accepts the envelope, closes while the data arrives
  smtp-stall      accepts, never greets
  smtp-endless    the greeting never ends its line
"""
import os
import signal
import socket
import ssl
import sys
import threading
import time

MESSAGES = [
    b"From: a@example.com\r\nSubject: first\r\n\r\nbody one\r\n",
    b"From: b@example.com\r\nSubject: second\r\n\r\n" + b"x" * 5000 + b"\r\n",
    b"From: c@example.com\r\nSubject: third\r\n\r\nbody three\r\n",
]


def lines(conn):
    buf = b""
    while True:
        while b"\n" not in buf:
            chunk = conn.recv(65536)
            if not chunk:
                return
            buf += chunk
        line, buf = buf.split(b"\n", 1)
        yield line.rstrip(b"\r").decode("latin-1")


def stall(conn):
    while conn.recv(65536):
        pass


def endless(conn, start):
    conn.sendall(start)
    try:
        while True:
            conn.sendall(b"x" * 65536)
    except OSError:
        pass


def pop3(conn, mode):
    if mode == "pop3-stall":
        return stall(conn)
    if mode == "pop3-endless":
        return endless(conn, b"+OK ")
    send = lambda s: conn.sendall(s.encode() + b"\r\n")
    send("+OK scripted POP3 ready")
    for line in lines(conn):
        cmd, _, arg = line.partition(" ")
        cmd = cmd.upper()
        if cmd == "USER" and mode == "pop3-bad-user":
            send("-ERR no such user")
        elif cmd == "PASS" and mode == "pop3-echo-pass":
            send("-ERR wrong password " + arg)
        elif cmd == "STLS":
            send("-ERR not here")
        elif cmd in ("USER", "PASS", "NOOP", "RSET"):
            send("+OK")
        elif cmd == "CAPA":
            send("+OK\r\nUSER\r\nUIDL\r\n.")
        elif cmd == "STAT":
            send("+OK %d %d" % (len(MESSAGES), sum(map(len, MESSAGES))))
        elif cmd == "LIST":
            send("+OK\r\n" + "".join("%d %d\r\n" % (i + 1, len(m)) for i, m in enumerate(MESSAGES)) + ".")
        elif cmd == "UIDL" and arg:
            if mode == "pop3-faults" and arg == "2":
                send("-ERR no unique id")
            else:
                send("+OK %s uid-%s" % (arg, arg))
        elif cmd == "UIDL":
            numbers = [1, 3] if mode == "pop3-faults" else [1, 2, 3]
            send("+OK\r\n" + "".join("%d uid-%d\r\n" % (n, n) for n in numbers) + ".")
        elif cmd == "RETR":
            n = int(arg)
            if mode == "pop3-faults" and n == 3:
                send("-ERR message is locked")
                continue
            body = MESSAGES[n - 1]
            if mode == "pop3-trickle" and n == 2:
                conn.sendall(b"+OK\r\n")
                for byte in body * 100:
                    conn.sendall(bytes([byte]))
                    time.sleep(0.2)
                return
            if mode == "pop3-unasked" and n == 1:
                conn.sendall(b"+OK\r\n" + body + b".\r\n+OK you did not ask\r\n")
                continue
            if mode == "pop3-tls-garbled" and n == 2:
                conn.sendall(b"+OK\r\n" + body[: len(body) // 2])
                # past the TLS layer, straight onto the wire
                os.write(conn.fileno(), b"\x17\x03\x03\x00\x20" + b"\x5a" * 32)
                return stall(conn)
            if mode in ("pop3-drop", "pop3-stall-retr") and n == 2:
                conn.sendall(b"+OK\r\n" + body[: len(body) // 2])
                if mode == "pop3-drop":
                    return
                return stall(conn)
            conn.sendall(b"+OK\r\n" + body + b".\r\n")
        elif cmd == "DELE":
            send("+OK")
        elif cmd == "QUIT":
            send("+OK bye")
            return
        else:
            send("-ERR unknown")


def smtp(conn, mode):
    if mode == "smtp-stall":
        return stall(conn)
    if mode == "smtp-endless":
        return endless(conn, b"220 ")
    send = lambda s: conn.sendall(s.encode() + b"\r\n")
    send("220 scripted ESMTP")
    for line in lines(conn):
        cmd = line[:4].upper()
        if cmd == "EHLO":
            send("250-scripted\r\n250 8BITMIME")
        elif cmd in ("HELO", "MAIL", "RCPT", "RSET", "NOOP"):
            send("250 OK")
        elif cmd == "DATA":
            send("354 go ahead")
            conn.recv(1024)  # the first block of the message, then away
            return
        elif cmd == "QUIT":
            send("221 bye")
            return
        else:
            send("500 unknown")


def serve(conn, mode):
    with conn:
        try:
            if mode == "pop3-tls-garbled":
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(sys.argv[2], sys.argv[3])
                conn = context.wrap_socket(conn, server_side=True)
            (pop3 if mode.startswith("pop3") else smtp)(conn, mode)
        except OSError:
            pass


def main():
    mode = sys.argv[1]
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(8)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn, mode), daemon=True).start()


if __name__ == "__main__":
    main()
