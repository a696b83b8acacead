#!/usr/bin/env python3
"""Makes a throw-away certificate authority and a server certificate signed by it.

The keys live only in the folder given (mode 0600) and exist for one test run or one demo:
nothing here is ever committed. The server certificate names localhost and 127.0.0.1 unless
other names are given, so clients verify both the chain and the host name as usual.

    test_ca.py FOLDER [--name DNS-or-IP ...]

Writes FOLDER/ca.pem (the file clients trust), FOLDER/server.pem and FOLDER/server.key.
"""
import argparse
import ipaddress
import os
import subprocess
import sys


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _alt_name(name):
    try:
        ipaddress.ip_address(name)
        return "IP:" + name
    except ValueError:
        return "DNS:" + name


def make_certificates(folder, names=("localhost", "127.0.0.1")):
    """Creates the authority and the server certificate; returns the path of ca.pem."""
    os.makedirs(folder, exist_ok=True)
    old_umask = os.umask(0o077)
    try:
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                 "-subj", "/CN=Loopback Test Authority",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
        _openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr",
                 "-subj", "/CN=" + names[0], cwd=folder)
        with open(os.path.join(folder, "server.ext"), "w", encoding="ascii") as ext:
            ext.write("basicConstraints=CA:FALSE\n"
                      "keyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=serverAuth\n"
                      "subjectAltName=" + ",".join(_alt_name(n) for n in names) + "\n")
        serial = "0x" + os.urandom(8).hex()
        _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-set_serial", serial, "-days", "2", "-extfile", "server.ext",
                 "-out", "server.pem", cwd=folder)
    finally:
        os.umask(old_umask)
    for public in ("ca.pem", "server.pem"):
        os.chmod(os.path.join(folder, public), 0o644)
    return os.path.join(folder, "ca.pem")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--name", action="append", dest="names")
    args = parser.parse_args()
    print(make_certificates(args.folder, tuple(args.names or ("localhost", "127.0.0.1"))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
