#!/usr/bin/python3
"""A local SMTP sink for the mail tests, on aiosmtpd.

Prints "PORT <n>" once it listens on 127.0.0.1; writes every accepted message
to OUT/<n>.json (envelope, EHLO name, authenticated user, data in base64).
Ends on SIGTERM.
"""
import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import logging
import os
import signal
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Sink:
    def __init__(self, out, refuse):
        self.out = out
        self.refuse = set(refuse)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refuse:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "ehlo": session.host_name,
            "user": session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword)
                    else (session.auth_data or ""),
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "data": base64.b64encode(envelope.original_content).decode(),
        }
        tmp = os.path.join(self.out, "%d.tmp" % self.count)
        with open(tmp, "w") as f:
            json.dump(record, f)
        os.rename(tmp, os.path.join(self.out, "%d.json" % self.count))
        return "250 Message accepted"


class CramSink(Sink):
    """Adds CRAM-MD5, which aiosmtpd does not have built in."""

    def __init__(self, out, refuse, users):
        super().__init__(out, refuse)
        self.users = users

    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<1896.697170952@sink.test>"
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes) or b" " not in answer:
            return AuthResult(success=False, handled=False)
        user, digest = answer.decode().rsplit(" ", 1)
        password = self.users.get(user)
        expected = password and hmac.new(password.encode(), challenge, hashlib.md5).hexdigest()
        if expected and hmac.compare_digest(expected, digest):
            return AuthResult(success=True, auth_data=user)
        return AuthResult(success=False, handled=False)


def main():
    # the sink's own warnings (AUTH without TLS is what the tests ask for) only clutter the test log
    warnings.simplefilter("ignore")
    logging.disable(logging.CRITICAL)
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--user", action="append", default=[], help="name:password")
    p.add_argument("--no-cram", action="store_true")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--implicit-tls", action="store_true")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--max-size", type=int, default=0)
    a = p.parse_args()

    users = dict(u.split(":", 1) for u in a.user)
    handler = Sink(a.out, a.refuse) if a.no_cram else CramSink(a.out, a.refuse, users)
    tls = None
    if a.cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(a.cert, a.key)

    def check(server, session, envelope, mechanism, data):
        ok = isinstance(data, LoginPassword) and users.get(data.login.decode()) == data.password.decode()
        return AuthResult(success=ok, handled=False, auth_data=data)

    def factory():
        kwargs = dict(hostname="sink.test")
        if a.max_size:
            kwargs.update(data_size_limit=a.max_size)
        if users:
            kwargs.update(authenticator=check, auth_required=True, auth_require_tls=False)
        if tls and not a.implicit_tls:
            kwargs.update(tls_context=tls, require_starttls=False)
        return SMTP(handler, **kwargs)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=tls if a.implicit_tls else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
