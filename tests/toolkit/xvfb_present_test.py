#!/usr/bin/env python3
"""Frames shown by toolkit windows on an Xvfb display with openbox, read back from the server
pixel by pixel: runs present_probe there and passes with it."""

import os
import subprocess
import sys

from xvfb_session import BIN_DIR, Session

PROBE = os.path.join(BIN_DIR, "present_probe")


def main():
    with Session(size="1600x1200") as session:
        done = subprocess.run([PROBE], env=session.env, timeout=120)
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
